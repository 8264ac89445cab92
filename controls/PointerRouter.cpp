#include "controls/PointerRouter.h"

#include "controls/BatonG.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>

namespace {

// The picture control at a point of the window, if the topmost control there is one.
TImage *imageAt(QWidget *window, QPoint pos)
{
    for (QWidget *w = window->childAt(pos); w && w != window; w = w->parentWidget()) {
        if (auto *image = qobject_cast<TImage *>(w))
            return image;
    }
    return nullptr;
}

bool inScrollArea(QWidget *w, QWidget *window)
{
    for (; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(w))
            return true;
    }
    return false;
}

constexpr Qt::MouseButtons kOtherButtons = Qt::RightButton | Qt::MiddleButton;

} // namespace

TPointerRouter::TPointerRouter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

bool TPointerRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *receiver = qobject_cast<QWidget *>(watched);
    if (!receiver || receiver->window() != m_window || inScrollArea(receiver, m_window))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Measured from the control that got the event, not from the screen: what the toolkit
    // takes for the window's place on the screen plays no part.
    const QPoint pos = receiver->mapTo(m_window, mouse->position().toPoint());

    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & kOtherButtons) || (mouse->buttons() & Qt::LeftButton))
            return false;
        TImage *under = imageAt(m_window, pos);
        for (QObject *child : m_window->children()) {
            if (auto *button = qobject_cast<TBatonG *>(child)) {
                if (button == under)
                    button->PointerEntered();
                else
                    button->PointerLeft();
            }
        }
        return false;
    }

    if (!(mouse->button() & kOtherButtons))
        return false;
    TImage *under = imageAt(m_window, pos);
    if (under == receiver)
        return false; // the pressed control's own release
    if (under) {
        const QPoint local = under->mapFrom(m_window, pos);
        under->ReleaseHere(mouse->button(), mouse->modifiers(), local.x(), local.y());
    }
    // A picture control released away from itself gets nothing; other controls keep theirs.
    return qobject_cast<TImage *>(receiver) != nullptr || under != nullptr;
}
