#include "TestMain.h"

#include "AuthorFixtures.h"
#include "DiscFixture.h"
#include "author/DiscCheck.h"
#include "author/DiscTool.h"

#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kMistakes = QStringLiteral(VORNELLE_FIXTURES "/author/mistakes/");

bool has(const TProblems &problems, const QString &fileEnd, int line, TProblem::Severity kind, const QString &text)
{
    for (const TProblem &p : problems.All()) {
        if (p.File.endsWith(fileEnd) && p.Line == line && p.Kind == kind && p.Text.contains(text))
            return true;
    }
    return false;
}

// Changes a copy of the player disc, one edit a line: "rm FILE"; "picture FILE W H" to write a
// bitmap of that size; "menu|skin N BYTES" to replace line N (from 0) of a content file.
void change(const DiscFixture &disc, const QByteArray &edits)
{
    for (const QByteArray &edit : edits.split('\n')) {
        const QList<QByteArray> words = edit.split(' ');
        if (words[0] == "rm") {
            disc.Remove(QString::fromLatin1(words[1]));
        } else if (words[0] == "picture") {
            QImage picture(words[2].toInt(), words[3].toInt(), QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(disc.Path(QString::fromLatin1(words[1])), "BMP"));
        } else {
            const QString content = words[0] == "menu" ? QStringLiteral("Dane/Menu.vnlm") : QStringLiteral("Dane/Skin.vnls");
            disc.ReplaceLine(content, words[1].toInt(), edit.mid(words[0].size() + words[1].size() + 2));
        }
    }
}

// Line n (from 0) of the player disc's menu as an item of level 1 with a caption and a target.
QByteArray item(int n, const QByteArray &caption, const QByteArray &target = "BRAK")
{
    return "menu " + QByteArray::number(n) + " \x02" "1\x04" + caption + '\x04' + target + "\x04" "BRAK\x04\x04";
}

// Line n of the player disc's skin as a button (left 16, top 244).
QByteArray button(int n, const QByteArray &name, int size, const QByteArray &command, const QByteArray &target = "BRAK")
{
    const QByteArray side = QByteArray::number(size);
    return "skin " + QByteArray::number(n) + " \x02" + name + "\x04" "244\x04" "16\x04" + side + '\x04' + side + "\x04" "0\x04"
           + command + "\x04" "1\x04" "1\x04" + target + '\x04';
}

// The player disc's font line with the three font names given.
QByteArray fonts(const QByteArray &title, const QByteArray &tree, const QByteArray &description)
{
    return "skin 9 \x03" + title + "\x04" "14\x04" "16777215\x04" "1\x04" + tree + "\x04" "9\x04" "3939860\x04" "0\x04"
           + description + "\x04" "9\x04" "2631720\x04" "0\x04" "16445675\x04" "15792378\x04";
}

// The summary line check ends its text with: exactly one line after the problems.
bool endsWithSummary(const QByteArray &err, const TProblems &problems)
{
    const QByteArray rest = err.mid(problems.Text().size());
    return err.startsWith(problems.Text()) && rest.count('\n') == 1 && rest.endsWith('\n')
           && rest.contains(QStringLiteral("; %1 error(s), %2 warning(s)\n").arg(problems.Errors()).arg(problems.Warnings()).toUtf8());
}

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private:
    // The player fixture disc with the mistakes of the fixture's sources and of its pictures.
    DiscFixture m_disc;
    TProblems m_found;

private slots:
    void initTestCase()
    {
        buildInto(m_disc, kMistakes + QStringLiteral("menu.txt"), TContentKind::Menu, QStringLiteral("Dane/Menu.vnlm"));
        buildInto(m_disc, kMistakes + QStringLiteral("skin.txt"), TContentKind::Skin, QStringLiteral("Dane/Skin.vnls"));
        m_disc.Write(QStringLiteral("Zrzuty/obraz.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        m_disc.Write(QStringLiteral("Muzyka/zepsuta.ogg"), readAll(QStringLiteral(VORNELLE_FIXTURES "/music/garbage.ogg")));
        m_disc.Write(QStringLiteral("Dane/Skin/TLO_Alpha.jpg"), m_disc.Read(QStringLiteral("Zrzuty/powitanie.jpg")));
        m_disc.Write(QStringLiteral("Dane/Skin/2_B.bmp"), QByteArray("BM this is no bitmap"));
        m_disc.Remove(QStringLiteral("Dane/Skin/3_C.bmp"));
        // High-resolution partners: one of the wrong size, one without its picture.
        QImage small(5, 5, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/0_A@2x.bmp")), "BMP"));
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/ramka@2x.bmp")), "BMP"));
        m_found = CheckDisc(m_disc.Root());
    }

    void everyMistake_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        const QString menu = QStringLiteral("Dane/Menu.vnlm");
        const QString skin = QStringLiteral("Dane/Skin.vnls");
        QTest::newRow("case-only match") << menu << 5 << false << "exists only as \"Programy/Powitanie/powitaj.sh\"";
        QTest::newRow("level jump") << menu << 8 << false << "level 3 after level 0";
        QTest::newRow("missing target") << menu << 8 << true << "target \"Programy\\nie_ma.sh\" does not exist";
        QTest::newRow("node before others") << menu << 9 << true << "\"Wstecz\" is placed before items read earlier";
        QTest::newRow("leaves the disc") << menu << 10 << true << "leaves the disc";
        QTest::newRow("screenshot refused") << menu << 11 << true << "Unknown picture file extension (.png)";
        QTest::newRow("level not a number") << menu << 12 << true << "'1O' is not a valid integer value";
        QTest::newRow("music does not play") << menu << 14 << true << "music \"Muzyka\\zepsuta.ogg\" does not play";
        QTest::newRow("mask size") << skin << 1 << true << "the mask is 120 × 80 pixels, the background 400 × 300";
        QTest::newRow("box outside") << skin << 4 << true << "the title's box (left 44, top 500, 500 × 34) lies outside";
        QTest::newRow("field not a number") << skin << 5 << true << "button 0 top: '33A' is not a valid integer value";
        QTest::newRow("button outside") << skin << 6 << true << "button 1 \"Zrzut\" (left 700";
        QTest::newRow("picture does not decode") << skin << 7 << true << "hover picture";
        QTest::newRow("click picture missing") << skin << 8 << true << "has no click picture";
        QTest::newRow("partner of the wrong size") << QStringLiteral("Dane/Skin/0_A@2x.bmp") << 0 << false
                                                   << "is 5 × 5 pixels, not ";
        QTest::newRow("partner without its picture") << QStringLiteral("Dane/Skin/ramka@2x.bmp") << 0 << false
                                                     << "/Dane/Skin/ramka.bmp, which is missing: the player never shows it";
        QTest::newRow("UTF-8 text") << skin << 9 << true << "written in UTF-8, not in Windows-1250: the player shows \"Stróna\"";
    }
    void everyMistake()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(bool, error);
        QFETCH(QString, text);
        const auto kind = error ? TProblem::Severity::Error : TProblem::Severity::Warning;
        QVERIFY2(has(m_found, file, line, kind, text), m_found.Text().constData());
    }

    // Every problem names its file, and a line wherever the content has one.
    void problemsHaveLines()
    {
        for (const TProblem &p : m_found.All()) {
            QVERIFY2(!p.File.isEmpty(), qPrintable(p.Text));
            if (p.File.endsWith(QLatin1String(".vnlm")) || p.File.endsWith(QLatin1String(".vnls")))
                QVERIFY2(p.Line > 0, qPrintable(p.Text));
        }
    }

    void commandLine()
    {
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), m_disc.Root()}, out), 1);
        QVERIFY(out.out.isEmpty());
        QVERIFY2(endsWithSummary(out.err, m_found), out.err.constData());
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:12: error: level: '1O' is not a valid integer value"));
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:5: warning: "));

        TToolOutput json;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral("--json"), m_disc.Root()}, json), 1);
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc[QStringLiteral("errors")].toInt(), m_found.Errors());
        QCOMPARE(doc[QStringLiteral("warnings")].toInt(), m_found.Warnings());
        const QJsonArray list = doc[QStringLiteral("problems")].toArray();
        QCOMPARE(list.size(), qsizetype(m_found.All().size()));
        QCOMPARE(doc[QStringLiteral("summary")].toObject()[QStringLiteral("buttons")].toInt(), 9);
        const QJsonObject first = list.first().toObject();
        QVERIFY(first.contains(QStringLiteral("severity")) && first.contains(QStringLiteral("file"))
                && first.contains(QStringLiteral("line")) && first.contains(QStringLiteral("message")));
    }

    void sampleDiscIsClean()
    {
        const TProblems problems = CheckDisc(QStringLiteral(VORNELLE_DEMO));
        QVERIFY2(problems.All().empty(), problems.Text().constData());
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral(VORNELLE_DEMO)}, out), 0);
        QVERIFY2(endsWithSummary(out.err, problems), out.err.constData());
        QVERIFY(out.err.endsWith("; 0 error(s), 0 warning(s)\n"));
    }

    // What stops the player at once, and how it is named.
    void discLevel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("no menu") << "rm Dane/Menu.vnlm" << "Dane/Menu.vnlm" << 0 << "the menu file is missing";
        QTest::newRow("no background") << "rm Dane/Skin/TLO.jpg" << "Dane/Skin.vnls" << 1 << "Brak pliku z grafiką!";
        QTest::newRow("version with a blank") << "menu 0 3.0 " << "Dane/Menu.vnlm" << 1 << "the first line is \"3.0 \"";
        QTest::newRow("first item not at the top") << "menu 3 \x02" "1\x04" "A\x04" "BRAK\x04" "BRAK\x04\x04"
                                                  << "Dane/Menu.vnlm" << 4 << "the first item has level 1, not 0";
        QTest::newRow("no level of that depth") << "menu 4 \x02" "5\x04" "A\x04" "BRAK\x04" "BRAK\x04\x04\n"
                                                   "menu 5 \x02" "4\x04" "B\x04" "BRAK\x04" "BRAK\x04\x04"
                                                << "Dane/Menu.vnlm" << 6 << "Invalid index";
        QTest::newRow("link with slashes") << "skin 8 \x02Strona\x04" "334\x04" "316\x04" "56\x04" "56\x04" "0\x04" "5\x04" "1\x04" "1\x04http://example.org\x04"
                                           << "Dane/Skin.vnls" << 9 << "written with slashes";
        QTest::newRow("brak in lower case") << "menu 4 \x02" "1\x04" "A\x04" "brak\x04" "BRAK\x04\x04"
                                            << "Dane/Menu.vnlm" << 5 << "is not BRAK";
    }
    void discLevel()
    {
        QFETCH(QString, change);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, text);
        DiscFixture disc;
        ::change(disc, change.toLatin1());
        const TProblems found = CheckDisc(disc.Root());
        QVERIFY2(has(found, file, line, TProblem::Severity::Error, text), found.Text().constData());
    }

    // Mistakes the player passes without a word, each at the line that holds it.
    void findings_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        const QString menu = QStringLiteral("Dane/Menu.vnlm");
        const QString skin = QStringLiteral("Dane/Skin.vnls");
        QTest::newRow("command 265") << button(6, "Muzyka", 40, "265") << skin << 7 << true
                                     << "button 2 \"Muzyka\" has the command 265, outside 0 to 255: the player keeps its low 8 bits and reads it as 9";
        QTest::newRow("command -1") << button(6, "Muzyka", 40, "-1") << skin << 7 << true << "has the command -1, outside 0 to 255: the player keeps its low 8 bits and reads it as 255";
        QTest::newRow("command 300") << button(4, "Uruchom", 40, "300") << skin << 5 << true << "reads it as 44";
        QTest::newRow("command in hexadecimal") << button(4, "Uruchom", 40, "$109") << skin << 5 << true
                                                << "the command 265, outside";
        QTest::newRow("UTF-8 caption") << item(4, "\xC5\xBB\xC3\xB3\xC5\x82w") << menu << 5 << false
                                       << "the line looks like UTF-8 in a Windows-1250 file: the player shows \"Żółw\" as \"Ĺ»ĂłĹ‚w\"";
        QTest::newRow("UTF-8 description") << QByteArray("menu 4 \x02" "1\x04" "Powitanie\x04" "BRAK\x04" "BRAK\x04"
                                                         "Zażółć gęślą jaźń\x05\x04")
                                           << menu << 5 << false << "shows \"Zażółć\" as \"ZaĹĽĂłĹ‚Ä‡\"";
        QTest::newRow("exe target") << item(4, "Instalator", "Programy\\setup.EXE") << menu << 5 << false
                                    << "target \"Programy\\setup.EXE\" is a Windows program (.EXE): it does not run on Linux desktops";
        QTest::newRow("bat target") << item(4, "Skrypt", "Programy/start.bat") << menu << 5 << false << "is a Windows program (.bat)";
        QTest::newRow("msi target") << item(6, "Pakiet", "pakiet.msi") << menu << 7 << false << "is a Windows program (.msi)";
        QTest::newRow("scr target") << item(6, "Wygaszacz", "Galeria\\wygaszacz.Scr") << menu << 7 << false
                                    << "is a Windows program (.Scr)";
        QTest::newRow("button's cmd target") << button(8, "Strona", 40, "5", "Programy\\instaluj.cmd") << skin << 9 << false
                                             << "button 4 \"Strona\"'s target \"Programy\\instaluj.cmd\" is a Windows program (.cmd)";
        QTest::newRow("button's com target") << button(8, "Strona", 40, "5", "dos.com") << skin << 9 << false
                                             << "is a Windows program (.com)";
        QTest::newRow("smaller pictures") << button(4, "Uruchom", 48, "1") << skin << 5 << false
                                          << "button 0 \"Uruchom\"'s normal picture is 40 × 40 pixels, the button 48 × 48: it is "
                                             "drawn at its own size from the button's top-left corner";
        QTest::newRow("larger pictures") << button(4, "Uruchom", 32, "1") << skin << 5 << false
                                         << "picture is 40 × 40 pixels, the button 32 × 32: it is drawn at its own size from "
                                            "the button's top-left corner, cut off at the button's edge";
        QTest::newRow("pictures wider than tall") << button(7, "Zamknij", 40, "6") + "\npicture Dane/Skin/3_A.bmp 40 30\n"
                                                     "picture Dane/Skin/3_B.bmp 40 30\npicture Dane/Skin/3_C.bmp 40 30"
                                                  << skin << 8 << false << "normal picture is 40 × 30 pixels, the button 40 × 40";
        QTest::newRow("unknown title font") << fonts("Comic Sans MS", "Tahoma", "Arial") << skin << 10 << false
                                            << "the title font \"Comic Sans MS\" maps to no font a packed disc brings: the player "
                                               "draws that text with a fallback face";
        QTest::newRow("unknown tree font") << fonts("Verdana", "Wingdings", "Arial") << skin << 10 << false
                                           << "the tree font \"Wingdings\" maps to no font";
        QTest::newRow("unknown description font") << fonts("Verdana", "Tahoma", "Arial Rounded MT") << skin << 10 << false
                                                  << "the description font \"Arial Rounded MT\" maps to no font";
    }
    void findings()
    {
        QFETCH(QByteArray, change);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(bool, error);
        QFETCH(QString, text);
        DiscFixture disc;
        ::change(disc, change);
        const TProblems found = CheckDisc(disc.Root(), {false});
        const auto kind = error ? TProblem::Severity::Error : TProblem::Severity::Warning;
        QVERIFY2(has(found, file, line, kind, text), found.Text().constData());
    }

    // What is right gives none of those findings.
    void noFinding_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("command 9") << button(6, "Muzyka", 40, "9") << "command";
        QTest::newRow("command 0") << button(6, "Muzyka", 40, "0") << "command";
        QTest::newRow("command 255 is in range") << button(6, "Muzyka", 40, "255") << "outside 0 to 255";
        QTest::newRow("Windows-1250 caption") << item(4, "\xAF\xF3\xB3w") << "UTF-8";
        QTest::newRow("Windows-1250 pangram") << item(4, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1") << "UTF-8";
        QTest::newRow("capitals that pair as UTF-8") << item(4, "D\xD3\xA3") << "UTF-8";
        QTest::newRow("a lone high byte") << item(4, "Kr\xF3l") << "UTF-8";
        QTest::newRow("script target") << item(4, "Powitanie", "Programy\\Powitanie\\powitaj.sh") << "Windows program";
        QTest::newRow("exe in the middle of a name") << item(4, "Opis", "Dokumenty\\setup.exe.txt") << "Windows program";
        QTest::newRow("a name ending in com") << item(4, "Komiks", "Galeria\\telecom") << "Windows program";
        QTest::newRow("button's target unused") << button(6, "Muzyka", 40, "9", "setup.exe") << "Windows program";
        QTest::newRow("pictures of the button's size") << button(4, "Uruchom", 48, "1") + "\npicture Dane/Skin/0_A.bmp 48 48\n"
                                                          "picture Dane/Skin/0_B.bmp 48 48\npicture Dane/Skin/0_C.bmp 48 48"
                                                       << "pixels, the button";
        QTest::newRow("known fonts in any case") << fonts("VERDANA", "tahoma", "Times New Roman") << "font";
        QTest::newRow("mapped families") << fonts("Liberation Sans", "DejaVu Sans Condensed", "liberation mono") << "font";
    }
    void noFinding()
    {
        QFETCH(QByteArray, change);
        QFETCH(QString, text);
        DiscFixture disc;
        ::change(disc, change);
        const TProblems found = CheckDisc(disc.Root(), {false});
        for (const TProblem &p : found.All())
            QVERIFY2(!p.Text.contains(text), found.Text().constData());
    }

    // What check counts, on the player disc: six items in two levels, five buttons, three
    // tracks, the background, the mask, fifteen button pictures and one screenshot.
    void summary()
    {
        DiscFixture disc;
        TDiscSummary summary;
        const TProblems found = CheckDisc(disc.Root(), {false}, summary);
        QVERIFY2(found.All().empty(), found.Text().constData());
        QCOMPARE(summary.Items, 6);
        QCOMPARE(summary.Levels, 2);
        QCOMPARE(summary.Buttons, 5);
        QCOMPARE(summary.Tracks, 3);
        QCOMPARE(summary.Pictures, 18);
        qint64 bytes = 0;
        QDirIterator it(QStringLiteral(VORNELLE_FIXTURES "/discs/player/disc"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        QCOMPARE(summary.Bytes, bytes);

        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral("--no-music"), disc.Root()}, out), 0);
        QCOMPARE(out.err, (QDir::cleanPath(disc.Root()) + QStringLiteral(": 6 item(s) in 2 level(s), 5 button(s), 3 track(s), "
                                                                         "18 picture(s), %1 bytes on disc; 0 error(s), 0 warning(s)\n")
                                                                .arg(bytes)).toUtf8());
        QVERIFY(out.out.isEmpty());
    }
};

VORNELLE_TEST_MAIN(TestCheck)
#include "test_check.moc"
