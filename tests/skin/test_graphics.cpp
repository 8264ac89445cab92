/*
 * Checks how skin values become Qt objects: style bits to and from QFont flags, packed and system
 * colours to QColor, skin font names to local family names, the choice of font files for a family
 * and style from a disc's listing, font sizes, and whether the mapped families resolve on this
 * machine. Each data function feeds its rows to the slot of the same name through QFETCH.
 */
#include "LowerTestMain.h"

#include "content/FontNames.h"
#include "skin/Graphics.h"

#include <QGuiApplication>
#include <QFontInfo>
#include <QPalette>

// What the skin's numbers become: colours, font families, sizes and style bits.
class TestGraphics : public QObject
{
    Q_OBJECT

private slots:
    // The single-bit rows pin each bit to its flag, and rows 15 and 9 show the bits combining
    // independently.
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
        // Starting from the complement, e.g. 6 for 9, a setter that never cleared a flag would
        // fail.
        SetFontStyleBits(font, uint8_t(~bits & 15));
        SetFontStyleBits(font, uint8_t(bits));
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(font.underline(), underline);
        QCOMPARE(font.strikeOut(), strikeOut);
        // The bits read back must equal those written.
        QCOMPARE(int(FontStyleBits(font)), bits);
    }

    void colours_data()
    {
        QTest::addColumn<int>("tcolor");
        QTest::addColumn<QColor>("color");
        // Red is the low byte: 255 is red, 0xFF0000 blue and 16777215 all three at 255.
        QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
        QTest::newRow("red") << 255 << QColor(255, 0, 0);
        QTest::newRow("blue") << 0xFF0000 << QColor(0, 0, 255);
        // 10 + 20 × 256 + 30 × 65536 shows each channel in its own byte.
        QTest::newRow("mixed") << (10 + 20 * 256 + 30 * 65536) << QColor(10, 20, 30);
        // Negative values are system colours; the expected colour is read from the running
        // application's palette, so these rows hold under any theme.
        QTest::newRow("clWindow") << int(0x80000005) << QGuiApplication::palette().color(QPalette::Base);
        QTest::newRow("clWindowText") << int(0x80000008) << QGuiApplication::palette().color(QPalette::Text);
        QTest::newRow("clBtnFace") << int(0x8000000F) << QGuiApplication::palette().color(QPalette::Button);
        QTest::newRow("clHighlight") << int(0x8000000D) << QGuiApplication::palette().color(QPalette::Highlight);
    }
    void colours()
    {
        QFETCH(int, tcolor);
        QFETCH(QColor, color);
        QCOMPARE(ColorFromTColor(tcolor), color);
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("local");
        QTest::newRow("Arial") << "Arial" << "Liberation Sans";
        // The lookup ignores case.
        QTest::newRow("arial lower") << "arial" << "Liberation Sans";
        QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
        QTest::newRow("Courier New") << "Courier New" << "Liberation Mono";
        QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans";
        QTest::newRow("Tahoma") << "Tahoma" << "DejaVu Sans Condensed";
        QTest::newRow("Verdana") << "Verdana" << "DejaVu Sans";
        // A name with no mapping comes back unchanged.
        QTest::newRow("unknown kept") << "Some Font" << "Some Font";
    }
    void fonts()
    {
        QFETCH(QString, windows);
        QFETCH(QString, local);
        QCOMPARE(FontFamilyFor(windows), local);
    }

    // A disc's font files and the faces a text of a family and style is drawn with: the
    // style's own face, the regular one under either of its names, and every face of the
    // family where the style has none (Qt then picks among them as before).
    void fontFiles_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QStringList>("files");
        // Where a family has no face for the style, every file of the family is expected, in the
        // listing's order.
        const QStringList sans{QStringLiteral("LiberationSans-Bold.ttf"), QStringLiteral("LiberationSans-Regular.ttf")};
        QTest::newRow("regular, named Regular") << "Liberation Sans" << false << false
                                                << QStringList{"LiberationSans-Regular.ttf"};
        // A file name with no style part counts as the regular face, and the family's extra-light
        // file is not taken for it.
        QTest::newRow("regular, no style in the name") << "DejaVu Sans" << false << false << QStringList{"DejaVuSans.ttf"};
        // A Condensed family gets only its own file, and the plain family never picks up Condensed
        // files.
        QTest::newRow("condensed is a family of its own") << "DejaVu Sans Condensed" << false << false
                                                          << QStringList{"DejaVuSansCondensed.ttf"};
        QTest::newRow("bold") << "DejaVu Sans" << true << false << QStringList{"DejaVuSans-Bold.ttf"};
        // An Oblique file serves for italic when the family has no Italic one.
        QTest::newRow("oblique for italic") << "DejaVu Sans" << false << true << QStringList{"DejaVuSans-Oblique.ttf"};
        QTest::newRow("italic") << "Liberation Serif" << false << true << QStringList{"LiberationSerif-Italic.ttf"};
        QTest::newRow("bold italic") << "Liberation Serif" << true << true << QStringList{"LiberationSerif-BoldItalic.ttf"};
        QTest::newRow("no such style: the whole family") << "Liberation Sans" << true << true << sans;
        // A family with no files in the listing gives an empty list.
        QTest::newRow("unknown family") << "Comic Sans MS" << false << false << QStringList{};
    }
    void fontFiles()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QStringList, files);
        const QStringList disc{"DejaVuSans-Bold.ttf",          "DejaVuSans-ExtraLight.ttf",      "DejaVuSans-Oblique.ttf",
                               "DejaVuSans.ttf",               "DejaVuSansCondensed-Bold.ttf",   "DejaVuSansCondensed.ttf",
                               "LiberationSans-Bold.ttf",      "LiberationSans-Regular.ttf",     "LiberationSerif-BoldItalic.ttf",
                               "LiberationSerif-Italic.ttf",   "LiberationSerif-Regular.ttf"};
        QCOMPARE(FontFilesFor(disc, family, bold, italic), files);
    }

    void fontSizes()
    {
        QFont f;
        f.setPointSize(9);
        // A positive size is in points.
        SetFontSize(f, 12);
        QCOMPARE(f.pointSize(), 12);
        // A negative size is a height in pixels; the test expects 20 for 15, that is 15 × 4 / 3.
        SetFontSize(f, -15); // a height in pixels
        QCOMPARE(f.pixelSize(), 20);
        SetFontSize(f, 0); // leaves the font
        QCOMPARE(f.pixelSize(), 20);
        // A size this large is ignored and the font keeps its pixel size of 20.
        SetFontSize(f, 100000);
        QCOMPARE(f.pixelSize(), 20);
    }

    void mappedFontsInstalled()
    {
        // The metric-compatible families must really be there, or text widths drift.
        for (const char *name : {"Arial", "Times New Roman", "Courier New"}) {
            QFont f;
            SetFontName(f, name);
            // QFontInfo reports the family the font actually matched, so this passes only where
            // the mapped family is installed.
            QCOMPARE(QFontInfo(f).family(), FontFamilyFor(QString::fromLatin1(name)));
        }
    }
};

VORNELLE_GUI_TEST_MAIN(TestGraphics)
#include "test_graphics.moc"
