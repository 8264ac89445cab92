/*
 * Centres a window's current frame on the primary screen's virtual desktop, clamping each offset
 * at zero so an oversized window starts at the desktop's top-left corner.
 */
#include "platform/Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void CenterOnDesktop(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    const QSize size = window->frameGeometry().size();
    const int x = std::max(0, (desktop.width() - size.width()) / 2);
    const int y = std::max(0, (desktop.height() - size.height()) / 2);
    window->move(desktop.left() + x, desktop.top() + y);
}
