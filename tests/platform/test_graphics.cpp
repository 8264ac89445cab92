/*
 * Checks that SetFontStyleBits and FontStyleBits convert a QFont's four style flags to and from
 * one small number, with 1 for bold, 2 italic, 4 underline and 8 strike-out, as the rows of
 * styleBits_data fix them.
 */
#include "TestMain.h"

#include "platform/Graphics.h"

// A font's style as the skin's style bits, both ways.
class TestGraphics : public QObject
{
    Q_OBJECT

private slots:
    // The four single-bit rows pin each bit to its flag, and rows 15 and 9 show that the bits
    // combine without touching one another.
    void styleBits_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::newRow("plain") << 0 << false << false << false << false;
        QTest::newRow("bold") << 1 << true << false << false << false;
        QTest::newRow("italic") << 2 << false << true << false << false;
        QTest::newRow("underline") << 4 << false << false << true << false;
        QTest::newRow("struck out") << 8 << false << false << false << true;
        QTest::newRow("all") << 15 << true << true << true << true;
        QTest::newRow("bold and struck out") << 9 << true << false << false << true;
    }

    void styleBits()
    {
        QFETCH(int, bits);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(bool, strikeOut);
        // From the opposite style, so that each bit has to be set or cleared.
        QFont font;
        // ~bits & 15 is the complement within four bits, e.g. 9 gives 6, so a setter that only
        // turned flags on and never off would leave italic and underline set and fail the checks
        // below.
        SetFontStyleBits(font, uint8_t(~bits & 15));
        SetFontStyleBits(font, uint8_t(bits));
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(font.underline(), underline);
        QCOMPARE(font.strikeOut(), strikeOut);
        // Reading the bits back must give the same number, so reader and writer agree bit for bit.
        QCOMPARE(int(FontStyleBits(font)), bits);
    }
};

VORNELLE_TEST_MAIN(TestGraphics)
#include "test_graphics.moc"
