#include "forms/FadingWindow.h"

#include "forms/FormActivation.h"
#include "desktop/Desktop.h"
#include "desktop/U_Blend.h"

#include <QCloseEvent>
#include <QKeyEvent>

TFadingWindow::TFadingWindow(QWidget *parent, Qt::WindowFlags flags, const QString &name, uint8_t fadeStep,
                             int closeResult)
    : QDialog(parent, flags)
    , m_fadeStep(fadeStep)
    , m_closeResult(closeResult)
{
    setObjectName(name);
    // Invisible until its first activation fades it in.
    new TFormActivation(this, [this] { FormActivate(); });
    SetAlphaBlendValue(this, 0);
}

void TFadingWindow::FormActivate()
{
    BlendForm(this, m_fadeStep, true);
}

void TFadingWindow::FormClose()
{
    BlendForm(this, m_fadeStep, false);
}

void TFadingWindow::done(int result)
{
    if (isVisible() && !m_closing) {
        m_closing = true;
        FormClose();
        m_closing = false;
    }
    QDialog::done(result);
}

void TFadingWindow::setVisible(bool visible)
{
    if (visible && !m_placed && !isVisible()) {
        m_placed = true;
        CenterOnDesktop(this);
    }
    QDialog::setVisible(visible);
}

void TFadingWindow::closeEvent(QCloseEvent *event)
{
    // The close box, the window menu and Alt+F4 all end here.
    done(m_closeResult);
    event->accept();
}

void TFadingWindow::keyPressEvent(QKeyEvent *event)
{
    // No window of the program has a cancel button: Esc does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
