#pragma once

#include "forms/FadingWindow.h"

#include <memory>

class QLabel;
class TImage;
class TWLabelLink;
namespace Ui {
class TF_Info;
}

// The about window: artwork, the program's name and version, the copyright line and a link
// to the project's site. It fades in on every activation and out on every close.
class TF_Info final : public TFadingWindow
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

public slots:
    // Writes the program's name and copyright, then fades in.
    void FormActivate() override;
    void L_LinkMouseEnter();
    void L_LinkMouseLeave();

private:
    std::unique_ptr<Ui::TF_Info> m_ui;
};

// Created at start-up, after the screenshot window.
extern TF_Info *F_Info;
