#include "forms/FormActivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// A window manager activates a new window within this time after it is mapped.
constexpr qint64 kLateActivationMs = 1000;
// Under a window manager a window reaches the screen a moment after it is shown; a fade run
// before that would be spent unseen. A window never exposed (offscreen, minimised at once)
// still counts as activated after this time.
constexpr qint64 kExposeWaitMs = 1000;
}

TFormActivation::TFormActivation(QWidget *form, std::function<void()> handler, TRule rule)
    : QObject(form)
    , m_form(form)
    , m_handler(std::move(handler))
    , m_rule(rule)
{
    form->installEventFilter(this);
    if (rule == TRule::ProgramFocus)
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &TFormActivation::focusWindowChanged);
}

bool TFormActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        if (m_rule == TRule::Activation)
            dialogEvent(event);
        else
            mainEvent(event);
    }
    return false;
}

void TFormActivation::dialogEvent(QEvent *event)
{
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
}

void TFormActivation::mainEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The first showing counts whether or not the desktop activates the window.
        if (event->spontaneous())
            break;
        m_lastFocus = nullptr;
        m_pending = true;
        m_exposeWait.start();
        QTimer::singleShot(0, this, &TFormActivation::firstShowing);
        break;
    case QEvent::Close:
        m_closing = true;
        break;
    default:
        break;
    }
}

void TFormActivation::firstShowing()
{
    const QWindow *window = m_form->windowHandle();
    if (window && !window->isExposed() && m_exposeWait.elapsed() < kExposeWaitMs) {
        QTimer::singleShot(10, this, &TFormActivation::firstShowing);
        return;
    }
    m_pending = false;
    fire();
}

void TFormActivation::focusWindowChanged(QWindow *now)
{
    if (!now || now->type() == Qt::Popup || now->type() == Qt::ToolTip)
        return;
    const QWindow *main = m_form->windowHandle();
    const bool back = now == main && m_lastFocus && m_lastFocus != now;
    const bool handedOver = now != main && m_lastFocus && m_lastFocus != main && m_lastFocus != now
                            && !m_lastFocus->isVisible();
    m_lastFocus = now;
    if ((back || handedOver) && m_form->isVisible() && !m_closing && !m_pending)
        QTimer::singleShot(0, this, &TFormActivation::fire);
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
