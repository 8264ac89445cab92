#include "controls/BatonG.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThread>

TBatonG::TBatonG(QWidget *parent)
    : TImage(parent)
{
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

void TBatonG::pointerEntered()
{
    if (m_pointerInside)
        return;
    m_pointerInside = true;
    emit OnMouseEnter(this);
    if (m_czyOver)
        showPicture(m_obrazOver);
}

void TBatonG::pointerLeft()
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
    pointerEntered();
}

void TBatonG::leaveEvent(QEvent *event)
{
    TImage::leaveEvent(event);
    pointerLeft();
}

void TBatonG::mouseMoveEvent(QMouseEvent *event)
{
    // While a left press holds the pointer, the window system reports no crossing; the
    // button still leaves and enters as the pointer goes off it and back.
    if (event->buttons() & Qt::LeftButton) {
        if (rect().contains(event->position().toPoint()))
            pointerEntered();
        else
            pointerLeft();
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
