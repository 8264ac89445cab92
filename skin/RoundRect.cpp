/*
 * Builds a w x h region whose corners follow an ellipse with a diameter of the corner size,
 * clamped to each side. A corner below 2 gives the plain rectangle.
 */
#include "skin/RoundRect.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

QRegion RoundRectRegion(int w, int h, int corner)
{
    if (w <= 0 || h <= 0)
        return QRegion();
    const int ew = std::min(corner, w);
    const int eh = std::min(corner, h);
    if (ew < 2 || eh < 2)
        return QRegion(0, 0, w, h);
    // One rectangle per row of the corners and one for the straight middle, made into the
    // region in one piece.
    std::vector<QRect> rows;
    rows.reserve(size_t(eh) + 1);
    const double rx = ew / 2.0;
    const double ry = eh / 2.0;
    auto inset = [&](int y) {
        // The inset comes from the ellipse at the row's centre. With corner 4, row 0 gives dy =
        // 0.75 and inset 1, and row 1 gives inset 0.
        const double dy = (ry - (y + 0.5)) / ry;
        const double dx = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        return int(std::lround(rx - dx));
    };
    const int top = int(std::ceil(ry));
    for (int y = 0; y < std::min(top, h); ++y) {
        const int in = inset(y);
        rows.emplace_back(in, y, w - 2 * in, 1);
    }
    if (h - 2 * top > 0)
        rows.emplace_back(0, top, w, h - 2 * top);
    // Starting at max(top, h - top) keeps rows that the top loop already covered from being added
    // twice when h is less than twice top.
    for (int y = std::max(top, h - top); y < h; ++y) {
        const int in = inset(h - 1 - y);
        rows.emplace_back(in, y, w - 2 * in, 1);
    }
    QRegion region;
    region.setRects(rows.data(), int(rows.size()));
    return region;
}
