#include "controls/Image.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    resize(105, 105);
}

void TImage::SetPicture(const TPicture &picture)
{
    m_picture = picture;
    adjustToPicture();
    update();
}

void TImage::SetTransparent(bool on)
{
    if (m_transparent == on)
        return;
    m_transparent = on;
    update();
}

void TImage::SetAutoSize(bool on)
{
    m_autoSize = on;
    adjustToPicture();
}

void TImage::adjustToPicture()
{
    if (m_autoSize && !m_picture.Empty())
        resize(m_picture.Width(), m_picture.Height());
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.Empty())
        return;
    QPainter painter(this);
    DrawPicture(painter, m_picture, m_transparent);
}

namespace {

// How many device pixels a logical pixel covers where the painter draws: the device's pixel
// ratio, or the scale of a painter that draws a widget into a picture of another ratio.
qreal deviceRatio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && qFuzzyCompare(t.m11(), t.m22()) && t.m11() > 0)
        return t.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void DrawPicture(QPainter &painter, const TPicture &picture, bool transparent)
{
    // The pixmap made for the device's pixel ratio, the high-resolution partner from 1.5 on;
    // one of another ratio is scaled smoothly (a transparent bitmap was keyed before, so its
    // edges blend into what lies below, never into the key colour). At its own ratio it is
    // copied pixel for pixel.
    const qreal ratio = deviceRatio(painter);
    const QPixmap &pixmap = transparent ? picture.TransparentPixmap(ratio) : picture.Pixmap(ratio);
    if (!qFuzzyCompare(pixmap.devicePixelRatio(), ratio))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Always the picture's logical size from the control's top-left corner, so that it covers
    // the same place as the control's hit area at any scale.
    painter.drawPixmap(QRectF(0, 0, picture.Width(), picture.Height()), pixmap, QRectF(pixmap.rect()));
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Only a left press holds the pointer; the release of another button away from this
    // control belongs to the control under the pointer (see TPointerRouter).
    if (event->button() != Qt::LeftButton && !rect().contains(p))
        return;
    if (event->button() == Qt::LeftButton && rect().contains(p))
        emit OnClick(this);
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnMouseDown(this, button, shift, x, y);
}

void TImage::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnMouseUp(this, button, shift, x, y);
}
