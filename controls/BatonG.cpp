#include "controls/BatonG.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

TBatonG::TBatonG(QWidget *parent)
    : TImage(parent)
{
    // Tab reaches it; a click does not take the focus, so the mouse works as it always did.
    setFocusPolicy(Qt::TabFocus);
}

void TBatonG::Press(Qt::KeyboardModifiers modifiers)
{
    MouseDown(Qt::LeftButton, modifiers, width() / 2, height() / 2);
    MouseUp(Qt::LeftButton, modifiers, width() / 2, height() / 2);
}

void TBatonG::showPicture(const TPicture &picture)
{
    SetPicture(picture);
    // The wait of a release blocks the thread, so what was shown must reach the screen now.
    repaint();
}

void TBatonG::SetObraz(const TPicture &picture)
{
    m_obraz.Assign(picture);
    showPicture(m_obraz);
}

void TBatonG::SetObrazClick(const TPicture &picture)
{
    if (m_czyClick)
        m_obrazClick.Assign(picture);
}

void TBatonG::SetObrazOver(const TPicture &picture)
{
    if (m_czyOver)
        m_obrazOver.Assign(picture);
}

void TBatonG::PointerEntered()
{
    if (m_pointerInside)
        return;
    m_pointerInside = true;
    emit OnMouseEnter(this);
    if (m_czyOver)
        showPicture(m_obrazOver);
}

void TBatonG::PointerLeft()
{
    if (!m_pointerInside)
        return;
    m_pointerInside = false;
    emit OnMouseLeave(this);
    showPicture(m_obraz);
}

void TBatonG::enterEvent(QEnterEvent *event)
{
    TImage::enterEvent(event);
    PointerEntered();
}

void TBatonG::leaveEvent(QEvent *event)
{
    TImage::leaveEvent(event);
    PointerLeft();
}

void TBatonG::mouseMoveEvent(QMouseEvent *event)
{
    // While a left press holds the pointer, the window system reports no crossing; the
    // button still leaves and enters as the pointer goes off it and back.
    if (event->buttons() & Qt::LeftButton) {
        if (rect().contains(event->position().toPoint()))
            PointerEntered();
        else
            PointerLeft();
    }
    TImage::mouseMoveEvent(event);
}

void TBatonG::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == Qt::LeftButton && m_czyClick)
        showPicture(m_obrazClick);
    TImage::MouseDown(button, shift, x, y);
}

void TBatonG::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_czyClick && m_czyOver) {
        QThread::msleep(m_waitTime);
        showPicture(m_obrazOver);
    } else if (m_czyClick) {
        showPicture(m_obraz);
    }
    TImage::MouseUp(button, shift, x, y);
}

void TBatonG::paintEvent(QPaintEvent *event)
{
    TImage::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus mark goes over the picture: white dots on black, seen on any artwork.
    QPainter painter(this);
    const QRect mark = rect().adjusted(2, 2, -3, -3);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(mark);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(mark);
}

void TBatonG::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->isAutoRepeat())
            break;
        Press(event->modifiers());
        break;
    default:
        TImage::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TBatonG::focusInEvent(QFocusEvent *event)
{
    TImage::focusInEvent(event);
    update();
}

void TBatonG::focusOutEvent(QFocusEvent *event)
{
    TImage::focusOutEvent(event);
    update();
}
