#pragma once

#include <QtGlobal>

#include <optional>

// The largest request the display server takes, in 4-byte units; none without an X connection.
// The window system takes an outline in one request, and a request larger than that ends the
// connection (skin/WindowOutline.h makes this a number of rectangles).
std::optional<qsizetype> ServerRequestUnits();

class QRegion;
class QWidget;

// Gives a created top-level window an outline in device pixels, finer than the outline in
// logical pixels that QWidget::setMask takes on a scaled screen. X only (its shape extension);
// false where it cannot, leaving the outline as it was: no X connection, no shape extension,
// a window not created yet, an empty region or one of more than maxRects rectangles.
bool SetDeviceOutline(QWidget *window, const QRegion &deviceRegion, qsizetype maxRects);
