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
// copy runs on a worker thread while the window is shown modally, so the program keeps
// painting and its timers keep firing; the window's conflict question goes to the user
// through the program's message boxes. The close box and Esc cancel, as Anuluj does; the
// window goes only once the copy has stopped.
class TF_Kopiowanie final : public QDialog, private TCopyListener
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
    TCopyResult Copy(TFolderCopy &copy);

    // The question put to the user when a name is taken at the destination.
    static QString ConflictText(const TCopyExisting &existing);

    void done(int result) override;

public slots:
    void AnulujClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Called on the copy's thread.
    TCopyConflict Conflict(const TCopyExisting &existing) override;

    void refresh();

    std::unique_ptr<Ui::TF_Kopiowanie> m_ui;
    QTimer *m_timer = nullptr;
    TFolderCopy *m_copy = nullptr;
    bool m_running = false;
};
