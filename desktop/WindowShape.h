#pragma once

#include <QtGlobal>

// The most rectangles a window's outline may have: the window system takes an outline in one
// request, and a request larger than the display server accepts ends the connection.
qsizetype MaxOutlineRects();

class QRegion;
class QWidget;

// Gives a created top-level window an outline in device pixels, finer than the outline in
// logical pixels that QWidget::setMask takes on a scaled screen. X only (its shape extension);
// false where it cannot, leaving the outline as it was: no X connection, no shape extension,
// a window not created yet, an empty region or one of more than MaxOutlineRects() rectangles.
bool SetDeviceOutline(QWidget *window, const QRegion &deviceRegion);
