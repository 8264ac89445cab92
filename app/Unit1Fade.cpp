#include "app/Unit1.h"

#include "app/Guarded.h"

#include "desktop/Desktop.h"
#include "desktop/WindowShape.h"
#include "desktop/U_Blend.h"

#include <QCloseEvent>

// The main window's fades: in on its activation (TFormActivation's rule for the main
// window), out on closing.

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
    Guarded([this] {
        if (const int step = blendStep())
            BlendForm(this, uint8_t(step), true);
        SetAlphaBlendValue(this, 255);
    });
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
    if (visible && m_deviceOutline)
        SetDeviceOutline(this, *m_deviceOutline);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}
