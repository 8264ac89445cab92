#include "controls/WLabelLink.h"

#include "desktop/Application.h"

#include <QMouseEvent>

TWLabelLink::TWLabelLink(QWidget *parent)
    : QLabel(parent)
    , m_link(QStringLiteral("mailto:kontakt@vornelle.example"))
{
    SetFontColor(Qt::blue);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("LabelLink"));
}

void TWLabelLink::SetFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TWLabelLink::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit OnMouseEnter(this);
}

void TWLabelLink::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit OnMouseLeave(this);
}

void TWLabelLink::mousePressEvent(QMouseEvent *event)
{
    // Taken, not passed on: the release must come back to the label.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void TWLabelLink::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no new click: the link opens once.
    event->accept();
}

void TWLabelLink::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        Click();
}

void TWLabelLink::Click()
{
    Application().Services().Open(m_link, QString());
}
