#pragma once

class QWidget;

// Places a window in the middle of the whole desktop (all screens), never above or left of
// its top-left corner: a window larger than the desktop starts at 0.
void CenterOnDesktop(QWidget *window);
