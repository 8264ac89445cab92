/*
 * Checks two helpers against a fixed box and hand-built regions: one measures a region's area in
 * pixels, and the other turns the part of the box a region covers into a phrase. Each data row
 * pairs a covered region with the exact phrase expected.
 */
#include "LowerTestMain.h"

#include "author/HiddenParts.h"

// What of a box the window's outline hides, measured and said in words.
class TestHiddenParts : public QObject
{
    Q_OBJECT

private slots:
    void area()
    {
        QCOMPARE(RegionArea(QRegion()), 0);
        // Overlapping parts count once: two 10 × 10 squares give 100 + 100, less their shared 5 ×
        // 5 square, so 175.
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
        // Covering rows 10 to 24 reaches past the middle row 20, yet only the top side is
        // expected, not the left and right sides as well.
        QTest::newRow("top side past the middle") << QRegion(10, 10, 21, 15) << "its top side";
        QTest::newRow("a band across the middle") << QRegion(10, 18, 21, 5) << "the middle of its left and right sides";
        QTest::newRow("top and left sides") << (QRegion(10, 10, 21, 4) + QRegion(10, 10, 4, 21)) << "its top and left sides";
        QTest::newRow("left and right sides") << (QRegion(10, 10, 3, 21) + QRegion(28, 10, 3, 21)) << "its left and right sides";
        QTest::newRow("side and a corner") << (QRegion(10, 10, 4, 21) + QRegion(29, 29, 2, 2))
                                           << "its left side and its bottom-right corner";
        QTest::newRow("middle of a side") << QRegion(27, 17, 4, 6) << "the middle of its right side";
        QTest::newRow("inside") << QRegion(15, 15, 3, 3) << "pixels inside it";
        // A two-pixel ring on every edge is expected as one phrase rather than as four sides
        // listed.
        QTest::newRow("a frame") << (QRegion(10, 10, 21, 21) - QRegion(12, 12, 17, 17)) << "its edges all round";
    }
    void hiddenPart()
    {
        QFETCH(QRegion, hidden);
        QFETCH(QString, name);
        QCOMPARE(HiddenPartName(QRect(10, 10, 21, 21), hidden), name);
    }
};

VORNELLE_GUI_TEST_MAIN(TestHiddenParts)
#include "test_hiddenparts.moc"
