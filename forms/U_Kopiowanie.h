#pragma once

#include "system/FolderCopy.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
namespace Ui {
class TF_Kopiowanie;
}

// The copy's progress window: the file being copied, files and bytes done, and Anuluj. The
// copy runs on a thread of its own while the window is shown modally, so the program keeps
// painting and its timers keep firing; the window's conflict question goes to the user
// through the program's message boxes. The close box and Esc cancel, as Anuluj does; the
// window goes once the copy has stopped, or, when a read of the source does not come back
// (a drive that hangs), a moment after the cancel: the copy is then left to stop on its own,
// and its file in the making never gets its name.
class TF_Kopiowanie final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Kopiowanie)

public:
    explicit TF_Kopiowanie(QWidget *owner = nullptr);
    ~TF_Kopiowanie() override;

    QLabel *L_Plik = nullptr;
    QLabel *L_Pliki = nullptr;
    QLabel *L_Bajty = nullptr;
    QProgressBar *Postep = nullptr;
    QPushButton *Anuluj = nullptr;

    // Runs the copy and returns what it did.
    TCopyResult Copy(const std::shared_ptr<TFolderCopy> &copy);

    // How long a cancelled copy is waited for.
    static constexpr int kCancelWaitMs = 1500;

    // The question put to the user when a name is taken at the destination.
    static QString ConflictText(const TCopyExisting &existing);

    void done(int result) override;

public slots:
    void AnulujClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TRun;
    // On the window's thread, for the copy's.
    TCopyConflict conflict(const TCopyExisting &existing);
    void ended();
    void refresh();

    std::unique_ptr<Ui::TF_Kopiowanie> m_ui;
    QTimer *m_timer = nullptr;
    QTimer *m_cancelWait = nullptr;
    std::shared_ptr<TFolderCopy> m_copy;
    bool m_running = false;
};
