#include "forms/Unit2.h"

#include "controls/Image.h"
#include "forms/FormActivation.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "skin/U_Blend.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

TForm2 *Form2 = nullptr;

namespace {
constexpr int kBorderWidth = 2;
constexpr uint8_t kFadeStep = 30;
}

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Screenshot"));
    setModal(true);
    Img = new TImage(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->SetAutoSize(true);
    Img->move(kBorderWidth, kBorderWidth);
    connect(Img, &TImage::OnClick, this, &TForm2::ImgClick);
    new TFormActivation(this, [this] { FormActivate(); });
    // Invisible until its first activation fades it in.
    SetAlphaBlendValue(this, 0);
    resize(Img->width() + 2 * kBorderWidth, Img->height() + 2 * kBorderWidth);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::LoadScreenshot(const QString &path)
{
    TPicture picture;
    picture.LoadFromFile(path);
    Img->SetPicture(picture);
    const QSize size(picture.Width() + 2 * kBorderWidth, picture.Height() + 2 * kBorderWidth);
    setFixedSize(size);
    move(DesktopCenter(size));
}

QPoint TForm2::DesktopCenter(const QSize &size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 0, 0);
    // Centred by halving what is left of the desktop (truncated); a picture larger than the
    // desktop starts at its top-left corner.
    const int x = std::max(0, (desktop.width() - size.width()) / 2);
    const int y = std::max(0, (desktop.height() - size.height()) / 2);
    return desktop.topLeft() + QPoint(x, y);
}

void TForm2::ImgClick()
{
    if (!isVisible())
        return;
    BlendForm(this, kFadeStep, false);
    close();
}

void TForm2::FormActivate()
{
    BlendForm(this, kFadeStep, true);
}

void TForm2::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void TForm2::mouseReleaseEvent(QMouseEvent *event)
{
    // The frame belongs to no control and takes no clicks; the picture covers the rest.
    event->accept();
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Only a click closes the window; Esc is not a cancel key here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowScreenshotIn(TForm2 *form, const QString &path)
{
    if (!form || !FileExists(path))
        return;
    form->LoadScreenshot(path);
    form->exec();
}
