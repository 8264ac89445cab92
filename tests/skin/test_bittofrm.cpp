/*
 * Tests BitmapToRegion and ScanOpaqueRuns, which turn a skin bitmap into the region of its opaque
 * pixels. A pixel is transparent when each channel lies between the transparent colour's channel
 * and that plus the tolerance's channel, capped at 255. scansRuns checks the exact runs scanned
 * per row, top row first, and that the region equals their union. manyRunsGiveTheWholeRegion
 * checks large pictures pixel by pixel against an independent rule. limitedOutline checks the form
 * that clips to a window and makes blocks coarser until the rectangle count fits a limit.
 */
#include "LowerTestMain.h"

#include "skin/Graphics.h"
#include "skin/BitToFrm.h"

#include <QRandomGenerator>

#include <cstdint>
#include <optional>
#include <vector>

// Needed so that a test column can hold std::vector<QRect> and QFETCH can read it back.
Q_DECLARE_METATYPE(std::vector<QRect>)

namespace {

// The mask's settings in the skin: black, and 100 on each channel.
constexpr int32_t kBlack = 0;
// Every channel byte is 100, so with kBlack a pixel is transparent when all three channels are 0
// to 100.
constexpr int32_t kTolerance100 = 0x646464;

// Red in the low byte, green next, blue above, the order ColorFromTColor reads; e.g. tcolor(10,
// 20, 30) is 10 + 5120 + 1966080 = 1971210.
int32_t tcolor(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// A picture given as rows of colours, top row first.
QImage picture(const std::vector<std::vector<QRgb>> &rows, QImage::Format format = QImage::Format_RGB32)
{
    const int height = int(rows.size());
    // No rows gives a 0 x 0 picture, which is a null QImage.
    const int width = height ? int(rows[0].size()) : 0;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rows[size_t(y)][size_t(x)]);
    // The pixels are always set on RGB32 and converted only at the end, so every format shows the
    // same colours; for Indexed8 the conversion builds the colour table.
    return format == QImage::Format_RGB32 ? image : image.convertToFormat(format);
}

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each pair is a half-open span [x0, x1) on row y, one pixel high; e.g. {5, 7} on row 0 is
// QRect(5, 0, 2, 1).
std::vector<QRect> rowRuns(int y, std::initializer_list<std::pair<int, int>> spans)
{
    std::vector<QRect> runs;
    for (const auto &[x0, x1] : spans)
        runs.emplace_back(x0, y, x1 - x0, 1);
    return runs;
}

// Adding rectangles to a QRegion merges overlapping and touching ones, so only the covered pixels
// count, not how the runs were split.
QRegion unionOf(const std::vector<QRect> &rects)
{
    QRegion region;
    for (const QRect &r : rects)
        region += r;
    return region;
}

// Every pixel decided on its own, straight from the rule, as the reference for whole pictures.
bool opaqueByRule(QRgb pixel, QColor transparent, QColor tolerance)
{
    // The upper bound is capped at 255 instead of wrapping; e.g. low 200 with add 100 accepts 200
    // to 255, so 255 is transparent and 44 is opaque.
    const auto inside = [](int v, int low, int add) { return v >= low && v <= std::min(255, low + add); };
    // Opaque as soon as any one channel falls outside its range; transparent only when all three
    // are inside.
    return !(inside(qRed(pixel), transparent.red(), tolerance.red())
             && inside(qGreen(pixel), transparent.green(), tolerance.green())
             && inside(qBlue(pixel), transparent.blue(), tolerance.blue()));
}

// Lists each rectangle as "(x,y wxh)" for the failure messages.
QString describe(const QRegion &region)
{
    QStringList parts;
    for (const QRect &r : region)
        parts << QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestBitToFrm : public QObject
{
    Q_OBJECT

private slots:
    void scansRuns_data();
    void scansRuns();
    void manyRunsGiveTheWholeRegion_data();
    void manyRunsGiveTheWholeRegion();
    void limitedOutline_data();
    void limitedOutline();
};

// absent passes a null pointer instead of the picture, expectRegion says whether BitmapToRegion
// must give a value at all, and runs is the exact list ScanOpaqueRuns must return, in order.
void TestBitToFrm::scansRuns_data()
{
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QImage>("bitmap");
    QTest::addColumn<int>("transparent");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("expectRegion");
    QTest::addColumn<std::vector<QRect>>("runs");

    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);

    QTest::newRow("absent bitmap") << true << QImage() << kBlack << kTolerance100 << false
                                   << std::vector<QRect>{};
    // A null picture, unlike a missing one, is still scanned and must give no runs, but also no
    // region.
    QTest::newRow("null picture") << false << QImage() << kBlack << kTolerance100 << false
                                  << std::vector<QRect>{};
    // Each channel of (40, 100, 0) lies within 0 to 100, so nothing is opaque: a region that
    // exists but is empty.
    QTest::newRow("fully transparent") << false << filled(9, 5, qRgb(40, 100, 0)) << kBlack
                                       << kTolerance100 << true << std::vector<QRect>{};

    // One full-width run per row, not one 6 x 4 rectangle: the scan never joins rows.
    std::vector<QRect> opaqueRows;
    for (int y = 0; y < 4; ++y)
        opaqueRows.emplace_back(0, y, 6, 1);
    QTest::newRow("fully opaque 6 x 4") << false << filled(6, 4, white) << kBlack << kTolerance100
                                        << true << opaqueRows;

    // Every white pixel is cut off by black on both sides, so each one is its own run of width 1.
    QTest::newRow("alternating pixels")
        << false << picture({{white, black, white, black, white, black, white}}) << kBlack
        << kTolerance100 << true << rowRuns(0, {{0, 1}, {2, 3}, {4, 5}, {6, 7}});

    // Each probe colour stands between two transparent pixels, so it makes a run of its own
    // exactly when it is opaque.
    QTest::newRow("black with 100 per channel")
        << false
        << picture({{qRgb(100, 100, 100), qRgb(101, 0, 0), qRgb(0, 0, 0), qRgb(0, 101, 0),
                     qRgb(100, 0, 100), qRgb(0, 0, 255), qRgb(0, 50, 100), qRgb(255, 255, 255),
                     qRgb(0, 0, 0), qRgb(100, 100, 101), qRgb(100, 100, 100)}})
        << kBlack << kTolerance100 << true << rowRuns(0, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});

    // With tolerance 0 only (10, 20, 30) itself is transparent; one step up or down on any channel
    // makes a pixel opaque, and the two neighbours at 5 and 6 form the single run {5, 7}.
    QTest::newRow("tolerance 0")
        << false
        << picture({{qRgb(10, 20, 30), qRgb(11, 20, 30), qRgb(10, 20, 30), qRgb(10, 21, 30),
                     qRgb(10, 20, 30), qRgb(10, 20, 29), qRgb(9, 20, 30)}})
        << tcolor(10, 20, 30) << 0 << true << rowRuns(0, {{1, 2}, {3, 4}, {5, 7}});

    // 200 + 100 is held at 255, not wrapped to 44.
    QTest::newRow("channel 200 plus 100 is 200 to 255")
        << false
        << picture({{qRgb(199, 0, 0), qRgb(200, 0, 0), qRgb(255, 0, 0), qRgb(230, 0, 0),
                     qRgb(44, 0, 0), qRgb(255, 1, 0), qRgb(255, 0, 0)}})
        << tcolor(200, 0, 0) << tcolor(100, 0, 0) << true << rowRuns(0, {{0, 1}, {4, 6}});

    // Low 250 plus 100 is capped at 255, so pure white is transparent while 249 on one channel
    // lies below the range and is opaque.
    QTest::newRow("every channel near the top")
        << false
        << picture({{qRgb(250, 250, 250), qRgb(255, 255, 255), qRgb(249, 255, 255),
                     qRgb(255, 255, 255)}})
        << tcolor(250, 250, 250) << kTolerance100 << true << rowRuns(0, {{2, 3}});

    // Runs must come top row first and left to right within a row; the all-black middle row adds
    // none.
    QTest::newRow("top row first")
        << false
        << picture({{black, white, white, black}, {black, black, black, black},
                    {white, black, black, black}})
        << kBlack << kTolerance100 << true
        << std::vector<QRect>{QRect(1, 0, 2, 1), QRect(0, 2, 1, 1)};

    // Runs touching the first and the last column must start and end exactly there.
    QTest::newRow("runs at both edges of a row")
        << false << picture({{white, white, black, black, white}, {white, black, white, black, white}})
        << kBlack << kTolerance100 << true
        << std::vector<QRect>{QRect(0, 0, 2, 1), QRect(4, 0, 1, 1), QRect(0, 1, 1, 1),
                              QRect(2, 1, 1, 1), QRect(4, 1, 1, 1)};

    // Pictures in other formats are read by colour, not by their stored bytes.
    QTest::newRow("24-bit picture")
        << false
        << picture({{white, qRgb(100, 100, 100), qRgb(0, 0, 200), black}}, QImage::Format_RGB888)
        << kBlack << kTolerance100 << true << rowRuns(0, {{0, 1}, {2, 3}});
    // Conversion to a palette keeps the two reds equal, so they still join into one run {1, 3}.
    QTest::newRow("indexed picture")
        << false
        << picture({{black, qRgb(200, 0, 0), qRgb(200, 0, 0), black}}, QImage::Format_Indexed8)
        << kBlack << kTolerance100 << true << rowRuns(0, {{1, 3}});
    // Black and white are fully opaque in alpha, so premultiplying leaves their colours as they
    // are.
    QTest::newRow("premultiplied picture")
        << false
        << picture({{black, white, black}}, QImage::Format_ARGB32_Premultiplied)
        << kBlack << kTolerance100 << true << rowRuns(0, {{1, 2}});

    // A system colour (negative number) is looked up in the desktop's palette first.
    const int32_t windowColour = int32_t(0x80000005u);
    // The expected runs depend on the running palette: should its colour happen to be (1, 2, 3),
    // the middle pixel is transparent too and there are no runs.
    QTest::newRow("system colour")
        << false
        << picture({{ColorFromTColor(windowColour).rgb(), qRgb(1, 2, 3),
                     ColorFromTColor(windowColour).rgb()}})
        << windowColour << 0 << true
        << (ColorFromTColor(windowColour).rgb() == qRgb(1, 2, 3) ? std::vector<QRect>{}
                                                                 : rowRuns(0, {{1, 2}}));
}

void TestBitToFrm::scansRuns()
{
    QFETCH(bool, absent);
    QFETCH(QImage, bitmap);
    QFETCH(int, transparent);
    QFETCH(int, tolerance);
    QFETCH(bool, expectRegion);
    QFETCH(std::vector<QRect>, runs);

    // Without a bitmap there is nothing to scan, so only the missing result is checked.
    const std::optional<QRegion> region = BitmapToRegion(absent ? nullptr : &bitmap, transparent, tolerance);
    QCOMPARE(region.has_value(), expectRegion);
    if (absent)
        return;

    // Compared as vectors, so order and the split into runs matter, not just the pixels covered.
    const std::vector<QRect> scanned = ScanOpaqueRuns(bitmap, transparent, tolerance);
    QCOMPARE(scanned, runs);
    if (region) {
        const QRegion expected = unionOf(runs);
        // The symmetric difference is empty exactly when both regions cover the same pixels,
        // however QRegion bands them.
        QVERIFY2((*region ^ expected).isEmpty(),
                 qPrintable(QStringLiteral("got %1, want %2").arg(describe(*region), describe(expected))));
        // A region that exists is empty exactly when no run was found, as in the fully transparent
        // row.
        QCOMPARE(region->isEmpty(), runs.empty());
    }
}

void TestBitToFrm::manyRunsGiveTheWholeRegion_data()
{
    QTest::addColumn<QImage>("bitmap");

    // 6000 single-pixel runs: three full batches, the last one ending with its row.
    QImage checker(300, 40, QImage::Format_RGB32);
    // Odd x + y is white, so half of the 300 x 40 pixels, 6000, are single-pixel runs.
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QTest::newRow("checkerboard") << checker;

    // Runs of every length and colours on both sides of the range, so that batches end in
    // the middle of rows.
    QImage noise(257, 131, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            const quint32 v = random.generate();
            // One pixel in three gets channels up to 127, on both sides of 100; the rest have red
            // only, with green and blue 0, and are opaque exactly when red is over 100.
            noise.setPixel(x, y, v % 3 == 0 ? qRgb(v >> 8 & 0x7F, v >> 16 & 0x7F, v >> 24 & 0x7F)
                                            : qRgb(v >> 8 & 0xFF, 0, 0));
        }
    }
    QTest::newRow("noise") << noise;

    // Rows alike from top to bottom, whose batches may be merged into taller rectangles.
    QImage stripes(1000, 30, QImage::Format_RGB32);
    // Columns with an odd x / 3 are white: 167 runs a row, the last one a single pixel at x 999,
    // 5010 in all.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x / 3) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QTest::newRow("stripes") << stripes;
}

void TestBitToFrm::manyRunsGiveTheWholeRegion()
{
    QFETCH(QImage, bitmap);

    const std::vector<QRect> runs = ScanOpaqueRuns(bitmap, kBlack, kTolerance100);
    // Guards that each picture really gives many runs; the count is printed on failure.
    QVERIFY2(runs.size() > 2000, qPrintable(QString::number(runs.size())));

    QRegion allAtOnce;
    // setRects builds the reference region from all runs in one call, independent of how
    // BitmapToRegion groups them.
    allAtOnce.setRects(runs.data(), int(runs.size()));

    const std::optional<QRegion> region = BitmapToRegion(&bitmap, kBlack, kTolerance100);
    QVERIFY(region.has_value());
    QVERIFY((*region ^ allAtOnce).isEmpty());
    // Equal bounding rectangles follow from equal regions; this also reports a size mismatch
    // directly.
    QCOMPARE(region->boundingRect(), allAtOnce.boundingRect());

    // Each pixel against the rule itself, independent of the scan.
    const QColor transparent = ColorFromTColor(kBlack), tolerance = ColorFromTColor(kTolerance100);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // QImage::pixel returns the colour for any format, so the rule sees the same values as
            // the scan should.
            const bool opaque = opaqueByRule(bitmap.pixel(x, y), transparent, tolerance);
            // QFAIL stops at the first wrong pixel and names it.
            if (region->contains(QPoint(x, y)) != opaque)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 should be %3").arg(x).arg(y).arg(
                    opaque ? QStringLiteral("inside") : QStringLiteral("outside"))));
        }
    }
}

namespace {

QImage checkerboard(int width, int height)
{
    // Written a row at a time through scanLine, one byte per pixel; 255 is opaque, 0 black and
    // transparent.
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = (x + y) % 2 ? 255 : 0;
    }
    return image;
}

// Single opaque pixels on black.
QImage dots(QSize size, const QList<QPoint> &points)
{
    // Black fills the rest, so only the listed points are opaque.
    QImage image = filled(size.width(), size.height(), qRgb(0, 0, 0));
    for (const QPoint p : points)
        image.setPixel(p, qRgb(255, 255, 255));
    return image;
}

} // namespace

// The outline of a window: the mask clipped to the window, made coarser (blocks of 2^k
// pixels a side, each whole where any of its pixels is opaque) until it has no more
// rectangles than the window system takes.
void TestBitToFrm::limitedOutline_data()
{
    QTest::addColumn<QImage>("bitmap");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qsizetype>("maxRects");
    QTest::addColumn<QRegion>("expected"); // empty: only the general rules are checked

    const QImage white = filled(20, 10, qRgb(255, 255, 255));
    // The white mask is clipped to the window, one 8 x 4 rectangle.
    QTest::newRow("mask larger than the window") << white << QSize(8, 4) << qsizetype(1000) << QRegion(0, 0, 8, 4);
    QTest::newRow("mask smaller than the window") << filled(5, 3, qRgb(255, 255, 255)) << QSize(100, 100)
                                                  << qsizetype(1000) << QRegion(0, 0, 5, 3);
    // An empty window still gives a value, the empty region, which the final check compares
    // exactly.
    QTest::newRow("window of no size") << white << QSize(0, 0) << qsizetype(1000) << QRegion();

    // The white pixels of checkerboard(8, 8), where x + y is odd: 32 pixels that touch only at
    // corners, so 32 rectangles.
    QRegion checker8;
    for (int y = 0; y < 8; ++y)
        for (int x = (y + 1) % 2; x < 8; x += 2)
            checker8 += QRect(x, y, 1, 1);
    // A limit of 32 is just enough, so the outline is the exact checkerboard.
    QTest::newRow("checkerboard that fits") << checkerboard(8, 8) << QSize(8, 8) << qsizetype(32) << checker8;
    // One rectangle too many: every 2 x 2 block holds a white pixel, so the coarser outline covers
    // the whole 8 x 8.
    QTest::newRow("checkerboard one over") << checkerboard(8, 8) << QSize(8, 8) << qsizetype(31) << QRegion(0, 0, 8, 8);
    // With a limit of 1 the blocks grow until one covers the whole picture, then the outline is
    // cut back to the mask's 7 x 5.
    QTest::newRow("odd sizes down to one block") << checkerboard(7, 5) << QSize(100, 100) << qsizetype(1)
                                                 << QRegion(0, 0, 7, 5);
    // Clipped to 7 x 5 before coarsening, so the result stays inside the window and not the 50 x
    // 50 mask.
    QTest::newRow("clipped, then coarsened") << checkerboard(50, 50) << QSize(7, 5) << qsizetype(1) << QRegion(0, 0, 7, 5);

    // Isolated pixels stay isolated until blocks of 8 join them in the lower half.
    QRegion joined = QRegion(0, 0, 8, 8) + QRegion(0, 8, 16, 8);
    // With 8-pixel blocks, (1, 1) fills the top-left block, (6, 9) and (3, 14) the lower-left and
    // (15, 15) the lower-right, which merge into one 16 x 8 band: two rectangles, under 3.
    QTest::newRow("scattered pixels")
        << dots(QSize(16, 16), {QPoint(1, 1), QPoint(6, 9), QPoint(15, 15), QPoint(3, 14)}) << QSize(16, 16)
        << qsizetype(3) << joined;
    // Four dots fit a limit of 4, so they are kept exactly.
    QTest::newRow("scattered pixels that fit")
        << dots(QSize(16, 16), {QPoint(1, 1), QPoint(6, 9), QPoint(15, 15), QPoint(3, 14)}) << QSize(16, 16)
        << qsizetype(4)
        << (QRegion(1, 1, 1, 1) + QRegion(6, 9, 1, 1) + QRegion(15, 15, 1, 1) + QRegion(3, 14, 1, 1));

    // The largest window at one pixel, under the limit of the X connection's ordinary request.
    QTest::newRow("checkerboard 2048 under the outline limit") << checkerboard(2048, 2048) << QSize(2048, 2048)
                                                              << qsizetype(32763) << QRegion();
    // Two pixels in three are black; the rest are grey 200 and opaque, and the window cuts off
    // part of the picture.
    QTest::newRow("noise under a small limit") << [] {
        QImage noise(333, 257, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.bounded(3) ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
        return noise;
    }() << QSize(300, 250) << qsizetype(5000) << QRegion();
}

void TestBitToFrm::limitedOutline()
{
    QFETCH(QImage, bitmap);
    QFETCH(QSize, window);
    QFETCH(qsizetype, maxRects);
    QFETCH(QRegion, expected);

    // The window size and the rectangle limit are passed together as the fourth argument.
    const std::optional<QRegion> outline = BitmapToRegion(&bitmap, kBlack, kTolerance100, {window, maxRects});
    QVERIFY(outline.has_value());
    QVERIFY2(outline->rectCount() <= maxRects, qPrintable(QString::number(outline->rectCount())));
    // Within the window, and nothing of the mask's opaque part there is lost.
    const QRect clip(QPoint(0, 0), window);
    // Nothing may lie outside the window.
    QVERIFY((*outline - QRegion(clip)).isEmpty());
    const QRegion exact = BitmapToRegion(&bitmap, kBlack, kTolerance100)->intersected(clip);
    // Coarsening may only add pixels, so every opaque pixel of the window must still be covered.
    QVERIFY((exact - *outline).isEmpty());
    // Rows with an expected region, or an empty window, must match exactly; otherwise, when the
    // exact mask was over the limit, the outline must at least have fewer rectangles than it.
    if (!expected.isEmpty() || window.isEmpty())
        QVERIFY2((*outline ^ expected).isEmpty(),
                 qPrintable(QStringLiteral("got %1, want %2").arg(describe(*outline), describe(expected))));
    else if (exact.rectCount() > maxRects)
        QVERIFY(outline->rectCount() < exact.rectCount());
}

VORNELLE_GUI_TEST_MAIN(TestBitToFrm)
#include "test_bittofrm.moc"
