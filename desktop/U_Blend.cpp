/*
 * Keeps a window's alpha value in a dynamic property and hands each change to the application's
 * services. BlendForm walks that value between 0 and 255, pacing its steps only when the services
 * ask for it and the window is visible.
 */
#include "desktop/U_Blend.h"

#include "desktop/Application.h"

#include <QElapsedTimer>
#include <QThread>
#include <QVariant>

namespace {

const char *const kAlphaProperty = "AlphaBlendValue";

// About one frame per value keeps a step-4 fade well under a second.
constexpr qint64 kPaceNs = 10'000'000;

void pace(QElapsedTimer &clock)
{
    // Sleeps only for what is left of the 10 ms since the last value: 4 ms already spent leaves a
    // 6000 µs sleep.
    const qint64 left = kPaceNs - clock.nsecsElapsed();
    if (left > 0)
        QThread::usleep(static_cast<unsigned long>(left / 1000));
    clock.restart();
}

} // namespace

uint8_t AlphaBlendValue(const QWidget *form)
{
    const QVariant v = form->property(kAlphaProperty);
    return v.isValid() ? uint8_t(v.toUInt()) : uint8_t(255);
}

void SetAlphaBlendValue(QWidget *form, uint8_t value)
{
    form->setProperty(kAlphaProperty, uint(value));
    Application().Services().SetAlpha(form, value);
}

void BlendForm(QWidget *form, uint8_t step, bool in)
{
    // A zero step would never reach the end.
    if (step == 0)
        step = 1;
    QElapsedTimer clock;
    clock.start();
    const bool paced = Application().Services().PacesFades() && form->isVisible();
    if (in) {
        SetAlphaBlendValue(form, 0);
        form->repaint();
        int v = 0;
        do {
            SetAlphaBlendValue(form, uint8_t(v));
            if (paced)
                pace(clock);
            v += step;
        } while (v < 255);
        // With step 4 the loop stops at 252, so the end value is set here.
        SetAlphaBlendValue(form, 255);
    } else {
        SetAlphaBlendValue(form, 255);
        form->repaint();
        int v = 255;
        do {
            SetAlphaBlendValue(form, uint8_t(v));
            if (paced)
                pace(clock);
            v -= step;
        } while (v > 0);
        SetAlphaBlendValue(form, 0);
    }
}
