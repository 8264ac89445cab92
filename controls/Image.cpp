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
    painter.drawPixmap(0, 0, m_transparent ? m_picture.TransparentPixmap() : m_picture.Pixmap());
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
