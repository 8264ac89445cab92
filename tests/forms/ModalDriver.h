#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs a step on the modal window once it is up and ready (ready() true), from inside its
// modal loop. Gives up after a few seconds and closes whatever is modal, so a test that
// expects a window which never comes fails instead of hanging.
inline void WhenModal(std::function<bool(QWidget *)> ready, std::function<void(QWidget *)> step, int tries = 500)
{
    QTimer::singleShot(10, qApp, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && ready(modal)) {
            step(modal);
            // A step that should have closed the window but did not: close it after a while.
            // The guard ends with this showing of a dialog, so that it cannot close the same
            // window when a later test shows it again.
            auto *guard = new QTimer(modal);
            guard->setSingleShot(true);
            QObject::connect(guard, &QTimer::timeout, modal, [modal, guard] {
                if (modal->isVisible())
                    modal->close();
                guard->deleteLater();
            });
            if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                QObject::connect(dialog, &QDialog::finished, guard, [guard] {
                    guard->stop();
                    guard->deleteLater();
                });
            }
            guard->start(3000);
            return;
        }
        if (tries > 0) {
            WhenModal(ready, step, tries - 1);
            return;
        }
        if (modal)
            modal->close();
    });
}
