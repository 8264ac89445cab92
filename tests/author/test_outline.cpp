#include "LowerTestMain.h"

#include "author/SkinOutline.h"
#include "skin/BitToFrm.h"
#include "skin/RoundRect.h"

#include <QRandomGenerator>

// The checker makes the window's outline itself (the tool links no user interface); here it
// stands beside the player's own outline, which it must match pixel for pixel.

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

} // namespace

class TestOutline : public QObject
{
    Q_OBJECT

private slots:
    void roundedAsThePlayer_data()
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
        QTest::newRow("one pixel") << QSize(1, 1) << 5 << false;
        QTest::newRow("tall") << QSize(20, 900) << 64 << true;
    }
    void roundedAsThePlayer()
    {
        QFETCH(QSize, window);
        QFETCH(int, corner);
        QFETCH(bool, cuts);
        // The player: one pixel larger than the window to the right and bottom, cut by the window.
        const QRegion player = RoundRectRegion(window.width() + 1, window.height() + 1, corner) & QRect(QPoint(0, 0), window);
        const QRegion ours = RoundedOutline(window, corner);
        QCOMPARE(ours, player);
        QCOMPARE(RegionArea(ours) < qint64(window.width()) * window.height(), cuts);
    }

    void maskAsThePlayer_data()
    {
        QTest::addColumn<QImage>("mask");
        QTest::addColumn<QSize>("window");
        QTest::newRow("RGB32 noise") << noise(97, 61, 1, QImage::Format_RGB32) << QSize(97, 61);
        QTest::newRow("ARGB32, alpha ignored") << noise(70, 40, 2, QImage::Format_ARGB32) << QSize(70, 40);
        QTest::newRow("premultiplied") << noise(70, 40, 3, QImage::Format_ARGB32_Premultiplied) << QSize(70, 40);
        QTest::newRow("grey") << noise(64, 64, 4, QImage::Format_Grayscale8) << QSize(64, 64);
        QTest::newRow("indexed") << noise(33, 17, 5, QImage::Format_Indexed8) << QSize(33, 17);
        QTest::newRow("mask larger than the window") << noise(120, 90, 6, QImage::Format_RGB32) << QSize(80, 50);
        QTest::newRow("mask smaller than the window") << noise(40, 30, 7, QImage::Format_RGB32) << QSize(80, 50);
        QImage black(30, 20, QImage::Format_RGB32);
        black.fill(qRgb(100, 100, 100));
        QTest::newRow("100 on each channel is cut") << black << QSize(30, 20);
    }
    void maskAsThePlayer()
    {
        QFETCH(QImage, mask);
        QFETCH(QSize, window);
        // The player's call: black with a tolerance of 100 a channel, clipped to the window.
        const std::optional<QRegion> player = BitmapToRegion(&mask, 0, 0x646464, {window, 1 << 30});
        QVERIFY(player);
        const std::optional<QRegion> ours = MaskOutline(mask, window, 1 << 30);
        QVERIFY(ours);
        QCOMPARE(*ours, *player);
    }

    // Past the runs the player sends the check gives up on the fine outline, and not before.
    void tooManyRuns()
    {
        QImage stripes(9, 2, QImage::Format_RGB32);
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 2; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        QVERIFY(MaskOutline(stripes, stripes.size(), 10));  // 5 runs a row
        QVERIFY(!MaskOutline(stripes, stripes.size(), 9));
        QCOMPARE(RegionArea(*MaskOutline(stripes, QSize(3, 1), 10)), 2); // clipped before counting
    }

    void area()
    {
        QCOMPARE(RegionArea(QRegion()), 0);
        QCOMPARE(RegionArea(QRegion(0, 0, 10, 10) + QRegion(5, 5, 10, 10)), 175);
    }

    void hiddenPart_data()
    {
        // The box is left 10, top 10, 21 × 21: its middles are at 20.
        QTest::addColumn<QRegion>("hidden");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing") << QRegion() << "";
        QTest::newRow("top-left corner") << QRegion(10, 10, 4, 3) << "its top-left corner";
        QTest::newRow("bottom-right corner") << QRegion(28, 27, 3, 4) << "its bottom-right corner";
        QTest::newRow("two corners") << (QRegion(10, 10, 3, 3) + QRegion(28, 10, 3, 3)) << "its top-left and top-right corners";
        QTest::newRow("left side") << QRegion(10, 10, 5, 21) << "its left side";
        QTest::newRow("top side past the middle") << QRegion(10, 10, 21, 15) << "its top side";
        QTest::newRow("a band across the middle") << QRegion(10, 18, 21, 5) << "the middle of its left and right sides";
        QTest::newRow("top and left sides") << (QRegion(10, 10, 21, 4) + QRegion(10, 10, 4, 21)) << "its top and left sides";
        QTest::newRow("left and right sides") << (QRegion(10, 10, 3, 21) + QRegion(28, 10, 3, 21)) << "its left and right sides";
        QTest::newRow("side and a corner") << (QRegion(10, 10, 4, 21) + QRegion(29, 29, 2, 2))
                                           << "its left side and its bottom-right corner";
        QTest::newRow("middle of a side") << QRegion(27, 17, 4, 6) << "the middle of its right side";
        QTest::newRow("inside") << QRegion(15, 15, 3, 3) << "pixels inside it";
        QTest::newRow("a frame") << (QRegion(10, 10, 21, 21) - QRegion(12, 12, 17, 17)) << "its edges all round";
    }
    void hiddenPart()
    {
        QFETCH(QRegion, hidden);
        QFETCH(QString, name);
        QCOMPARE(HiddenPartName(QRect(10, 10, 21, 21), hidden), name);
    }
};

VORNELLE_GUI_TEST_MAIN(TestOutline)
#include "test_outline.moc"
