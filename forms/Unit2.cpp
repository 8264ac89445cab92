/*
 * The screenshot window: it is sized to its picture plus a 2-pixel black frame on every side and
 * centred on the desktop. ShowScreenshotIn loads a file and runs the window modally.
 * ReadScreenshot only decodes a file, without touching any widget, so that SetScreenshot can take
 * the result later.
 */
#include "forms/Unit2.h"

#include "controls/Image.h"
#include "desktop/Desktop.h"
#include "core/Paths.h"
#include "pictures/Picture.h"
#include "ui_Unit2.h"

#include <QMouseEvent>
#include <QPainter>

TForm2 *Form2 = nullptr;

namespace {
constexpr int kBorderWidth = 2;
constexpr uint8_t kFadeStep = 30;
}

TForm2::TForm2(QWidget *parent)
    : TFadingWindow(parent, Qt::Dialog | Qt::FramelessWindowHint, QStringLiteral("Form2"), kFadeStep)
{
    // The picture, its place inside the frame and the window's first size are in Unit2.ui.
    Ui::TForm2 ui;
    ui.setupUi(this);
    Img = ui.Img;
    Img->SetAutoSize(true);
    connect(Img, &TImage::OnClick, this, &TForm2::ImgClick);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::LoadScreenshot(const QString &path)
{
    TDecodedPicture decoded;
    decoded.image = LoadPictureFile(path, &decoded.isBitmap);
    SetScreenshot(decoded);
}

void TForm2::SetScreenshot(const TDecodedPicture &decoded)
{
    TPicture picture;
    picture.SetImage(decoded.image, decoded.isBitmap);
    Img->SetPicture(picture);
    // For example, a 640 x 480 picture gives a fixed window of 644 x 484.
    const QSize size(picture.Width() + 2 * kBorderWidth, picture.Height() + 2 * kBorderWidth);
    setFixedSize(size);
    CenterOnDesktop(this);
}

void TForm2::ImgClick()
{
    // A click that arrives while the window is hidden does nothing.
    if (!isVisible())
        return;
    close();
}

void TForm2::paintEvent(QPaintEvent *)
{
    // Only the frame shows this black; the picture covers the rest.
    QPainter(this).fillRect(rect(), Qt::black);
}

void TForm2::mouseReleaseEvent(QMouseEvent *event)
{
    // The frame belongs to no control and takes no clicks; the picture covers the rest.
    event->accept();
}

void ShowScreenshotIn(TForm2 *form, const TContentPath &path)
{
    // A null form or a missing file returns without showing anything.
    if (!form || !FileExists(path))
        return;
    form->LoadScreenshot(path.Local());
    // exec blocks until the picture is clicked or the window is closed.
    form->exec();
}

std::optional<TDecodedPicture> ReadScreenshot(const TContentPath &path)
{
    if (!FileExists(path))
        return std::nullopt;
    TDecodedPicture decoded;
    decoded.image = LoadPictureFile(path.Local(), &decoded.isBitmap);
    return decoded;
}
