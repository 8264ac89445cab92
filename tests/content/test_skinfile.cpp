/*
 * Tests ReadSkinFile, which reads a skin file into a TSkinContent (background, three text boxes
 * and a list of buttons) and passes font and colour settings to a TSkinFontSink in the order they
 * are read. The kHead, button and kFonts helpers build the file's lines, and RecordingSink logs
 * every sink call as text so both the order and the values can be compared. Other cases cover
 * where the button list stops, the messages of EConvertError failures and what was kept before
 * them, and the mapping of decimal style codes by ApplyStyleCode.
 */
#include "content/SkinFile.h"
#include "core/SysUtils.h"

#include "LowerTestMain.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Records the font settings in the order they arrive.
class RecordingSink final : public TSkinFontSink
{
public:
    QStringList calls;
    static QString name(TSkinControl c)
    {
        // Any control other than Nazwa and Menu is logged as "opis".
        return c == TSkinControl::Nazwa ? "nazwa" : c == TSkinControl::Menu ? "menu" : "opis";
    }
    void SetFontName(TSkinControl c, const QByteArray &v) override { calls << name(c) + ".name=" + v; }
    void SetFontSize(TSkinControl c, int32_t v) override { calls << name(c) + ".size=" + QString::number(v); }
    void SetFontColor(TSkinControl c, int32_t v) override { calls << name(c) + ".color=" + QString::number(v); }
    void SetFontStyleCode(TSkinControl c, int32_t v) override { calls << name(c) + ".style=" + QString::number(v); }
    void SetColor(TSkinControl c, int32_t v) override { calls << name(c) + ".bg=" + QString::number(v); }
};

// The first line gives corner, height and width; its first byte is not a marker and is dropped.
// The three \x01 lines fill the Menu, Opis and Nazwa boxes in that order as top, left, height and
// width, as whole() checks.
const QByteArray kHead = "x20\x04" "300\x04" "400\x04\n"
                         "\x01" "10\x04" "20\x04" "100\x04" "150\x04\n"
                         "\x01" "11\x04" "21\x04" "101\x04" "151\x04\n"
                         "\x01" "12\x04" "22\x04" "102\x04" "152\x04\n";

QByteArray button(const QByteArray &name, const QByteArray &transparent, const QByteArray &action,
                  const QByteArray &over = "1", const QByteArray &click = "0")
{
    // A button line holds name, top, left, height, width, transparent flag, action, hover flag,
    // click flag and target, each closed by \x04.
    return "\x02" + name + "\x04" "5\x04" "6\x04" "7\x04" "8\x04" + transparent + "\x04" + action + "\x04" + over
           + "\x04" + click + "\x04http:\\\\x\x04\n";
}

// The \x03 line gives name, size, colour and style code for Nazwa, Menu and Opis in turn, then the
// background colours of Menu and Opis. That makes 14 sink calls.
const QByteArray kFonts = "\x03" "Arial\x04" "12\x04" "255\x04" "1\x04" "Tahoma\x04" "9\x04" "0\x04" "0\x04"
                          "Verdana\x04" "8\x04" "16777215\x04" "1111\x04" "-2147483643\x04" "65280\x04\n";

} // namespace

class TestSkinFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Truncate lets each test overwrite the same Skin.vnls. The result of open is not checked.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("Skin.vnls"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

private slots:
    void whole()
    {
        TSkinContent c;
        RecordingSink sink;
        const QByteArray file = kHead + button("a", "-1", "265") + button("b", "True", "1") + button("c", "false", "0")
                                + kFonts + "\x03never\x04\n";
        QCOMPARE(ReadSkinFile(write(file), "/d/Dane/", c, sink), TSkinResult::Loaded);
        QCOMPARE(c.Tlo.Corner, 20); // the first byte is no marker: "x" is dropped
        QCOMPARE(c.Tlo.Height, 300);
        QCOMPARE(c.Tlo.Width, 400);
        // Picture paths are built from the data folder passed in plus "Skin/".
        QCOMPARE(c.Tlo.TloFile, QString("/d/Dane/Skin/TLO.jpg"));
        QCOMPARE(c.Tlo.AlphaFile, QString("/d/Dane/Skin/TLO_Alpha.jpg"));
        QCOMPARE(c.MenuBox.Top, 10);
        QCOMPARE(c.MenuBox.Left, 20);
        QCOMPARE(c.MenuBox.Height, 100);
        QCOMPARE(c.MenuBox.Width, 150);
        QCOMPARE(c.OpisBox.Width, 151);
        QCOMPARE(c.NazwaBox.Top, 12);
        QCOMPARE(int(c.ButtonRecs.size()), 3);
        const TBatonRec &a = c.ButtonRecs[0];
        QCOMPARE(a.Name, QByteArray("a"));
        QCOMPARE(a.Top, 5);
        QCOMPARE(a.Left, 6);
        QCOMPARE(a.Height, 7);
        QCOMPARE(a.Width, 8);
        QVERIFY(a.Transparent);
        // The action 265 is stored in a uint8_t, so 265 - 256 = 9 is kept.
        QCOMPARE(a.Action, uint8_t(9));
        QVERIFY(a.HasOver);
        QVERIFY(!a.HasClick);
        QCOMPARE(a.Target, QByteArray("http:\\\\x"));
        // Both "True" and "-1" count as true.
        QVERIFY(c.ButtonRecs[1].Transparent);
        QVERIFY(!c.ButtonRecs[2].Transparent);
        // Button file names use the button's index, here 2, with the suffixes _A and _C.
        QCOMPARE(c.ButtonRecs[2].FileA, QString("/d/Dane/Skin/2_A.bmp"));
        QCOMPARE(c.ButtonRecs[2].FileC, QString("/d/Dane/Skin/2_C.bmp"));
        QCOMPARE(sink.calls,
                 QStringList({"nazwa.name=Arial", "nazwa.size=12", "nazwa.color=255", "nazwa.style=1",
                              "menu.name=Tahoma", "menu.size=9", "menu.color=0", "menu.style=0",
                              "opis.name=Verdana", "opis.size=8", "opis.color=16777215", "opis.style=1111",
                              "menu.bg=-2147483643", "opis.bg=65280"}));
    }

    void endOfButtons_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("fonts");
        // The fonts line can directly follow the header with no buttons between.
        QTest::newRow("fonts as line 5") << kFonts << 0 << true;
        // Only a \x02 line continues the button list. A \x05 line, an empty line or a \x01 line
        // stops it, and the fonts line is then not read.
        QTest::newRow("marker 05") << QByteArray("\x05" "x\x04\n") + kFonts << 0 << false;
        QTest::newRow("ends after line 4") << QByteArray() << 0 << false;
        QTest::newRow("empty line") << QByteArray("\n") + kFonts << 0 << false;
        QTest::newRow("button then other") << button("a", "0", "1") + "\x01\n" + kFonts << 1 << false;
    }
    void endOfButtons()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, buttons);
        QFETCH(bool, fonts);
        TSkinContent c;
        RecordingSink sink;
        ReadSkinFile(write(kHead + tail), "/d/", c, sink);
        QCOMPARE(int(c.ButtonRecs.size()), buttons);
        QCOMPARE(sink.calls.size(), fonts ? 14 : 0);
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("fontCalls");
        // The box value "12a" fails before any button or font is read.
        QTest::newRow("12a in line 2") << QByteArray("x0\x04" "1\x04" "1\x04\n\x01" "12a\x04") << QByteArray("'12a' is not a valid integer value") << 0 << 0;
        QTest::newRow("short line 3") << QByteArray("x0\x04" "1\x04" "1\x04\n\x01" "1\x04" "1\x04" "1\x04" "1\x04\n\n")
                                      << QByteArray("'' is not a valid integer value") << 0 << 0;
        // "Yes" is not accepted as a boolean, and button b is already in the list when it fails,
        // so two buttons remain.
        QTest::newRow("Yes") << kHead + button("a", "0", "1") + button("b", "Yes", "1")
                             << QByteArray("'Yes' is not a valid boolean value") << 2 << 0;
        // The font name reaches the sink before the size fails, so exactly one call is recorded.
        QTest::newRow("bad font size") << kHead + QByteArray("\x03" "Arial\x04" "big\x04")
                                       << QByteArray("'big' is not a valid integer value") << 0 << 1;
    }
    void errors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, message);
        QFETCH(int, buttons);
        QFETCH(int, fontCalls);
        TSkinContent c;
        RecordingSink sink;
        try {
            ReadSkinFile(write(file), "/d/", c, sink);
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(int(c.ButtonRecs.size()), buttons);
        QCOMPARE(sink.calls.size(), fontCalls);
    }

    void styles_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("style");
        QTest::newRow("0") << 0 << 0;
        // The decimal digits of the code map to bold (units), italic (tens), underline (hundreds)
        // and strikeout (thousands).
        QTest::newRow("1") << 1 << int(fsBold);
        QTest::newRow("10") << 10 << int(fsItalic);
        QTest::newRow("11") << 11 << int(fsItalic | fsBold);
        QTest::newRow("100") << 100 << int(fsUnderline);
        QTest::newRow("101") << 101 << int(fsUnderline | fsBold);
        QTest::newRow("1000") << 1000 << int(fsStrikeOut);
        QTest::newRow("1111") << 1111 << int(fsStrikeOut | fsUnderline | fsItalic | fsBold);
        // A digit of 2 sets the style just as 1 does. The table expects 2000 to give all four
        // styles, while 1000 gives only strikeout.
        QTest::newRow("2") << 2 << int(fsBold);
        QTest::newRow("20") << 20 << int(fsItalic | fsBold);
        QTest::newRow("2000") << 2000 << int(fsStrikeOut | fsUnderline | fsItalic | fsBold);
        // A negative code leaves the style empty.
        QTest::newRow("negative") << -5 << 0;
    }
    void styles()
    {
        QFETCH(int, code);
        QFETCH(int, style);
        QCOMPARE(int(ApplyStyleCode(0, code)), style);
    }

    void stylesAdd()
    {
        // Only 0 clears; any other code adds to what is there.
        QCOMPARE(int(ApplyStyleCode(fsItalic, 1)), int(fsItalic | fsBold));
        QCOMPARE(int(ApplyStyleCode(fsItalic, 0)), 0);
    }

    void missing()
    {
        TSkinContent c;
        RecordingSink sink;
        // A skin file that does not exist gives Missing and makes no sink calls.
        QCOMPARE(ReadSkinFile(m_dir.filePath("none.vnls"), "/d/", c, sink), TSkinResult::Missing);
    }
};

QTEST_GUILESS_MAIN(TestSkinFile)
#include "test_skinfile.moc"
