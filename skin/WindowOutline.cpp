/*
 * Turns a window's size and corner, or its mask picture, into the outline region given to the
 * window system, keeping mask outlines within the rectangles one ordinary request can carry.
 */
#include "skin/WindowOutline.h"

#include "skin/BitToFrm.h"
#include "skin/RoundRect.h"

#include <QImage>
#include <QRect>

#include <algorithm>

qsizetype MaxOutlineRects(std::optional<qsizetype> serverUnits)
{
    // A server taking fewer units lowers the cap; a larger server or none leaves it at (65535 - 8)
    // / 2 = 32763 rectangles.
    return OutlineRectsIn(std::min(kOrdinaryRequestUnits, serverUnits.value_or(kOrdinaryRequestUnits)));
}

QRegion RoundedOutline(const QSize &window, int corner)
{
    if (window.isEmpty())
        return QRegion();
    // The extra pixel right and below lets the right and bottom edges round at the window's last
    // pixel; the clip then drops that added column and row.
    return RoundRectRegion(window.width() + 1, window.height() + 1, corner) & QRect(QPoint(0, 0), window);
}

std::optional<QRegion> MaskOutline(const QImage &mask, const QSize &window, qsizetype maxRects)
{
    return BitmapToRegion(&mask, 0, kMaskTolerance, {window, maxRects});
}

std::optional<QRegion> FineMaskOutline(const QImage &mask, const QSize &window, qsizetype maxRects)
{
    if (mask.isNull())
        return QRegion();
    return BitmapToRegion(&mask, 0, kMaskTolerance, {window, maxRects, TOutlineLimit::Refuse});
}
