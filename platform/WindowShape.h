#pragma once

#include <QtGlobal>

// The most rectangles a window's outline may have: the window system takes an outline in one
// request, and a request larger than the display server accepts ends the connection.
qsizetype MaxOutlineRects();
