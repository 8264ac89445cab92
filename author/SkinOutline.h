#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <QString>

// The window's outline as the player sets it, in the skin's pixels, for the check to see what
// of a box or a button the user cannot see or click. The tool links no part of the user
// interface (skin/ among it), so the geometry is made here the way the player makes it;
// tests/author/test_outline.cpp holds the two side by side.

// A mask pixel whose red, green and blue are each at most this is cut away from the window.
inline constexpr int kMaskCutAtMost = 100;

// The outline of a window of corner > 0: the rounded rectangle one pixel larger than the window
// to the right and bottom, corner ellipses of that diameter, clipped to the window.
QRegion RoundedOutline(const QSize &window, int corner);

// The outline of a window of corner -1: the mask's pixels above the threshold, clipped to the
// window. One run a row, as the player scans them; the player makes a mask of more runs than
// an X request carries coarser, which only adds to the window what this outline leaves out.
QRegion MaskOutline(const QImage &mask, const QSize &window);

// Pixels of a region (its rectangles never overlap).
qint64 RegionArea(const QRegion &region);

// What of a rectangle lies outside an outline, in words: "its top-left corner", "its left
// side", "its top-left and top-right corners", "pixels inside it"; empty when nothing does.
QString HiddenPartName(const QRect &box, const QRegion &hidden);
