#pragma once

#include <QRegion>
#include <QSize>

#include <cstdint>
#include <optional>

class QImage;

// The window's outline as the player sets it, for the player and for the author's check
// alike: a rounded rectangle from the skin's corner, or, for corner -1, the mask picture's
// pixels above a threshold.

// A mask pixel whose red, green and blue are each at most this is cut away from the window:
// black with this tolerance on each channel.
inline constexpr int kMaskCutAtMost = 100;
inline constexpr int32_t kMaskTolerance = kMaskCutAtMost * 0x010101;

// The window system takes an outline in one request of 4-byte units: a header and 2 units a
// rectangle, a few units more kept back. The largest ordinary request is 65535 units; a larger
// one goes as a big request, and the X servers of this generation take an outline sent that way
// as an empty one (the window would vanish), so an outline stays within an ordinary request,
// also where no display server is asked.
inline constexpr qsizetype kOrdinaryRequestUnits = 65535;

// The most rectangles an outline may have in a request of at most this many units (at least 1).
constexpr qsizetype OutlineRectsIn(qsizetype requestUnits)
{
    constexpr qsizetype headerUnits = 8;
    constexpr qsizetype unitsPerRect = 2;
    const qsizetype rects = (requestUnits - headerUnits) / unitsPerRect;
    return rects < 1 ? 1 : rects;
}
inline constexpr qsizetype kMaxOutlineRects = OutlineRectsIn(kOrdinaryRequestUnits);

// The most rectangles an outline may have where the display server takes requests of at most
// serverUnits units; none: no server was asked.
qsizetype MaxOutlineRects(std::optional<qsizetype> serverUnits);

// The outline of a window of this size and a corner other than -1: the rounded rectangle one
// pixel larger than the window to the right and bottom, corner ellipses of that diameter,
// clipped to the window. A corner below 2 leaves the window whole.
QRegion RoundedOutline(const QSize &window, int corner);

// The outline of a window of corner -1 from its mask, clipped to the window, in at most maxRects
// rectangles: a finer one is made coarser (see BitmapToRegion). None for a null mask.
std::optional<QRegion> MaskOutline(const QImage &mask, const QSize &window, qsizetype maxRects);

// The same outline exactly, pixel for pixel, or none when it takes more than maxRects
// rectangles (the player then sends a coarser one).
std::optional<QRegion> FineMaskOutline(const QImage &mask, const QSize &window, qsizetype maxRects = kMaxOutlineRects);
