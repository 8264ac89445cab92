#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Places a window so that its outer frame (the window with the frame a window manager puts
// around it) lies in the middle of the whole desktop (all screens), never above or left of
// its top-left corner: a window larger than the desktop starts at 0. Called before the
// window is shown (at the latest in its showEvent), it learns the frame from the window
// manager first. A window larger than the screen's free area starts at that area's edge.
void CenterOnDesktop(QWidget *window);
// The same over a screen area (another window's frame), never above or left of its corner.
void CenterOn(QWidget *window, const QRect &area);
// The same, and on an axis where the window is larger than the free area (the screen less
// its panels), from the free area's edge.
void CenterOn(QWidget *window, const QRect &area, const QRect &free);

// The frame the window manager will put around a window not shown yet (zero without a
// window manager, or for a window without a frame). Waits a moment for the answer.
QMargins FrameExtents(QWidget *window);

// The pointer over the program's windows says that the program is reading, while its windows
// still answer, from the first Begin to the last End; on the main thread.
void BeginBusyPointer();
void EndBusyPointer();
bool BusyPointerShown();
