#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Places a window so that its outer frame (the window with the frame a window manager puts
// around it) lies in the middle of the whole desktop (all screens), never above or left of
// its top-left corner: a window larger than the desktop starts at 0. Called before the
// window is shown (at the latest in its showEvent), it learns the frame from the window
// manager first.
void CenterOnDesktop(QWidget *window);
// The same over a screen area (another window's frame), never above or left of its corner.
void CenterOn(QWidget *window, const QRect &area);

// The frame the window manager will put around a window not shown yet (zero without a
// window manager, or for a window without a frame). Waits a moment for the answer.
QMargins FrameExtents(QWidget *window);
