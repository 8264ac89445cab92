#include "app/Unit1.h"

#include "platform/Desktop.h"
#include "skin/U_Blend.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

// The main window's fades: in on the first showing and on each activation, out on closing.

int TForm1::blendStep() const
{
    const int32_t c = Tlo.Corner;
    if (c == -1 || c > 200)
        return 0;
    if (c <= 20)
        return 15;
    if (c <= 60)
        return 25;
    return 60;
}

void TForm1::FormActivate()
{
    if (const int step = blendStep())
        BlendForm(this, uint8_t(step), true);
    SetAlphaBlendValue(this, 255);
}

void TForm1::FormClose()
{
    if (const int step = blendStep())
        BlendForm(this, uint8_t(step), false);
}

void TForm1::setVisible(bool visible)
{
    if (visible && !m_placed && !isVisible()) {
        // Centred with the size the skin gave it, before the window system has the window:
        // placed later, the toolkit may keep the place the window was made at, and what the
        // pointer's drags and the popups are measured from would be off.
        m_placed = true;
        CenterOnDesktop(this);
    }
    QWidget::setVisible(visible);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The first showing fades in whether or not the desktop activates the window.
    m_lastFocus = nullptr;
    m_fadePending = true;
    m_exposeWait.start();
    QTimer::singleShot(0, this, &TForm1::firstFade);
}

void TForm1::firstFade()
{
    // Under a window manager the window reaches the screen a moment after it is shown; a
    // fade run before that would be spent unseen. The wait is bounded: a window that is
    // never exposed (offscreen, minimised at once) still ends opaque.
    constexpr qint64 kExposeWaitMs = 1000;
    if (windowHandle() && !windowHandle()->isExposed() && m_exposeWait.elapsed() < kExposeWaitMs) {
        QTimer::singleShot(10, this, &TForm1::firstFade);
        return;
    }
    m_fadePending = false;
    FormActivate();
}

void TForm1::focusWindowChanged(QWindow *now)
{
    // Focus that leaves the program, and popups, change nothing. Focus that comes back from
    // another window of the program (a dialog, a message box) activates the window anew; so
    // does a dialog that closes straight into the next one (the folder chooser's OK into
    // the question): the window was the active one between the two.
    if (!now || now->type() == Qt::Popup || now->type() == Qt::ToolTip)
        return;
    const QWindow *main = windowHandle();
    const bool back = now == main && m_lastFocus && m_lastFocus != now;
    const bool handedOver = now != main && m_lastFocus && m_lastFocus != main && m_lastFocus != now
                            && !m_lastFocus->isVisible();
    m_lastFocus = now;
    if ((back || handedOver) && isVisible() && !m_closing && !m_fadePending)
        QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    FormClose();
    event->accept();
}
