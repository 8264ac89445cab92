#include "app/Unit1.h"

#include "app/Guarded.h"
#include "app/WindowPlace.h"
#include "app/WindowSkin.h"

#include "desktop/Desktop.h"
#include "desktop/WindowShape.h"
#include "skin/WindowOutline.h"
#include "desktop/U_Blend.h"

#include <QCloseEvent>

// The main window's fades: in on its activation (TFormActivation's rule for the main
// window), out on closing.

void TForm1::FormActivate()
{
    Guarded([this] {
        if (const int step = m_skin->BlendStep())
            BlendForm(this, uint8_t(step), true);
        SetAlphaBlendValue(this, 255);
    });
}

void TForm1::FormClose()
{
    if (const int step = m_skin->BlendStep())
        BlendForm(this, uint8_t(step), false);
}

void TForm1::setVisible(bool visible)
{
    if (visible && !m_placed && !isVisible()) {
        // Centred with the size the skin gave it, before the window system has the window:
        // placed later, the toolkit may keep the place the window was made at, and what the
        // pointer's drags and the popups are measured from would be off.
        m_placed = true;
        if (const std::optional<QPoint> kept = KeptWindowPlace(m_placeFile))
            move(*kept);
        else
            CenterOnDesktop(this);
    }
    QWidget::setVisible(visible);
    if (visible && m_skin->DeviceOutline())
        SetDeviceOutline(this, *m_skin->DeviceOutline(), MaxOutlineRects(ServerRequestUnits()));
}

void TForm1::KeepPlaceIn(const QString &file)
{
    m_placeFile = file;
    KeepWindowPlace(this, file);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}
