/*
 * Makes the window outlines the player sets, as regions in skin pixels, and puts into words what
 * of a box lies in a given region. RoundedOutline builds a rounded rectangle band by band from an
 * ellipse sampled at each row's middle. MaskOutline keeps one rectangle per horizontal run of
 * bright mask pixels and gives up past a run limit. RegionArea counts a region's pixels, and
 * HiddenPartName names the corners, sides and side middles of a box that lie in a region. The
 * functions share no state and may be called in any order.
 */
#include "author/SkinOutline.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

QRegion RoundedOutline(const QSize &window, int corner)
{
    // The player's rectangle reaches one pixel past the window, which then cuts it.
    const int w = window.width() + 1;
    const int h = window.height() + 1;
    // An empty window has no outline at all, before any ellipse is worked out.
    if (window.isEmpty())
        return QRegion();
    // The corner's diameter is clipped to the enlarged window, so a corner larger than the window
    // rounds its whole width or height.
    const int ew = std::min(corner, w);
    const int eh = std::min(corner, h);
    // A diameter below 2 rounds nothing, so the outline is just the window; it is not the
    // rectangle one pixel larger.
    if (ew < 2 || eh < 2)
        return QRegion(QRect(QPoint(0, 0), window));
    std::vector<QRect> rows;
    const double rx = ew / 2.0;
    const double ry = eh / 2.0;
    // The inset is how far in from the side the ellipse's edge lies on pixel row y, counted from
    // the nearer edge and sampled at the row's middle. For corner 8 (rx = ry = 4): y = 0 gives dy
    // = 0.875, dx ≈ 1.94 and inset 2; y = 3 gives dy = 0.125, dx ≈ 3.97 and inset 0.
    auto inset = [&](int y) {
        const double dy = (ry - (y + 0.5)) / ry;
        const double dx = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        return int(std::lround(rx - dx));
    };
    // These are the rows of each rounded band; an odd diameter such as 5 gives ry 2.5 and 3 rows.
    const int top = int(std::ceil(ry));
    for (int y = 0; y < std::min(top, h); ++y) {
        const int in = inset(y);
        rows.emplace_back(in, y, w - 2 * in, 1);
    }
    // The full-width middle band is there only when the two rounded bands leave rows between them.
    if (h - 2 * top > 0)
        rows.emplace_back(0, top, w, h - 2 * top);
    // Starting at max(top, h - top) keeps rows the top band has already made from being made again
    // when the window is shorter than two bands. Each bottom row mirrors the top row at the same
    // distance from its edge.
    for (int y = std::max(top, h - top); y < h; ++y) {
        const int in = inset(h - 1 - y);
        rows.emplace_back(in, y, w - 2 * in, 1);
    }
    QRegion region;
    region.setRects(rows.data(), int(rows.size()));
    // The intersection drops the extra pixel column at the right and the extra row at the bottom.
    return region & QRect(QPoint(0, 0), window);
}

std::optional<QRegion> MaskOutline(const QImage &mask, const QSize &window, qsizetype maxRuns)
{
    // 32-bit words 0xXXRRGGBB, the top byte never looked at, as the player reads the mask.
    const QImage words = mask.format() == QImage::Format_RGB32 || mask.format() == QImage::Format_ARGB32
                             ? mask
                             : mask.convertToFormat(QImage::Format_RGB32);
    // Only the part where mask and window overlap is scanned; window pixels beyond the mask's size
    // are left out of the outline.
    const int width = std::min(words.width(), window.width());
    const int height = std::min(words.height(), window.height());
    // A pixel stays if any one channel is above the threshold: (100, 100, 101) stays, and (100,
    // 100, 100) is cut.
    auto opaque = [](QRgb p) {
        return qRed(p) > kMaskCutAtMost || qGreen(p) > kMaskCutAtMost || qBlue(p) > kMaskCutAtMost;
    };
    std::vector<QRect> runs;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(words.constScanLine(y));
        for (int x = 0; x < width;) {
            if (!opaque(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && opaque(row[x]))
                ++x;
            // The limit is checked before a run is added, so exactly maxRuns runs still give a
            // region and the next run gives none.
            if (qsizetype(runs.size()) == maxRuns)
                return std::nullopt;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return region;
}

qint64 RegionArea(const QRegion &region)
{
    qint64 area = 0;
    // The region's rectangles do not overlap, so their areas add up to its pixel count.
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

QString HiddenPartName(const QRect &box, const QRegion &hidden)
{
    if (hidden.isEmpty())
        return {};
    // The corners run clockwise from the top-left, so side s goes from corner s to corner (s + 1)
    // % 4. For example, the right side goes from top-right to bottom-right. right() and bottom()
    // are the last pixels inside the box.
    const QPoint corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    const char *cornerNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    // A side is hidden when both its corners and its middle are; its corners are then said
    // with it.
    const QPoint middles[] = {{box.center().x(), box.top()}, {box.right(), box.center().y()},
                              {box.center().x(), box.bottom()}, {box.left(), box.center().y()}};
    const char *sideNames[] = {"top", "right", "bottom", "left"};
    bool cornerHidden[4];
    for (int c = 0; c < 4; ++c)
        cornerHidden[c] = hidden.contains(corners[c]);
    bool cornerSaid[4] = {};
    QStringList sides;
    // Index 0 is the top, 1 the right, 2 the bottom and 3 the left.
    for (int s : {0, 2, 3, 1}) { // said top, bottom, left, right
        const int a = s;           // the side's first corner, clockwise
        const int b = (s + 1) % 4; // and its second
        if (cornerHidden[a] && cornerHidden[b] && hidden.contains(middles[s])) {
            sides << QLatin1String(sideNames[s]);
            cornerSaid[a] = cornerSaid[b] = true;
        }
    }
    QStringList lone;
    // Lone corners are the hidden corners that no hidden side has already named.
    for (int c = 0; c < 4; ++c) {
        if (cornerHidden[c] && !cornerSaid[c])
            lone << QLatin1String(cornerNames[c]);
    }
    QStringList middlesOnly;
    // The middle of a side beside a hidden side belongs to that side's part: the top side of
    // a box hidden to below its middle is still its top side.
    auto sideHidden = [&](int s) { return sides.contains(QLatin1String(sideNames[s])); };
    // A middle is named only when neither its own side nor either neighbouring side is hidden. In
    // a box hidden down to below its middle, the top side is hidden, so the left and right middles
    // are left out and the answer is just "its top side".
    for (int s : {0, 2, 3, 1}) {
        if (!sideHidden(s) && !sideHidden((s + 1) % 4) && !sideHidden((s + 3) % 4) && hidden.contains(middles[s]))
            middlesOnly << QLatin1String(sideNames[s]);
    }
    // Joins one word as itself, two as "a and b", and three or more as "a, b and c".
    auto joined = [](const QStringList &words) {
        if (words.size() <= 1)
            return words.join(QString());
        return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
    };
    if (sides.size() == 4)
        return QStringLiteral("its edges all round");
    QStringList parts;
    if (!sides.isEmpty())
        parts << QStringLiteral("its %1 %2").arg(joined(sides), QLatin1String(sides.size() == 1 ? "side" : "sides"));
    if (!lone.isEmpty())
        parts << QStringLiteral("its %1 %2").arg(joined(lone), QLatin1String(lone.size() == 1 ? "corner" : "corners"));
    if (!middlesOnly.isEmpty())
        parts << QStringLiteral("the middle of its %1 %2").arg(joined(middlesOnly), QLatin1String(middlesOnly.size() == 1 ? "side" : "sides"));
    // The region is not empty, yet it holds no corner and no side middle of the box.
    if (parts.isEmpty())
        return QStringLiteral("pixels inside it");
    // Joins the groups, for example "its top side and its bottom-right corner".
    return parts.join(QStringLiteral(" and "));
}
