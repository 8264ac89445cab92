/*
 * Reports how the skin's boxes and buttons fare against the window: boxes that overlap one
 * another, buttons lying under a box the player draws above them, and parts that the window's
 * outline hides, whether that outline comes from a rounded corner or from the mask. Each check
 * takes TPlaced records and reports through the context's TProblems at each record's line: an
 * error where the part can't be shown at all, a warning where only some of it is hidden.
 * CheckOutline runs checkMaskCoverage before its own checks on a mask outline and stops when that
 * says the mask leaves no window. Places with no area are skipped throughout, since checkBox
 * reports them.
 */
#include "author/DiscCheckPlacement.h"

#include "author/DiscCheckContext.h"
#include "author/HiddenParts.h"
#include "content/ContentFormat.h"
#include "skin/WindowOutline.h"

#include <QRegion>

namespace {

QString placeText(const QRect &r)
{
    // For QRect(10, 20, 30, 40) this gives "left 10, top 20, 30 × 40".
    return QStringLiteral("left %1, top %2, %3 × %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// A place the player can show at all: a box of no size, or of a negative one, is said by
// checkBox and covers nothing.
bool hasArea(const QRect &r)
{
    return r.width() > 0 && r.height() > 0;
}

int percent(qint64 part, qint64 whole)
{
    // Rounds to the nearest whole percent, halves up: part 1 of 3 gives (100 + 1) / 3 = 33, part 2
    // of 3 gives (200 + 1) / 3 = 67. A whole of zero or less gives 0 instead of dividing by it.
    return whole > 0 ? int((part * 100 + whole / 2) / whole) : 0;
}

// The window's corners a part hidden by the rounded outline lies in.
QString windowCorners(const QSize &window, const QRegion &hidden)
{
    const int w = window.width();
    const int h = window.height();
    // Halves round up, so an odd side gives its extra pixel to the left or top quarters: a width
    // of 5 makes the left quarters 3 wide and the right ones 2. A hidden region touching several
    // quarters names each of them, in the order top-left, top-right, bottom-right, bottom-left.
    const int halfW = (w + 1) / 2;
    const int halfH = (h + 1) / 2;
    const std::pair<QRect, const char *> quarters[] = {{QRect(0, 0, halfW, halfH), "top-left"},
                                                       {QRect(halfW, 0, w - halfW, halfH), "top-right"},
                                                       {QRect(halfW, halfH, w - halfW, h - halfH), "bottom-right"},
                                                       {QRect(0, halfH, halfW, h - halfH), "bottom-left"}};
    QStringList names;
    for (const auto &[quarter, name] : quarters) {
        if (hidden.intersects(quarter))
            names << QLatin1String(name);
    }
    // One corner reads "rounded top-left corner"; with more, all but the last are joined by commas
    // and the last by "and", as in "rounded top-left, top-right and bottom-right corners".
    if (names.size() == 1)
        return QStringLiteral("rounded %1 corner").arg(names[0]);
    return QStringLiteral("rounded %1 and %2 corners").arg(QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")), names.last());
}

} // namespace

// Both members are references, so the context must outlive the checker.
TPlacementChecker::TPlacementChecker(TCheckContext &check)
    : m_c(check)
    , m_p(check.Problems())
{
}

void TPlacementChecker::CheckOverlaps(const std::vector<TPlaced> &boxes, const QString &file)
{
    // How the player stacks the boxes (app/WindowSkin.cpp), by their lines 2 to 4: the title
    // at the bottom, the tree over it, the description pane on top.
    auto stacked = [](const TPlaced &box) {
        constexpr int kStacking[] = {1, 2, 0}; // tree, description, title
        return box.line >= 2 && box.line <= 4 ? kStacking[box.line - 2] : 0;
    };
    // Each pair once, reported at the later line, which names the earlier box too.
    for (size_t a = 0; a < boxes.size(); ++a) {
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            const QRect common = boxes[a].rect & boxes[b].rect;
            // Touching boxes give an empty intersection and are not reported.
            if (!hasArea(boxes[a].rect) || !hasArea(boxes[b].rect) || common.isEmpty())
                continue;
            const TPlaced &later = boxes[a].line > boxes[b].line ? boxes[a] : boxes[b];
            // Compares addresses, not values, so two equal records are still told apart.
            const TPlaced &earlier = &later == &boxes[a] ? boxes[b] : boxes[a];
            const TPlaced &above = stacked(later) > stacked(earlier) ? later : earlier;
            const TPlaced &below = &above == &later ? earlier : later;
            m_p.Warning(file, later.line, QStringLiteral("%1 (%2) overlaps %3 (%4) in %5 × %6 pixels from left %7, top %8: "
                                                         "the player draws %9 over %10 there")
                                              .arg(later.what, placeText(later.rect), earlier.what, placeText(earlier.rect))
                                              .arg(common.width()).arg(common.height()).arg(common.left()).arg(common.top())
                                              .arg(above.what, below.what));
        }
    }
}

void TPlacementChecker::CheckCovered(const std::vector<TPlaced> &boxes, const std::vector<TPlaced> &buttons, const QString &file)
{
    for (const TPlaced &button : buttons) {
        if (!hasArea(button.rect))
            continue;
        // Computed in 64 bits, since a product such as 50000 × 50000 does not fit an int.
        const qint64 whole = qint64(button.rect.width()) * button.rect.height();
        for (const TPlaced &box : boxes) {
            if (box.line == 4 || !hasArea(box.rect)) // the title lies under the buttons
                continue;
            const QRect under = button.rect & box.rect;
            if (under.isEmpty())
                continue;
            const qint64 area = qint64(under.width()) * under.height();
            // The areas match only when the box contains the whole button, which is an error;
            // otherwise the part is named through HiddenPartName. Each box is checked apart, so a
            // button under two boxes gets two reports.
            if (area == whole) {
                m_p.Error(file, button.line, QStringLiteral("%1 (%2) lies wholly under %3 (%4), which the player draws over "
                                                            "the buttons: it cannot be seen or clicked")
                                                 .arg(button.what, placeText(button.rect), box.what, placeText(box.rect)));
            } else {
                m_p.Warning(file, button.line, QStringLiteral("%1 (%2): %3, %4 of its %5 pixels (%6), lies under %7 (%8), which "
                                                              "the player draws over the buttons: that part cannot be seen or clicked")
                                                   .arg(button.what, placeText(button.rect), HiddenPartName(button.rect, QRegion(under)))
                                                   .arg(area).arg(whole)
                                                   .arg(placeText(under), box.what, placeText(box.rect)));
            }
        }
    }
}

bool TPlacementChecker::checkMaskCoverage(const QRegion &outline, const QSize &maskSize,
                                          const std::vector<TPlaced> &placed, const QString &file)
{
    const QString mask = m_c.Display(QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kSkinFolder) + QLatin1Char('/')
                                 + QLatin1String(kMaskFileName));
    const QString rule = QStringLiteral("black (red, green and blue each at most %1) is cut away and every other colour "
                                        "is the window")
                             .arg(kMaskCutAtMost);
    // An empty outline is reported once, and the false return keeps CheckOutline from saying that
    // every box and button is wholly hidden as well.
    if (outline.isEmpty()) {
        m_p.Error(file, 1, QStringLiteral("the mask %1 is black all over the window: the player shows nothing of the window, "
                                          "for %2")
                               .arg(mask, rule));
        return false;
    }
    const QRect window(QPoint(0, 0), m_c.Window());
    QRegion controls;
    // The union clips each place to the window, so overlapping places count once and parts outside
    // the window don't count as cut away.
    for (const TPlaced &p : placed) {
        if (hasArea(p.rect))
            controls += p.rect & window;
    }
    const qint64 controlArea = RegionArea(controls);
    const qint64 controlsCut = RegionArea(controls - outline);
    // A mask painted the other way round keeps the frame around the window and cuts the
    // window itself away: the boxes and buttons fall into the cut, or the picture's edge is
    // the window while most of the picture is not.
    const QRect picture = window & QRect(QPoint(0, 0), maskSize);
    // The one-pixel frame of the picture's visible part: for 100 × 80 it is 100 × 80 − 98 × 78 =
    // 356 pixels.
    const QRegion border = QRegion(picture) - QRegion(picture.adjusted(1, 1, -1, -1));
    const qint64 windowArea = RegionArea(outline);
    const qint64 pictureArea = qint64(picture.width()) * picture.height();
    QString why;
    // The tests run in order and only the first that holds is named. With control area 1000 and
    // 600 of it cut, 1200 > 1000 gives "60% … is cut away". The second needs the whole frame
    // inside the outline while the outline covers under half the picture.
    if (controlArea > 0 && controlsCut * 2 > controlArea)
        why = QStringLiteral("%1% of the area the boxes and buttons sit in is cut away").arg(percent(controlsCut, controlArea));
    else if ((border - outline).isEmpty() && windowArea * 2 < pictureArea)
        why = QStringLiteral("its edge is all window, yet only %1% of the picture is").arg(percent(windowArea, pictureArea));
    if (!why.isEmpty())
        m_p.Warning(file, 1, QStringLiteral("the mask %1 looks inverted: %2, and %3; paint the window white and what "
                                            "lies outside it black")
                                 .arg(mask, why, rule));
    // True even after a warning, so the checks of each place still run.
    return true;
}

void TPlacementChecker::CheckOutline(int32_t corner, const std::optional<QImage> &mask,
                                     const std::vector<TPlaced> &placed, const QString &file)
{
    const QSize size = m_c.Window();
    // checkWindow reports an empty or oversized window; nothing here is checked against it.
    if (size.isEmpty() || size.width() > 8192 || size.height() > 8192)
        return;
    // As the player chooses: the mask for corner -1 when there is one, else the rounded
    // rectangle, which below a corner of 2 is the window itself.
    const bool fromMask = corner == -1;
    QRegion outline;
    if (fromMask) {
        if (!mask)
            return; // missing or undecodable: said where it is read
        // No value means more than kMaxOutlineRects runs; after that warning nothing is checked
        // against the coarser outline.
        const std::optional<QRegion> fine = FineMaskOutline(*mask, size);
        if (!fine) {
            m_p.Warning(file, 1, QStringLiteral("the mask's outline has more than %1 runs of window pixels in its rows, the "
                                                "most the player sends to the window system: it makes the outline coarser, "
                                                "blocks of 2 × 2 pixels or more kept whole where any of their pixels is window")
                                     .arg(kMaxOutlineRects));
            return;
        }
        outline = *fine;
        if (!checkMaskCoverage(outline, mask->size(), placed, file))
            return;
    } else if (corner >= 2) {
        // Corners 0 and 1, and any negative value but -1, leave nothing to check and return.
        outline = RoundedOutline(size, corner);
    } else {
        return;
    }
    const QRect window(QPoint(0, 0), size);
    for (const TPlaced &p : placed) {
        const QRect shown = p.rect & window; // what lies outside the window is said by checkBox
        if (!hasArea(p.rect) || shown.isEmpty())
            continue;
        const QRegion hidden = QRegion(shown) - outline;
        if (hidden.isEmpty())
            continue;
        // Corner outlines also say which quarters of the window the hidden part lies in.
        const QString where = fromMask ? QStringLiteral("in the mask's cut-away")
                                       : QStringLiteral("outside the window's %1 (corner %2)").arg(windowCorners(size, hidden)).arg(corner);
        // In checkBoxes only the tree's box is marked clickable; buttons always are.
        const QString use = QLatin1String(p.clickable ? "seen or clicked" : "seen");
        const qint64 area = RegionArea(hidden);
        // The whole is the part inside the window, so a 100-wide box with 20 columns outside
        // counts 80 columns here.
        const qint64 whole = qint64(shown.width()) * shown.height();
        if (area == whole) {
            m_p.Error(file, p.line, QStringLiteral("%1 (%2) lies wholly %3: it cannot be %4").arg(p.what, placeText(p.rect), where, use));
        } else {
            // The place given is the hidden region's bounding rectangle, which can be larger than
            // the hidden pixels when they lie in two corners.
            m_p.Warning(file, p.line, QStringLiteral("%1 (%2): %3, %4 of its %5 pixels (%6), lies %7: that part cannot be %8")
                                          .arg(p.what, placeText(p.rect), HiddenPartName(shown, hidden))
                                          .arg(area).arg(whole)
                                          .arg(placeText(hidden.boundingRect()), where, use));
        }
    }
}
