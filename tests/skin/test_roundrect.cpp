/*
 * Checks RoundRectRegion(w, h, corner): a corner below 2 gives the plain rectangle, and a zero or
 * negative side an empty region. Otherwise the region keeps the whole window as its bounding
 * rectangle, cuts the four corner pixels, keeps the middle of each edge, and is mirrored both
 * ways. A larger corner cuts a superset of what a smaller one cuts.
 */
#include "LowerTestMain.h"

#include "skin/RoundRect.h"

// The rounded outline of a window whose skin gives a corner size.
class TestRoundRect : public QObject
{
    Q_OBJECT

private slots:
    void plainOrEmpty_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("corner");
        QTest::addColumn<QRegion>("expected");
        QTest::newRow("no corner") << 40 << 30 << 0 << QRegion(0, 0, 40, 30);
        QTest::newRow("corner 1") << 40 << 30 << 1 << QRegion(0, 0, 40, 30);
        QTest::newRow("negative corner") << 40 << 30 << -1 << QRegion(0, 0, 40, 30);
        // A window one pixel wide has nothing to round, so the whole column stays.
        QTest::newRow("thin window") << 1 << 30 << 20 << QRegion(0, 0, 1, 30);
        QTest::newRow("empty width") << 0 << 30 << 20 << QRegion();
        // Any side of zero or below gives an empty region, whatever the corner.
        QTest::newRow("negative height") << 40 << -5 << 20 << QRegion();
    }

    void plainOrEmpty()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, corner);
        QFETCH(QRegion, expected);
        QCOMPARE(RoundRectRegion(w, h, corner), expected);
    }

    void cornersAreCut_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("corner");
        QTest::newRow("small corners") << 100 << 60 << 10;
        QTest::newRow("odd corners") << 101 << 61 << 21;
        // A corner larger than a side must still leave the middle of each edge in place.
        QTest::newRow("corner wider than the window") << 30 << 200 << 90;
        QTest::newRow("corner as large as both sides") << 50 << 50 << 400;
    }

    void cornersAreCut()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, corner);
        const QRegion r = RoundRectRegion(w, h, corner);
        // The rounding must not shrink the outline: it still reaches every edge of the window.
        QCOMPARE(r.boundingRect(), QRect(0, 0, w, h));
        // The four corner pixels are outside, the middle of each edge inside.
        for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QVERIFY2(!r.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Edge middles stay inside even when the corner is larger than both sides.
        for (const QPoint p : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
            QVERIFY2(r.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Mirrored left to right and top to bottom.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QVERIFY(r.contains(QPoint(x, y)) == r.contains(QPoint(w - 1 - x, y))
                        && r.contains(QPoint(x, y)) == r.contains(QPoint(x, h - 1 - y)));
    }

    void largerCornersCutMore()
    {
        const QRegion small = RoundRectRegion(200, 100, 10);
        const QRegion large = RoundRectRegion(200, 100, 60);
        // Everything the larger corner keeps, the smaller keeps too.
        QVERIFY(large.subtracted(small).isEmpty());
        QVERIFY(!small.subtracted(large).isEmpty());
        // The centre stays inside even with large corners.
        QVERIFY(large.contains(QPoint(100, 50)));
    }
};

VORNELLE_GUI_TEST_MAIN(TestRoundRect)
#include "test_roundrect.moc"
