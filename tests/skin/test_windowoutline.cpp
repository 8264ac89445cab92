#include "LowerTestMain.h"

#include "skin/RoundRect.h"
#include "skin/WindowOutline.h"

#include <QImage>
#include <QRandomGenerator>

// The window's outline as both the player and the author's check make it.

namespace {

// A picture of noise around the mask's threshold: each channel 80 to 120, so that a pixel is
// cut away or kept by one channel's step over 100.
QImage noise(int width, int height, quint32 seed, QImage::Format format)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(80 + random.bounded(41), 80 + random.bounded(41), 80 + random.bounded(41),
                                       random.bounded(256)));
    }
    return image.convertToFormat(format);
}

// The mask's rule pixel by pixel: kept when any channel is over 100, the alpha never looked at.
QRegion byThreshold(const QImage &mask, const QSize &window)
{
    const QImage argb = mask.convertToFormat(QImage::Format_ARGB32);
    QRegion region;
    for (int y = 0; y < std::min(argb.height(), window.height()); ++y) {
        for (int x = 0; x < std::min(argb.width(), window.width()); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qRed(p) > 100 || qGreen(p) > 100 || qBlue(p) > 100)
                region += QRect(x, y, 1, 1);
        }
    }
    return region;
}

qint64 area(const QRegion &region)
{
    qint64 a = 0;
    for (const QRect &r : region)
        a += qint64(r.width()) * r.height();
    return a;
}

} // namespace

class TestWindowOutline : public QObject
{
    Q_OBJECT

private slots:
    void rounded_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("corner");
        QTest::addColumn<bool>("cuts"); // whether the outline cuts any pixel of the window
        QTest::newRow("sample disc") << QSize(640, 420) << 40 << true;
        QTest::newRow("odd corner") << QSize(400, 300) << 41 << true;
        QTest::newRow("corner wider than half") << QSize(400, 300) << 350 << true;
        QTest::newRow("corner larger than the window") << QSize(50, 30) << 120 << true;
        QTest::newRow("smallest rounding") << QSize(10, 10) << 2 << false;
        QTest::newRow("corner 3") << QSize(10, 7) << 3 << false;
        QTest::newRow("corner 4") << QSize(10, 7) << 4 << true;
        QTest::newRow("corner 1 is square") << QSize(10, 7) << 1 << false;
        QTest::newRow("corner -1 without a mask is square") << QSize(10, 7) << -1 << false;
        QTest::newRow("one pixel") << QSize(1, 1) << 5 << false;
        QTest::newRow("tall") << QSize(20, 900) << 64 << true;
    }
    void rounded()
    {
        QFETCH(QSize, window);
        QFETCH(int, corner);
        QFETCH(bool, cuts);
        const QRect whole(QPoint(0, 0), window);
        const QRegion outline = RoundedOutline(window, corner);
        // One pixel larger than the window to the right and bottom, cut by the window.
        QCOMPARE(outline, RoundRectRegion(window.width() + 1, window.height() + 1, corner) & whole);
        QCOMPARE(outline.boundingRect(), whole);
        QCOMPARE(area(outline) < qint64(window.width()) * window.height(), cuts);
    }

    void maskThreshold_data()
    {
        QTest::addColumn<QImage>("mask");
        QTest::addColumn<QSize>("window");
        QTest::newRow("RGB32 noise") << noise(97, 61, 1, QImage::Format_RGB32) << QSize(97, 61);
        QTest::newRow("ARGB32, alpha ignored") << noise(70, 40, 2, QImage::Format_ARGB32) << QSize(70, 40);
        QTest::newRow("grey") << noise(64, 64, 4, QImage::Format_Grayscale8) << QSize(64, 64);
        QTest::newRow("indexed") << noise(33, 17, 5, QImage::Format_Indexed8) << QSize(33, 17);
        QTest::newRow("mask larger than the window") << noise(120, 90, 6, QImage::Format_RGB32) << QSize(80, 50);
        QTest::newRow("mask smaller than the window") << noise(40, 30, 7, QImage::Format_RGB32) << QSize(80, 50);
        QImage grey(30, 20, QImage::Format_RGB32);
        grey.fill(qRgb(100, 100, 100));
        QTest::newRow("100 on each channel is cut") << grey << QSize(30, 20);
        QImage red(30, 20, QImage::Format_RGB32);
        red.fill(qRgb(101, 0, 0));
        QTest::newRow("101 on one channel is kept") << red << QSize(30, 20);
    }
    // The player's outline and the check's exact one both follow the threshold, pixel for pixel.
    void maskThreshold()
    {
        QFETCH(QImage, mask);
        QFETCH(QSize, window);
        const QRegion expected = byThreshold(mask, window);
        const std::optional<QRegion> player = MaskOutline(mask, window, kMaxOutlineRects);
        QVERIFY(player);
        QVERIFY((*player ^ expected).isEmpty()); // the same pixels, however banded
        QCOMPARE(area(*player), area(expected));
        const std::optional<QRegion> check = FineMaskOutline(mask, window);
        QVERIFY(check);
        QVERIFY((*check ^ expected).isEmpty());
    }

    // Past the rectangles a request carries the player makes the outline coarser and the check
    // gives up on the exact one, and neither before.
    void tooManyRuns()
    {
        QImage stripes(9, 2, QImage::Format_RGB32);
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 2; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        QVERIFY(FineMaskOutline(stripes, stripes.size(), 10)); // 5 runs a row
        QVERIFY(!FineMaskOutline(stripes, stripes.size(), 9));
        QCOMPARE(area(*FineMaskOutline(stripes, QSize(3, 1), 10)), 2); // clipped before counting
        const std::optional<QRegion> coarse = MaskOutline(stripes, stripes.size(), 9);
        QVERIFY(coarse);
        QVERIFY(coarse->rectCount() <= 9);
        QVERIFY((QRegion(0, 0, 9, 2) - *coarse).isEmpty()); // nothing of the window is lost
        QCOMPARE(FineMaskOutline(QImage(), QSize(10, 10)), std::optional<QRegion>(QRegion()));
    }

    void requestLimit_data()
    {
        QTest::addColumn<std::optional<qsizetype>>("serverUnits");
        QTest::addColumn<qsizetype>("rects");
        QTest::newRow("no server asked") << std::optional<qsizetype>() << qsizetype((65535 - 8) / 2);
        QTest::newRow("a server taking big requests") << std::optional<qsizetype>(4194303) << qsizetype((65535 - 8) / 2);
        QTest::newRow("a small server") << std::optional<qsizetype>(4096) << qsizetype((4096 - 8) / 2);
        QTest::newRow("a server taking nothing") << std::optional<qsizetype>(0) << qsizetype(1);
    }
    void requestLimit()
    {
        QFETCH(std::optional<qsizetype>, serverUnits);
        QFETCH(qsizetype, rects);
        QCOMPARE(MaxOutlineRects(serverUnits), rects);
        QCOMPARE(kMaxOutlineRects, MaxOutlineRects(std::nullopt));
    }
};

VORNELLE_GUI_TEST_MAIN(TestWindowOutline)
#include "test_windowoutline.moc"
