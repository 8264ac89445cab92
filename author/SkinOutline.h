#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <optional>

// The window's outline as the player sets it, in the skin's pixels, for the check to see what
// of a box or a button the user cannot see or click. The tool links no part of the user
// interface (skin/ among it), so the geometry is made here the way the player makes it;
// tests/author/test_outline.cpp holds the two side by side.

// A mask pixel whose red, green and blue are each at most this is cut away from the window.
inline constexpr int kMaskCutAtMost = 100;

// The outline of a window of corner > 0: the rounded rectangle one pixel larger than the window
// to the right and bottom, corner ellipses of that diameter, clipped to the window.
QRegion RoundedOutline(const QSize &window, int corner);

// The most rectangles the player sends as a window's outline: what one ordinary X request
// carries (desktop/WindowShape.cpp). A finer mask it makes coarser.
inline constexpr qsizetype kMaxOutlineRuns = (65535 - 8) / 2;

// The outline of a window of corner -1: the mask's pixels above the threshold, clipped to the
// window, one rectangle for each run of them in a row, as the player scans them. None when
// there are more than maxRuns runs: the player's outline is then a coarser one, and a mask of
// millions of runs would cost the check as much memory as a picture of them.
std::optional<QRegion> MaskOutline(const QImage &mask, const QSize &window, qsizetype maxRuns = kMaxOutlineRuns);

// Pixels of a region (its rectangles never overlap).
qint64 RegionArea(const QRegion &region);

// What of a rectangle lies outside an outline, in words: "its top-left corner", "its left
// side", "its top-left and top-right corners", "pixels inside it"; empty when nothing does.
QString HiddenPartName(const QRect &box, const QRegion &hidden);
