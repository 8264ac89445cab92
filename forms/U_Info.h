#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class TImage;
class TWLabelLink;
namespace Ui {
class TF_Info;
}

// The about window: artwork, the program's name and version, the copyright line and a link
// to the project's site. It fades in on every activation and out on every close.
class TF_Info final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Info)

public:
    explicit TF_Info(QWidget *parent = nullptr);
    ~TF_Info() override;

    TImage *Image1 = nullptr;
    QLabel *L_ProgName = nullptr;
    QLabel *L_ProgRight = nullptr;
    TWLabelLink *L_Link = nullptr;

    // Closes with a fade, however the close was asked for.
    void done(int result) override;
    // The first showing centres the window on the desktop, frame included.
    void setVisible(bool visible) override;

public slots:
    void FormActivate();
    void FormClose();
    void L_LinkMouseEnter();
    void L_LinkMouseLeave();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TF_Info> m_ui;
    bool m_closing = false;
    bool m_placed = false;
};

// Created at start-up, after the screenshot window.
extern TF_Info *F_Info;
