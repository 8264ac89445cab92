#pragma once

#include <QRect>
#include <QRegion>
#include <QString>

// What of a box or a button the window's outline (skin/WindowOutline.h) hides, measured and
// said in words, for the check.

// Pixels of a region (its rectangles never overlap).
qint64 RegionArea(const QRegion &region);

// What of a rectangle lies outside an outline, in words: "its top-left corner", "its left
// side", "its top-left and top-right corners", "pixels inside it"; empty when nothing does.
QString HiddenPartName(const QRect &box, const QRegion &hidden);
