#include "forms/FormActivation.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// A window manager activates a new window within this time after it is mapped.
constexpr qint64 kLateActivationMs = 1000;
}

TFormActivation::TFormActivation(QWidget *form, std::function<void()> handler)
    : QObject(form)
    , m_form(form)
    , m_handler(std::move(handler))
{
    form->installEventFilter(this);
}

bool TFormActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (event->spontaneous())
            break;
        m_pending = true;
        m_sinceShowFade.invalidate();
        QTimer::singleShot(0, this, [this] {
            if (!m_pending || !m_form->isVisible())
                return;
            m_pending = false;
            fire();
            m_sinceShowFade.start();
        });
        break;
    case QEvent::Hide:
        if (!event->spontaneous()) {
            m_pending = false;
            m_sinceShowFade.invalidate();
        }
        break;
    case QEvent::ActivationChange:
        if (!m_form->isActiveWindow() || !m_form->isVisible())
            break;
        if (m_pending) {
            m_pending = false;
            fire();
        } else if (m_sinceShowFade.isValid() && m_sinceShowFade.elapsed() < kLateActivationMs) {
            m_sinceShowFade.invalidate();
        } else {
            fire();
        }
        break;
    default:
        break;
    }
    return false;
}

void TFormActivation::fire()
{
    // A fade cannot start inside another one of the same window.
    if (m_firing)
        return;
    m_firing = true;
    m_handler();
    m_firing = false;
}
