#pragma once

#include "forms/FadingWindow.h"

#include <memory>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;
namespace Ui {
class TF_Folder;
}

// Modal results of the folder chooser.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The folder chooser of the copy: a tree of the computer's folders, OK and Anuluj. It is
// created on first use and kept, so its size, place, open branches and selection last.
// Neither button is the default or the cancel button: Enter and Esc leave it open.
//
// The tree starts at the file-system root; on the first showing it opens the branches down
// to the user's home folder and selects it, so that home and the mounted drives under /media
// and /mnt are a click or two away.
class TF_Folder final : public TFadingWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Folder)

public:
    explicit TF_Folder(QWidget *parent = nullptr);
    ~TF_Folder() override;

    QTreeView *Okno = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *L_Folder = nullptr;

    // The selected folder's path; empty when nothing is selected.
    QString Path() const;
    // Opens the branches down to a folder and selects it.
    void SetPath(const QString &path);

    // A hidden window stops keeping the selected folder in view.
    void setVisible(bool visible) override;

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TF_Folder> m_ui;
    QFileSystemModel *m_model = nullptr;
    bool m_shown = false;
    // Until the user works in the tree, it keeps the selected folder in view while the
    // folders above it are still being read.
    bool m_keepInView = false;
};

// Created by the first copy.
extern TF_Folder *F_Folder;
