#pragma once

#include "forms/FadingWindow.h"

#include <optional>

class TContentPath;
class TImage;
struct TDecodedPicture;

// The screenshot window: a borderless black window as large as its picture plus a 2-pixel
// frame, centred on the desktop, shown modally; a click on the picture fades it out and
// closes it.
class TForm2 final : public TFadingWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    TImage *Img = nullptr;

    // Loads the picture at a local path (throws EInvalidGraphic and keeps the previous one),
    // sizes the window to it and places it in the middle of the desktop.
    void LoadScreenshot(const QString &path);
    // The same with a picture read and decoded already (ReadScreenshot).
    void SetScreenshot(const TDecodedPicture &decoded);

public slots:
    void ImgClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Created at start-up, after the main window.
extern TForm2 *Form2;

// Shows a screenshot picture in Form2; a missing file shows nothing. The path is resolved to
// its file once.
void ShowScreenshotIn(TForm2 *form, const TContentPath &path);

// A screenshot's file read and decoded, on any thread: nothing when the file is missing;
// throws EInvalidGraphic for a damaged one.
std::optional<TDecodedPicture> ReadScreenshot(const TContentPath &path);
