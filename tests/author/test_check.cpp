/*
 * Tests the disc checker: CheckDisc run over a disc folder, and the check command of RunDiscTool,
 * which prints the same problems on stderr or as JSON on stdout. One shared player disc is seeded
 * with broken sources, files and pictures in initTestCase and checked once, and several tests read
 * that one problem list. The data-driven tests each take a fresh DiscFixture, apply a row's edits
 * through change(), check it, and look for one problem with has() by file ending, line, severity
 * and text pieces. The item, button, buttonAt, corner, box and fonts helpers write whole content
 * lines in the edit language change() reads, so a line given as n in an edit is reported as line n
 * + 1.
 */
#include "LowerTestMain.h"

#include "AuthorFixtures.h"
#include "DiscFixture.h"
#include "author/DiscCheck.h"
#include "author/DiscTool.h"

#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Ends in a slash, so file names such as "menu.txt" are appended directly.
const QString kMistakes = QStringLiteral(VORNELLE_FIXTURES "/author/mistakes/");

// A problem at that line whose text holds text; "…" in text stands for anything between its
// pieces (a count the test does not pin).
bool has(const TProblems &problems, const QString &fileEnd, int line, TProblem::Severity kind, const QString &text)
{
    // "a…b" splits into ["a", "b"]; a text without "…" stays one piece, and the test becomes a
    // plain substring search.
    const QStringList pieces = text.split(QStringLiteral("…"));
    // Each piece is searched from the end of the previous match, so pieces must appear in order
    // and cannot overlap: for ["ab", "c"] in "xabyc", "ab" is found at 1, from becomes 3, and "c"
    // is found at 4.
    auto holds = [&](const QString &found) {
        qsizetype from = 0;
        for (const QString &piece : pieces) {
            from = found.indexOf(piece, from);
            if (from < 0)
                return false;
            from += piece.size();
        }
        return true;
    };
    // The file is matched by its ending, so rows give disc-relative paths whatever temporary root
    // the disc sits in. The line must match exactly; the partner and missing-menu rows expect 0
    // for problems that concern a whole file.
    for (const TProblem &p : problems.All()) {
        if (p.File.endsWith(fileEnd) && p.Line == line && p.Kind == kind && holds(p.Text))
            return true;
    }
    return false;
}

// Changes a copy of the player disc, one edit a line: "rm FILE"; "picture FILE W H" to write a
// bitmap of that size; "mask COLOUR [COLOUR X Y W H]..." to paint the mask (the window's
// 400 × 300) in one colour (or "checkerboard", black and white pixels) and rectangles over it; "menu|skin N BYTES" to replace line N (from 0)
// of a content file.
void change(const DiscFixture &disc, const QByteArray &edits)
{
    // Edits are separated by newlines and their words by single spaces; the first word picks the
    // kind of edit.
    for (const QByteArray &edit : edits.split('\n')) {
        const QList<QByteArray> words = edit.split(' ');
        if (words[0] == "rm") {
            disc.Remove(QString::fromLatin1(words[1]));
        } else if (words[0] == "mask") {
            // Every mask row uses the window's full 400 × 300, so rows differ only in colours;
            // Format_RGB32 carries no alpha.
            QImage mask(400, 300, QImage::Format_RGB32);
            // (x + y) % 2 alternates on every step in both directions, so each row holds 200
            // separate white pixels and the picture holds 60000, the finest pattern possible.
            if (words[1] == "checkerboard") {
                for (int y = 0; y < mask.height(); ++y)
                    for (int x = 0; x < mask.width(); ++x)
                        mask.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            } else {
                // The colour word goes through QColor's name parsing, which takes both "white" and
                // "#656565".
                mask.fill(QColor(QString::fromLatin1(words[1])));
            }
            QPainter painter(&mask);
            // Rectangles come in groups of five words after the base colour (colour, x, y, width,
            // height), and k + 4 < size drops an incomplete trailing group. "mask white black 0 0
            // 32 300" paints columns 0 to 31 of every row black over white.
            for (qsizetype k = 2; k + 4 < words.size(); k += 5)
                painter.fillRect(words[k + 1].toInt(), words[k + 2].toInt(), words[k + 3].toInt(), words[k + 4].toInt(),
                                 QColor(QString::fromLatin1(words[k])));
            // The painter is ended before the image is saved, so the saved picture holds every
            // rectangle.
            painter.end();
            // Quality 100 keeps the JPEG's loss at its smallest, so painted edges stay close to
            // their colours; the mask is always written as TLO_Alpha.jpg.
            QVERIFY(mask.save(disc.Path(QStringLiteral("Dane/Skin/TLO_Alpha.jpg")), "JPEG", 100));
        } else if (words[0] == "picture") {
            // Writes a solid blue BMP of the given width and height at the named path; rows use it
            // to give button pictures other sizes.
            QImage picture(words[2].toInt(), words[3].toInt(), QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(disc.Path(QString::fromLatin1(words[1])), "BMP"));
        } else {
            // Any first word other than rm, mask or picture is treated as a line edit: "menu"
            // picks the menu file, and every other word picks the skin file.
            const QString content = words[0] == "menu" ? QStringLiteral("Dane/Menu.vnlm") : QStringLiteral("Dane/Skin.vnls");
            // The new line is everything after the word, the number and their two spaces: in "menu
            // 4 X", mid(4 + 1 + 2) gives "X", and spaces inside the line survive because the line
            // is cut from the whole edit, not from the split words.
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
    // The size is written twice, so the button is square. The fields run name, top 244, left 16,
    // the two sizes, 0, the command, 1, 1 and then the target, in the same order buttonAt uses.
    const QByteArray side = QByteArray::number(size);
    return "skin " + QByteArray::number(n) + " \x02" + name + "\x04" "244\x04" "16\x04" + side + '\x04' + side + "\x04" "0\x04"
           + command + "\x04" "1\x04" "1\x04" + target + '\x04';
}

// Line n of the player disc's skin as a button of the given place and size.
QByteArray buttonAt(int n, const QByteArray &name, int top, int left, int size, const QByteArray &command)
{
    // The same field order as button(), with the top and left given and the target always BRAK.
    const QByteArray side = QByteArray::number(size);
    return "skin " + QByteArray::number(n) + " \x02" + name + '\x04' + QByteArray::number(top) + '\x04' + QByteArray::number(left)
           + '\x04' + side + '\x04' + side + "\x04" "0\x04" + command + "\x04" "1\x04" "1\x04" "BRAK\x04";
}

// The player disc's window line (400 × 300) with another corner.
QByteArray corner(int corner)
{
    // Only the first field, the corner, changes; the window keeps its 300 and 400.
    return "skin 0 \x01" + QByteArray::number(corner) + "\x04" "300\x04" "400\x04";
}

// Line n (1 tree, 2 description, 3 title) of the player disc's skin as a box.
QByteArray box(int n, int top, int left, int height, int width)
{
    // The fields are written as top, left, height, width, while problems print them as left, top,
    // width × height: box(3, 40, 16, 28, 300) is reported as "left 16, top 40, 300 × 28".
    return "skin " + QByteArray::number(n) + " \x01" + QByteArray::number(top) + '\x04' + QByteArray::number(left) + '\x04'
           + QByteArray::number(height) + '\x04' + QByteArray::number(width) + '\x04';
}

// A copy of a disc folder in a temporary folder.
void copyDisc(const QString &from, const QString &to)
{
    // Walks every file and folder below from, at any depth.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The destination keeps the path below from, so from + "/Dane/Menu.vnlm" is copied to to +
        // "/Dane/Menu.vnlm".
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir())
            QVERIFY(QDir().mkpath(dst));
        else
            QVERIFY(QFile::copy(src, dst));
    }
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
    // rest is what follows the problems' own text. It must be exactly one line ending in a newline
    // and must carry both counts, so a clean disc prints nothing but that line.
    const QByteArray rest = err.mid(problems.Text().size());
    return err.startsWith(problems.Text()) && rest.count('\n') == 1 && rest.endsWith('\n')
           && rest.contains(QStringLiteral("; %1 error(s), %2 warning(s)\n").arg(problems.Errors()).arg(problems.Warnings()).toUtf8());
}

} // namespace

// Each data-driven test pairs a _data slot of rows with a slot that fetches them. everyMistake
// reads the shared m_disc; discLevel, findings, placement and noFinding each change their own
// fresh DiscFixture.
class TestCheck : public QObject
{
    Q_OBJECT

private:
    // The player fixture disc with the mistakes of the fixture's sources and of its pictures.
    DiscFixture m_disc;
    // The problems of m_disc, found once in initTestCase and read by everyMistake,
    // problemsHaveLines and commandLine.
    TProblems m_found;

private slots:
    void initTestCase()
    {
        // The fixture's menu and skin are replaced with the ones built from the mistakes sources,
        // whose line numbers the everyMistake rows name.
        buildInto(m_disc, kMistakes + QStringLiteral("menu.txt"), TContentKind::Menu, QStringLiteral("Dane/Menu.vnlm"));
        buildInto(m_disc, kMistakes + QStringLiteral("skin.txt"), TContentKind::Skin, QStringLiteral("Dane/Skin.vnls"));
        m_disc.Write(QStringLiteral("Zrzuty/obraz.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        m_disc.Write(QStringLiteral("Muzyka/zepsuta.ogg"), readAll(QStringLiteral(VORNELLE_FIXTURES "/music/garbage.ogg")));
        // The mask is replaced with a screenshot of another size, which gives the "mask size" row
        // its 120 × 80 against the background's 400 × 300.
        m_disc.Write(QStringLiteral("Dane/Skin/TLO_Alpha.jpg"), m_disc.Read(QStringLiteral("Zrzuty/powitanie.jpg")));
        m_disc.Write(QStringLiteral("Dane/Skin/2_B.bmp"), QByteArray("BM this is no bitmap"));
        m_disc.Remove(QStringLiteral("Dane/Skin/3_C.bmp"));
        // High-resolution partners: one of the wrong size, one without its picture.
        QImage small(5, 5, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/0_A@2x.bmp")), "BMP"));
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/ramka@2x.bmp")), "BMP"));
        // The disc is checked only after every change above; later tests read the result without
        // checking again.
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
        // A target that matches an existing file only when letter case is ignored is a warning,
        // not an error.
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
    // Passes when any one problem matches; other problems at the same line do not disturb the row.
    void everyMistake()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(bool, error);
        QFETCH(QString, text);
        // The row's bool picks the severity, so a warning with the right text still fails an error
        // row.
        const auto kind = error ? TProblem::Severity::Error : TProblem::Severity::Warning;
        QVERIFY2(has(m_found, file, line, kind, text), m_found.Text().constData());
    }

    // Every problem names its file, and a line wherever the content has one.
    void problemsHaveLines()
    {
        // Every problem must name a file.
        for (const TProblem &p : m_found.All()) {
            QVERIFY2(!p.File.isEmpty(), qPrintable(p.Text));
            if (p.File.endsWith(QLatin1String(".vnlm")) || p.File.endsWith(QLatin1String(".vnls")))
                QVERIFY2(p.Line > 0, qPrintable(p.Text));
        }
    }

    void commandLine()
    {
        TToolOutput out;
        // Exit code 1 because the seeded disc has errors, and plain output goes only to stderr.
        QCOMPARE(RunDiscTool({QStringLiteral("check"), m_disc.Root()}, out), 1);
        QVERIFY(out.out.isEmpty());
        QVERIFY2(endsWithSummary(out.err, m_found), out.err.constData());
        // Each problem line reads path:line: severity: text, with the same path, line and text as
        // in CheckDisc's list.
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:12: error: level: '1O' is not a valid integer value"));
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:5: warning: "));

        TToolOutput json;
        // With --json the report goes to stdout, and the exit code is still 1.
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral("--json"), m_disc.Root()}, json), 1);
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The JSON counts and the number of entries must equal those of the CheckDisc result for
        // the same disc.
        QCOMPARE(doc[QStringLiteral("errors")].toInt(), m_found.Errors());
        QCOMPARE(doc[QStringLiteral("warnings")].toInt(), m_found.Warnings());
        const QJsonArray list = doc[QStringLiteral("problems")].toArray();
        QCOMPARE(list.size(), qsizetype(m_found.All().size()));
        // The JSON also carries the disc summary; the mistakes skin gives 9 buttons.
        QCOMPARE(doc[QStringLiteral("summary")].toObject()[QStringLiteral("buttons")].toInt(), 9);
        // Only the keys of the first entry are checked, not their values.
        const QJsonObject first = list.first().toObject();
        QVERIFY(first.contains(QStringLiteral("severity")) && first.contains(QStringLiteral("file"))
                && first.contains(QStringLiteral("line")) && first.contains(QStringLiteral("message")));
    }

    void sampleDiscIsClean()
    {
        // Warnings count too: the sample disc must give no problem at all.
        const TProblems problems = CheckDisc(QStringLiteral(VORNELLE_DEMO));
        QVERIFY2(problems.All().empty(), problems.Text().constData());
        TToolOutput out;
        // A clean disc gives exit code 0, and its stderr is the summary line alone.
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral(VORNELLE_DEMO)}, out), 0);
        QVERIFY2(endsWithSummary(out.err, problems), out.err.constData());
        QVERIFY(out.err.endsWith("; 0 error(s), 0 warning(s)\n"));
    }

    // What stops the player at once, and how it is named.
    void discLevel_data()
    {
        // Changes here are QStrings and are turned to Latin-1 in discLevel; every character in
        // them is below 256, so the separator bytes pass unchanged.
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
        // The target field in lower case is an error; the check is not case-insensitive for that
        // word.
        QTest::newRow("brak in lower case") << "menu 4 \x02" "1\x04" "A\x04" "brak\x04" "BRAK\x04\x04"
                                            << "Dane/Menu.vnlm" << 5 << "is not BRAK";
    }
    // Every row here is an error, and CheckDisc runs with its default options.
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
        // Commands outside 0 to 255 keep their low 8 bits: 265 − 256 = 9, −1 becomes 255, 300 −
        // 256 = 44, and "$109" is hexadecimal 265.
        QTest::newRow("command 265") << button(6, "Muzyka", 40, "265") << skin << 7 << true
                                     << "button 2 \"Muzyka\" has the command 265, outside 0 to 255: the player keeps its low 8 bits and reads it as 9";
        QTest::newRow("command -1") << button(6, "Muzyka", 40, "-1") << skin << 7 << true << "has the command -1, outside 0 to 255: the player keeps its low 8 bits and reads it as 255";
        QTest::newRow("command 300") << button(4, "Uruchom", 40, "300") << skin << 5 << true << "reads it as 44";
        QTest::newRow("command in hexadecimal") << button(4, "Uruchom", 40, "$109") << skin << 5 << true
                                                << "the command 265, outside";
        // The caption is the UTF-8 bytes of "Żółw" in a file the player reads as Windows-1250,
        // which gives a warning, not an error.
        QTest::newRow("UTF-8 caption") << item(4, "\xC5\xBB\xC3\xB3\xC5\x82w") << menu << 5 << false
                                       << "the line looks like UTF-8 in a Windows-1250 file: the player shows \"Żółw\" as \"Ĺ»ĂłĹ‚w\"";
        // The description is a literal in this UTF-8 source file, so its bytes are UTF-8 as well.
        QTest::newRow("UTF-8 description") << QByteArray("menu 4 \x02" "1\x04" "Powitanie\x04" "BRAK\x04" "BRAK\x04"
                                                         "Zażółć gęślą jaźń\x05\x04")
                                           << menu << 5 << false << "shows \"Zażółć\" as \"ZaĹĽĂłĹ‚Ä‡\"";
        // The extension keeps its case in the message; the .EXE and .Scr rows show that the match
        // ignores case.
        QTest::newRow("exe target") << item(4, "Instalator", "Programy\\setup.EXE") << menu << 5 << false
                                    << "target \"Programy\\setup.EXE\" is a Windows program (.EXE): it does not run on Linux desktops";
        QTest::newRow("bat target") << item(4, "Skrypt", "Programy/start.bat") << menu << 5 << false << "is a Windows program (.bat)";
        QTest::newRow("msi target") << item(6, "Pakiet", "pakiet.msi") << menu << 7 << false << "is a Windows program (.msi)";
        QTest::newRow("scr target") << item(6, "Wygaszacz", "Galeria\\wygaszacz.Scr") << menu << 7 << false
                                    << "is a Windows program (.Scr)";
        // A button's target is reported as a Windows program for the command-5 button; the
        // "button's target unused" row shows the command-9 button is not.
        QTest::newRow("button's cmd target") << button(8, "Strona", 40, "5", "Programy\\instaluj.cmd") << skin << 9 << false
                                             << "button 4 \"Strona\"'s target \"Programy\\instaluj.cmd\" is a Windows program (.cmd)";
        QTest::newRow("button's com target") << button(8, "Strona", 40, "5", "dos.com") << skin << 9 << false
                                             << "is a Windows program (.com)";
        // The fixture's button pictures are 40 × 40, so a 48 button warns of smaller pictures and
        // a 32 button (row below) warns that they are cut off.
        QTest::newRow("smaller pictures") << button(4, "Uruchom", 48, "1") << skin << 5 << false
                                          << "button 0 \"Uruchom\"'s normal picture is 40 × 40 pixels, the button 48 × 48: it is "
                                             "drawn at its own size from the button's top-left corner";
        QTest::newRow("larger pictures") << button(4, "Uruchom", 32, "1") << skin << 5 << false
                                         << "picture is 40 × 40 pixels, the button 32 × 32: it is drawn at its own size from "
                                            "the button's top-left corner, cut off at the button's edge";
        // Three picture edits follow the skin edit and replace button 3's pictures with 40 × 30
        // ones.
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
    // Same as discLevel, but the rows give bytes directly, carry a severity, and CheckDisc runs
    // with the {false} option.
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

    // The sample disc with its second skin, the outline from the mask (scripts/demo --outline).
    void sampleDiscWithMaskIsClean()
    {
        // The temporary folder and its copy are removed when dir goes out of scope.
        QTemporaryDir dir;
        copyDisc(QStringLiteral(VORNELLE_DEMO), dir.path());
        // The window line's first field, the corner, becomes -1.
        QFile skin(dir.filePath(QStringLiteral("Dane/Skin.vnls")));
        QVERIFY(skin.open(QIODevice::ReadWrite));
        QByteArray bytes = skin.readAll();
        // Replaces everything from byte 1 up to the first \x04, which is the window line's first
        // field, and keeps byte 0.
        bytes.replace(1, bytes.indexOf('\x04') - 1, "-1");
        // The file is emptied and rewritten from its start, because "-1" may be longer or shorter
        // than the field it replaces.
        QVERIFY(skin.resize(0) && skin.seek(0) && skin.write(bytes) == bytes.size());
        skin.close();
        // The copied sample disc with its corner -1 must give no problem at all.
        const TProblems problems = CheckDisc(dir.path(), {false});
        QVERIFY2(problems.All().empty(), problems.Text().constData());
    }

    // What the window's outline hides of the boxes and buttons, masks that cannot be meant,
    // and boxes over one another; each at the line of what it hides or covers.
    void placement_data()
    {
        // All rows are checked against Dane/Skin.vnls, and the line is that of the box or button
        // the problem concerns.
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        // The player disc: a 400 × 300 window of corner -1; the tree at left 16, top 50, 170 × 180;
        // the description at 200, 50, 184 × 180; the title at 16, 12, 300 × 28; buttons of
        // 40 × 40 at top 244 (left 16, 64, 112, 160) and "Zamknij" at left 344, top 8.
        QTest::newRow("button wholly in the cut-away") << QByteArray("mask white black 0 232 72 68") << 5 << true
                                                       << "button 0 \"Uruchom\" (left 16, top 244, 40 × 40) lies wholly in the "
                                                          "mask's cut-away: it cannot be seen or clicked";
        // The black strip covers x 0 to 31; button 0 spans x 16 to 55, so 16 columns × 40 rows =
        // 640 of its 40 × 40 = 1600 pixels.
        QTest::newRow("button's left side cut away") << QByteArray("mask white black 0 0 32 300") << 5 << false
                                                     << "button 0 \"Uruchom\" (left 16, top 244, 40 × 40): its left side, 640 of "
                                                        "its 1600 pixels (left 16, top 244, 16 × 40), lies in the mask's cut-away: "
                                                        "that part cannot be seen or clicked";
        // The title spans x 16 to 315 and y 12 to 39; the rectangle spans x 296 to 399 and y 0 to
        // 23, which overlap in 20 × 12 = 240 of 300 × 28 = 8400.
        QTest::newRow("title's top-right corner cut away") << QByteArray("mask white black 296 0 104 24") << 4 << false
                                                           << "the title's box (left 16, top 12, 300 × 28): its top-right corner, 240 "
                                                              "of its 8400 pixels (left 296, top 12, 20 × 12), lies in the mask's "
                                                              "cut-away: that part cannot be seen";
        // The same rectangle meets Zamknij (x 344 to 383, y 8 to 47) across its whole width in
        // rows 8 to 23: 40 × 16 = 640.
        QTest::newRow("button's top side cut away") << QByteArray("mask white black 296 0 104 24") << 8 << false
                                                    << "button 3 \"Zamknij\" (left 344, top 8, 40 × 40): its top side, 640 of its "
                                                       "1600 pixels";
        // The notch spans x 0 to 23 and y 128 to 151; the tree starts at x 16, so the overlap is 8
        // × 24 = 192 of 170 × 180 = 30600.
        QTest::newRow("a notch in the tree's left side") << QByteArray("mask white black 0 128 24 24") << 2 << false
                                                         << "the tree's box (left 16, top 50, 170 × 180): the middle of its left "
                                                            "side, 192 of its 30600 pixels (left 16, top 128, 8 × 24)";
        QTest::newRow("mask black all over") << QByteArray("mask black") << 1 << true
                                             << "TLO_Alpha.jpg is black all over the window: the player shows nothing of the window";
        // Only the top 8 rows are white, and every box and button starts at top 8 or lower, hence
        // 100%.
        QTest::newRow("inverted: the controls cut away") << QByteArray("mask black white 0 0 400 8") << 1 << false
                                                         << "TLO_Alpha.jpg looks inverted: 100% of the area the boxes and buttons "
                                                            "sit in is cut away, and black (red, green and blue each at most 100) is "
                                                            "cut away and every other colour is the window; paint the window white";
        // The checkerboard's 60000 separate white pixels are more than the 32763 runs the message
        // names.
        QTest::newRow("a mask finer than the player sends") << QByteArray("mask checkerboard") << 1 << false
                                                            << "the mask's outline has more than 32763 runs of window pixels";
        // The same change as the inverted row, seen at the tree's line: the whole tree lies in
        // black, which is an error.
        QTest::newRow("inverted: and the tree with it") << QByteArray("mask black white 0 0 400 8") << 2 << true
                                                        << "the tree's box (left 16, top 50, 170 × 180) lies wholly in the mask's cut-away";
        // A white frame round a black window, the boxes empty and the buttons on the frame.
        QTest::newRow("inverted: a white frame") << box(1, 50, 16, 0, 0) + '\n' + box(2, 50, 200, 0, 0) + '\n' + box(3, 12, 16, 0, 0)
                                                        + '\n' + buttonAt(4, "Uruchom", 0, 0, 40, "1") + '\n'
                                                        + buttonAt(5, "Zrzut", 0, 48, 40, "2") + '\n' + buttonAt(6, "Muzyka", 0, 96, 40, "9")
                                                        + '\n' + buttonAt(7, "Zamknij", 0, 144, 40, "6") + '\n'
                                                        + buttonAt(8, "Strona", 0, 192, 40, "5")
                                                        + "\nmask black white 0 0 400 40 white 0 260 400 40 white 0 0 40 300 white 360 0 40 300"
                                                 << 1 << false << "looks inverted: its edge is all window, yet only 41% of the picture is";
        // With corner 120, a box from left 0 to 400 wide meets both top corners; the "…" leaves
        // the pixel counts unpinned.
        QTest::newRow("a box's sides under rounded corners") << corner(120) + '\n' + box(3, 12, 0, 28, 400) << 4 << false
                                                             << "the title's box (left 0, top 12, 400 × 28): its left and right sides, …"
                                                                "lies outside the window's rounded top-left and top-right corners";
        QTest::newRow("under a rounded corner") << corner(120) << 8 << false
                                                << "button 3 \"Zamknij\" (left 344, top 8, 40 × 40): its top-right corner, … of its "
                                                   "1600 pixels (…), lies outside the window's rounded top-right corner (corner "
                                                   "120): that part cannot be seen or clicked";
        QTest::newRow("title under a rounded corner") << corner(120) << 4 << false
                                                      << "the title's box (left 16, top 12, 300 × 28): its top-left corner, …lies "
                                                         "outside the window's rounded top-left corner (corner 120): that part cannot be seen";
        QTest::newRow("a box under two rounded corners") << corner(120) + '\n' + box(3, 12, 0, 100, 400) << 4 << false
                                                         << "its top-left and top-right corners, …lies outside the window's rounded "
                                                            "top-left and top-right corners (corner 120)";
        // A 4 × 4 button at 0, 0 lies wholly outside the rounded corner, which is an error, not a
        // warning.
        QTest::newRow("wholly outside a rounded corner") << corner(120) + '\n' + buttonAt(4, "Uruchom", 0, 0, 4, "1") << 5 << true
                                                         << "button 0 \"Uruchom\" (left 0, top 0, 4 × 4) lies wholly outside the "
                                                            "window's rounded top-left corner (corner 120): it cannot be seen or clicked";
        // The tree ends at 50 + 180 = 230, so the button's rows 200 to 229 are covered: 40 × 30 =
        // 1200 of 1600.
        QTest::newRow("button partly under the tree") << buttonAt(4, "Uruchom", 200, 16, 40, "1") << 5 << false
                                                      << "button 0 \"Uruchom\" (left 16, top 200, 40 × 40): its top side, 1200 of its "
                                                         "1600 pixels (left 16, top 200, 40 × 30), lies under the tree's box (left 16, "
                                                         "top 50, 170 × 180), which the player draws over the buttons: that part "
                                                         "cannot be seen or clicked";
        // The button spans x 210 to 249 and y 60 to 99, wholly inside the description (x 200 to
        // 383, y 50 to 229).
        QTest::newRow("button wholly under the pane") << buttonAt(4, "Uruchom", 60, 210, 40, "1") << 5 << true
                                                      << "button 0 \"Uruchom\" (left 210, top 60, 40 × 40) lies wholly under the "
                                                         "description's box (left 200, top 50, 184 × 180), which the player draws "
                                                         "over the buttons: it cannot be seen or clicked";
        // The title spans y 40 to 67 and the tree starts at 50, giving 18 rows; across x the
        // tree's 16 to 185 lies wholly within the title's 16 to 315, giving 170.
        QTest::newRow("title over the tree") << box(3, 40, 16, 28, 300) << 4 << false
                                             << "the title's box (left 16, top 40, 300 × 28) overlaps the tree's box (left 16, top 50, "
                                                "170 × 180) in 170 × 18 pixels from left 16, top 50: the player draws the tree's box over the "
                                                "title's box there";
        // The description starts at x 200 and the title ends at 315: 116 columns over the same 18
        // rows.
        QTest::newRow("title over the description") << box(3, 40, 16, 28, 300) << 4 << false
                                                    << "the title's box (left 16, top 40, 300 × 28) overlaps the description's box "
                                                       "(left 200, top 50, 184 × 180) in 116 × 18 pixels from left 200, top 50: the player draws "
                                                       "the description's box over the title's box there";
        // The tree ends at x 16 + 170 = 186 and the description starts at 180: 6 columns over all
        // 180 rows.
        QTest::newRow("description over the tree") << box(2, 50, 180, 180, 184) << 3 << false
                                                   << "the description's box (left 180, top 50, 184 × 180) overlaps the tree's box "
                                                      "(left 16, top 50, 170 × 180) in 6 × 180 pixels from left 180, top 50: the player draws the "
                                                      "description's box over the tree's box there";
    }
    // Unlike has() in the other tests, the file is fixed to the skin here.
    void placement()
    {
        QFETCH(QByteArray, change);
        QFETCH(int, line);
        QFETCH(bool, error);
        QFETCH(QString, text);
        DiscFixture disc;
        ::change(disc, change);
        const TProblems found = CheckDisc(disc.Root(), {false});
        const auto kind = error ? TProblem::Severity::Error : TProblem::Severity::Warning;
        QVERIFY2(has(found, QStringLiteral("Dane/Skin.vnls"), line, kind, text), found.Text().constData());
    }

    // What is right gives none of those findings.
    void noFinding_data()
    {
        // A row passes when no problem's text holds its word, so each word is chosen to match only
        // the finding the row means.
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QString>("text");
        // 0, 9 and 255 are inside 0 to 255 and keep their value.
        QTest::newRow("command 9") << button(6, "Muzyka", 40, "9") << "command";
        QTest::newRow("command 0") << button(6, "Muzyka", 40, "0") << "command";
        QTest::newRow("command 255 is in range") << button(6, "Muzyka", 40, "255") << "outside 0 to 255";
        QTest::newRow("Windows-1250 caption") << item(4, "\xAF\xF3\xB3w") << "UTF-8";
        QTest::newRow("Windows-1250 pangram") << item(4, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1") << "UTF-8";
        QTest::newRow("capitals that pair as UTF-8") << item(4, "D\xD3\xA3") << "UTF-8";
        QTest::newRow("a lone high byte") << item(4, "Kr\xF3l") << "UTF-8";
        // A .sh target is not a Windows program; the extension check looks only at the name's end
        // (.exe.txt) and needs a dot (telecom).
        QTest::newRow("script target") << item(4, "Powitanie", "Programy\\Powitanie\\powitaj.sh") << "Windows program";
        QTest::newRow("exe in the middle of a name") << item(4, "Opis", "Dokumenty\\setup.exe.txt") << "Windows program";
        QTest::newRow("a name ending in com") << item(4, "Komiks", "Galeria\\telecom") << "Windows program";
        QTest::newRow("button's target unused") << button(6, "Muzyka", 40, "9", "setup.exe") << "Windows program";
        // Button 0 at 48 with all three pictures at 48 × 48 gives no size finding.
        QTest::newRow("pictures of the button's size") << button(4, "Uruchom", 48, "1") + "\npicture Dane/Skin/0_A.bmp 48 48\n"
                                                          "picture Dane/Skin/0_B.bmp 48 48\npicture Dane/Skin/0_C.bmp 48 48"
                                                       << "pixels, the button";
        // Font names match regardless of case, and mapped family names are accepted as well as the
        // usual names.
        QTest::newRow("known fonts in any case") << fonts("VERDANA", "tahoma", "Times New Roman") << "font";
        QTest::newRow("mapped families") << fonts("Liberation Sans", "DejaVu Sans Condensed", "liberation mono") << "font";
        // The tree ends at 50 + 180 = 230, so a button whose top is 230 touches it but does not
        // lie under it.
        QTest::newRow("button just below the tree") << buttonAt(4, "Uruchom", 230, 16, 40, "1") << "under";
        // A button inside the title's box gives no "under" finding, unlike the tree and
        // description rows above.
        QTest::newRow("button over the title") << buttonAt(4, "Uruchom", 12, 20, 30, "1") << "under";
        // A box of negative width and height overlaps nothing.
        QTest::newRow("a box of negative size") << box(3, 300, 300, -250, -250) << "overlaps";
        // The tree ends at 16 + 170 = 186, where this description starts, so they share no pixel.
        QTest::newRow("boxes edge to edge") << box(2, 50, 186, 180, 184) << "overlaps";
        // A title from top 22 with height 28 ends at 50, where the tree starts.
        QTest::newRow("title just above the tree") << box(3, 22, 16, 28, 300) << "overlaps";
        QTest::newRow("mask cut beside the controls") << QByteArray("mask white black 0 0 8 8 black 392 292 8 8") << "mask";
        // 0x65 is 101 in each channel, just above the "at most 100" that counts as cut away, so
        // this grey is all window.
        QTest::newRow("mask dark grey above 100") << QByteArray("mask #656565") << "mask";
        // With corner 40 a black mask gives no mask finding.
        QTest::newRow("mask unread for rounded corners") << corner(40) + "\nmask black" << "mask";
        // Corners 0 and 1 leave the whole window square, so a button at 0, 0 is not outside it.
        QTest::newRow("corner 0 is the whole window") << corner(0) + '\n' + buttonAt(4, "Uruchom", 0, 0, 40, "1") << "outside the window's";
        QTest::newRow("corner 1 is the whole window") << corner(1) + '\n' + buttonAt(4, "Uruchom", 0, 0, 40, "1") << "outside the window's";
        QTest::newRow("corner clear of the controls") << corner(16) << "outside the window's";
    }
    // Every problem on the changed disc is searched, not only those at one line.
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
        // This overload of CheckDisc also fills the summary; the unchanged player disc must give
        // no problem.
        const TProblems found = CheckDisc(disc.Root(), {false}, summary);
        QVERIFY2(found.All().empty(), found.Text().constData());
        QCOMPARE(summary.Items, 6);
        QCOMPARE(summary.Levels, 2);
        QCOMPARE(summary.Buttons, 5);
        QCOMPARE(summary.Tracks, 3);
        // Eighteen pictures: the background, the mask, fifteen button pictures and one screenshot.
        QCOMPARE(summary.Pictures, 18);
        qint64 bytes = 0;
        // The bytes are summed over the fixture's source folder, so the DiscFixture copy must hold
        // the same files at the same sizes.
        QDirIterator it(QStringLiteral(VORNELLE_FIXTURES "/discs/player/disc"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        QCOMPARE(summary.Bytes, bytes);

        TToolOutput out;
        // --no-music is passed to the command line here.
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral("--no-music"), disc.Root()}, out), 0);
        // The summary line starts with the cleaned root path and holds the same counts and byte
        // total as TDiscSummary.
        QCOMPARE(out.err, (QDir::cleanPath(disc.Root()) + QStringLiteral(": 6 item(s) in 2 level(s), 5 button(s), 3 track(s), "
                                                                         "18 picture(s), %1 bytes on disc; 0 error(s), 0 warning(s)\n")
                                                                .arg(bytes)).toUtf8());
        QVERIFY(out.out.isEmpty());
    }
};

// The GUI test main, not QTEST_GUILESS_MAIN, because change() and initTestCase paint and save
// pictures.
VORNELLE_GUI_TEST_MAIN(TestCheck)
#include "test_check.moc"
