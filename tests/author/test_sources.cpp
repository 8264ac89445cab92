/*
 * Tests the disc tool's readable sources and its commands. Menu and skin content files are dumped
 * to text and built back byte for byte, from the fuzz corpus, the sample disc, the mistake
 * fixtures and hand-made files of odd shape. The committed discs are checked against what their
 * sources build, and build errors and encodings against the messages they give. The commands
 * (dump, build, preview and the usage errors) run through RunDiscTool, which returns the exit
 * status and fills a TToolOutput with standard output and error. Across these cases, status 0 is
 * success, 1 an error found while running, and 2 a mistake in the command line.
 */
#include "LowerTestMain.h"

#include "AuthorFixtures.h"
#include "DiscFixture.h"
#include "author/DiscTool.h"
#include "author/Sources.h"
#include "content/Ansi.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {


// Adds one data row per file directly in the folder (no subfolders and no hidden files, as the
// iterator gets neither flag), named by the label followed by the file name and holding the file's
// whole bytes; rows come in the iterator's order, which is not sorted.
void addFiles(const QString &folder, TContentKind kind, const QString &label)
{
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QTest::newRow(qPrintable(label + it.fileName())) << kind << readAll(path);
    }
}

} // namespace

class TestSources : public QObject
{
    Q_OBJECT

private slots:
    // dump then build gives every content file of the tests back byte for byte.
    void roundTrip_data()
    {
        // roundTrip takes each row's binary as a content file of this kind, dumps it and builds it
        // back.
        QTest::addColumn<TContentKind>("kind");
        QTest::addColumn<QByteArray>("binary");
        const QString fixtures = QStringLiteral(VORNELLE_FIXTURES);
        // The corpora sit one level above the fixtures folder, beside it in the fuzz tree.
        addFiles(fixtures + QStringLiteral("/../fuzz/corpus/menu"), TContentKind::Menu, QStringLiteral("corpus menu "));
        addFiles(fixtures + QStringLiteral("/../fuzz/corpus/skin"), TContentKind::Skin, QStringLiteral("corpus skin "));
        QTest::newRow("sample menu") << TContentKind::Menu << readAll(QStringLiteral(VORNELLE_DEMO "/Dane/Menu.vnlm"));
        QTest::newRow("sample skin") << TContentKind::Skin << readAll(QStringLiteral(VORNELLE_DEMO "/Dane/Skin.vnls"));
        // The content files test_check makes from the mistakes' sources.
        for (const auto &[name, kind] : {std::pair{"menu.txt", TContentKind::Menu}, std::pair{"skin.txt", TContentKind::Skin}}) {
            const QString source = fixtures + QStringLiteral("/author/mistakes/") + QLatin1String(name);
            TProblems problems;
            QByteArray binary;
            QVERIFY(BuildContent(kind, readAll(source), source, binary, problems));
            QTest::newRow(qPrintable(QStringLiteral("mistakes ") + QLatin1String(name))) << kind << binary;
        }
        // Files of odd shape, as other tools or a damaged disc leave them.
        QTest::newRow("empty") << TContentKind::Menu << QByteArray();
        // Rows from here on spell the bytes out; as readableRecords shows, \x01 starts the title,
        // \x02 an item, \x04 ends a field, \x05 a description line, \x06 music and \x03 the end.
        QTest::newRow("one line feed") << TContentKind::Menu << QByteArray("\n");
        QTest::newRow("no final line end") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\r\n\x03");
        // Literals are split after each hex escape because C++ reads every following hex digit
        // into the escape: "\x020" would be one character, not \x02 then '0'.
        QTest::newRow("line feeds only") << TContentKind::Menu << QByteArray("3.0\n1\n\x01T\n\x02" "0\x04" "A\x04" "BRAK\x04" "BRAK\x04\x04\n\x03\n");
        QTest::newRow("mixed line ends") << TContentKind::Menu << QByteArray("3.0\r\n1\n\x01T\r\n\x03\n");
        QTest::newRow("lone CR and 1A") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\rx\x1a" "after\r\n\x03\r\r\n");
        // These bytes stand for no character in Windows-1250, yet dumping and building must still
        // carry them through unchanged.
        QTest::newRow("undefined bytes") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01\x81\x83\x88\x90\x98\r\n");
        QTest::newRow("quotes, backslashes, blanks")
            << TContentKind::Menu
            << QByteArray("3.0\r\n1\r\n\x01 \"T\" \\x\\ \r\n\x02 7\x04\"A|B\"\x04\\\\srv\\x\x04 BRAK\x04\t\x05\x05\x04\r\n");
        QTest::newRow("description without its last separator")
            << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\r\n\x02" "0\x04" "A\x04" "BRAK\x04" "BRAK\x04" "a\x05" "b\x04\r\n");
        QTest::newRow("four fields") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\r\n\x02" "0\x04" "A\x04" "BRAK\x04" "BRAK\x04\r\n");
        QTest::newRow("extra bytes after the fields")
            << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\r\n\x02" "0\x04" "A\x04" "B\x04" "C\x04" "D\x04" "extra\r\n");
        QTest::newRow("lines after the end") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01T\r\n\x03" "x\r\n\x02" "0\x04\r\n\r\n");
        // A skin file that stops short, with markers where the skin's lines are not expected.
        QTest::newRow("skin, short and odd markers")
            << TContentKind::Skin << QByteArray("A5\x04" "1\x04" "2\x04\r\n\x01" "1\x04\r\n\x05\r\n\r\n\x02n\x04\r\n");
        // Windows-1250 bytes of the Polish letters, lower and upper case, which the dump must turn
        // into UTF-8 and the build turn back.
        QTest::newRow("polish letters") << TContentKind::Menu << QByteArray("3.0\r\n1\r\n\x01\xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf\xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf\r\n");
    }
    void roundTrip()
    {
        QFETCH(TContentKind, kind);
        QFETCH(QByteArray, binary);
        const QByteArray source = DumpContent(kind, binary);
        TProblems problems;
        QByteArray back;
        // The problems' text is the failure message, so a failed build shows where the dumped
        // source went wrong.
        QVERIFY2(BuildContent(kind, source, QStringLiteral("source"), back, problems), problems.Text().constData());
        // A build that succeeds with warnings still fails here: a dump must read back without any
        // remark.
        QVERIFY2(problems.All().empty(), problems.Text().constData());
        // The dumped source is logged only on a mismatch, to show which readable line built the
        // differing bytes.
        if (back != binary)
            qWarning().noquote() << source;
        // Compared as spaced hex so that a failure shows byte values, including the control bytes
        // and line ends that would print as nothing.
        QCOMPARE(back.toHex(' '), binary.toHex(' '));
    }

    // The committed sample disc and fixture discs are what their sources build.
    void discFromItsSources_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("disc");
        // The sample disc's sources lie in the src folder beside the demo disc's folder.
        QTest::newRow("sample") << QStringLiteral(VORNELLE_DEMO "/../src/") << QStringLiteral(VORNELLE_DEMO);
        // Every fixture disc made from readable sources (tests/CMakeLists.txt lists the same).
        const QStringList cases = QDir(QStringLiteral(VORNELLE_FIXTURES "/discs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Cases holding one source are laid over the player case's other file, so that case has to
        // exist.
        QVERIFY(cases.contains(QStringLiteral("player")));
        for (const QString &name : cases)
            QTest::newRow(qPrintable(name)) << QStringLiteral(VORNELLE_FIXTURES "/discs/%1/src/").arg(name)
                                            << QStringLiteral(VORNELLE_FIXTURES "/discs/%1/disc").arg(name);
    }
    void discFromItsSources()
    {
        QFETCH(QString, src);
        QFETCH(QString, disc);
        // A fixture case may hold one source only, laid over the player disc's other file.
        int sources = 0;
        // For each of menu and skin: a source file is there exactly when its built content file is
        // in the disc's Dane folder, and only then is it built and compared.
        for (const auto &[source, kind, content] : {std::tuple{"menu.txt", TContentKind::Menu, "Menu.vnlm"},
                                                    std::tuple{"skin.txt", TContentKind::Skin, "Skin.vnls"}}) {
            const bool hasSource = QFileInfo::exists(src + QLatin1String(source));
            QCOMPARE(QFileInfo::exists(disc + QStringLiteral("/Dane/") + QLatin1String(content)), hasSource);
            if (!hasSource)
                continue;
            ++sources;
            TProblems problems;
            QByteArray built;
            // The bare source name is given as the file name, so problems read as menu.txt:line
            // rather than as a full path.
            QVERIFY2(BuildContent(kind, readAll(src + QLatin1String(source)), QLatin1String(source), built, problems),
                     problems.Text().constData());
            QVERIFY2(problems.All().empty(), problems.Text().constData());
            QCOMPARE(built, readAll(disc + QStringLiteral("/Dane/") + QLatin1String(content)));
        }
        // A case with neither source would pass the loop unchecked, so at least one is required.
        QVERIFY(sources > 0);
    }

    // Readable records: a text with "|" and quotes, description lines, defaults.
    void readableRecords()
    {
        // An unquoted value keeps its quotes and backslashes as written, a bare description line
        // is an empty one, a quoted value keeps its leading blanks, and fields not given take the
        // defaults seen below.
        const QByteArray source = QStringLiteral("version 3.0\nnumber 1\ntitle Tytuł | z kreską\n\n# a comment\n"
                                                 "item Cytat \"x\" i \\ukośnik\n    level 0\n"
                                                 "    description Pierwsza linia.\n    description\n"
                                                 "    description \"  wcięta\"\n"
                                                 "music Muzyka\\a.mid\nend\n").toUtf8();
        TProblems problems;
        QByteArray binary;
        QVERIFY2(BuildContent(TContentKind::Menu, source, QStringLiteral("menu.txt"), binary, problems), problems.Text().constData());
        // The title is written in Windows-1250 (ł as \xb3, ą as \xb9). Fields not given become
        // BRAK, and the description's three lines end each with \x05: "Pierwsza linia.", empty, "
        // wcięta".
        QCOMPARE(binary, QByteArray("3.0\r\n1\r\n\x01Tytu\xb3 | z kresk\xb9\r\n"
                                    "\x02" "0\x04" "Cytat \"x\" i \\ukośnik\x04" "BRAK\x04" "BRAK\x04"
                                    "Pierwsza linia.\x05\x05  wci\xeata\x05\x04\r\n"
                                    "\x06Muzyka\\a.mid\r\n\x03\r\n").replace("ś", "\x9c"));
    }

    void buildErrors_data()
    {
        QTest::addColumn<TContentKind>("kind");
        QTest::addColumn<QString>("source");
        // Errors about a whole record, such as a missing field or a record out of place, give the
        // line only, with no column.
        QTest::addColumn<QString>("message"); // "line:column: error: text"
        const QString head = QStringLiteral("version 3.0\nnumber 1\ntitle T\n");
        QTest::newRow("character outside Windows-1250")
            << TContentKind::Menu << head + QStringLiteral("item España\n    level 0\n")
            << "4:10: error: 'ñ' (U+00F1) cannot be written in Windows-1250";
        QTest::newRow("in a quoted value") << TContentKind::Menu << head + QStringLiteral("item A\n    level 0\n    description \"x€y😀\"\n")
                                           << "6:21: error: '😀' (U+1F600) cannot be written";
        QTest::newRow("unknown record") << TContentKind::Menu << head + QStringLiteral("itme A\n") << "4:1: error: unknown record 'itme'";
        QTest::newRow("unknown field") << TContentKind::Menu << head + QStringLiteral("item A\n    level 0\n    taget x\n")
                                       << "6:5: error: item has no field 'taget'";
        QTest::newRow("missing field") << TContentKind::Menu << head + QStringLiteral("item A\n    target x\n")
                                       << "4: error: item without level";
        QTest::newRow("field twice") << TContentKind::Menu << head + QStringLiteral("item A\n    level 0\n    level 1\n")
                                     << "6:5: error: level is given twice";
        QTest::newRow("unclosed quote") << TContentKind::Menu << head + QStringLiteral("music \"a\\b\n") << "4:7: error: the quoted value is not closed";
        QTest::newRow("bad escape") << TContentKind::Menu << head + QStringLiteral("music \"a\\qb\"\n") << "4:9: error: unknown escape";
        QTest::newRow("line feed byte") << TContentKind::Menu << head + QStringLiteral("music \"a\\x0Ab\"\n") << "4:9: error: a content line cannot hold a line feed";
        QTest::newRow("title out of place") << TContentKind::Menu << QStringLiteral("title T\nversion 3.0\n")
                                            << "1: error: title is line 1 of the content file";
        QTest::newRow("button before the boxes") << TContentKind::Skin << QStringLiteral("window\n    corner 0\n    height 1\n    width 1\nbutton B\n")
                                                 << "5: error: button is line 2 of the content file, but line 2 is the tree-box line";
        QTest::newRow("field outside a record") << TContentKind::Skin << QStringLiteral("    top 1\n") << "1:5: error: an indented field line";
        // fromLatin1 turns byte 0xff into ÿ; buildErrors encodes this row back with toLatin1,
        // since toUtf8 would make valid UTF-8 of it and the error could not arise.
        QTest::newRow("not UTF-8") << TContentKind::Skin << QString::fromLatin1("window \xff\n")
                                   << "1: error: the file is not UTF-8 (1 line(s), the first here): it reads as Windows-1250";
    }
    void buildErrors()
    {
        QFETCH(TContentKind, kind);
        QFETCH(QString, source);
        QFETCH(QString, message);
        TProblems problems;
        QByteArray binary;
        QByteArray bytes = source.toUtf8();
        if (QTest::currentDataTag() == QLatin1String("not UTF-8"))
            bytes = source.toLatin1();
        QVERIFY(!BuildContent(kind, bytes, QStringLiteral("src.txt"), binary, problems));
        // Each message is prefixed with the file name handed to BuildContent.
        QVERIFY2(problems.Text().contains("src.txt:" + message.toUtf8()), problems.Text().constData());
    }

    // A source saved in another form than composed UTF-8: Windows-1250 is said once, at its
    // first line, and nothing is built; letters apart from their accents are put together,
    // with one warning, and build as the composed letters do.
    void sourceSavedOtherwise_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("built");
        // Empty means no problem at all; otherwise it is the start of the one line of problems.
        QTest::addColumn<QByteArray>("said"); // the only problem
        const QString text = QStringLiteral("version 3.0\nnumber 1\ntitle Żółw i ślimak\nitem Łódź\n    level 0\n"
                                            "    description Zażółć gęślą jaźń\n");
        QTest::newRow("Windows-1250") << ToAnsi(text) << false
                                      << QByteArray("src.txt:3: error: the file is not UTF-8 (3 line(s), the first here): it reads "
                                                    "as Windows-1250, the code page of the content files");
        QTest::newRow("decomposed") << text.normalized(QString::NormalizationForm_D).toUtf8() << true
                                    << QByteArray("src.txt:3: warning: the file holds letters and their accents apart");
        QTest::newRow("composed") << text.toUtf8() << true << QByteArray();
    }

    void sourceSavedOtherwise()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, built);
        QFETCH(QByteArray, said);
        TProblems problems;
        QByteArray binary;
        QCOMPARE(BuildContent(TContentKind::Menu, source, QStringLiteral("src.txt"), binary, problems), built);
        const QByteArray text = problems.Text();
        // Exactly one line of problems when something is said, and none otherwise: the encoding is
        // reported once, not line by line.
        QCOMPARE(text.count('\n'), said.isEmpty() ? 0 : 1);
        QVERIFY2(text.startsWith(said), text.constData());
        if (built) {
            // Decomposed and composed sources give the same bytes, as the title record \x01, its
            // Windows-1250 text and CR LF.
            QVERIFY2(binary.contains("\x01" + ToAnsi(QStringLiteral("Żółw i ślimak")) + "\r\n"), binary.constData());
            QVERIFY(binary.contains(ToAnsi(QStringLiteral("Zażółć gęślą jaźń"))));
        }
    }

    // build makes a disc folder that is not there yet.
    void buildMakesTheDisc()
    {
        DiscFixture disc;
        QTemporaryDir work;
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("dump"), disc.Root(), QStringLiteral("--to"), work.filePath(QStringLiteral("src"))}, out), 0);
        // Two folder levels that do not exist yet: build makes the whole path.
        const QString fresh = work.filePath(QStringLiteral("nowy/dysk"));
        TToolOutput built;
        QCOMPARE(RunDiscTool({QStringLiteral("build"), work.filePath(QStringLiteral("src")), fresh}, built), 0);
        QCOMPARE(readAll(fresh + QStringLiteral("/Dane/Menu.vnlm")), disc.Read(QStringLiteral("Dane/Menu.vnlm")));
        // A file where the disc folder would be is not replaced.
        const QString file = work.filePath(QStringLiteral("plik"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        TToolOutput refused;
        // A plain file where the disc folder would go: status 1, and its byte "x" is left as it
        // was.
        QCOMPARE(RunDiscTool({QStringLiteral("build"), work.filePath(QStringLiteral("src")), file}, refused), 1);
        QVERIFY2(refused.err.contains("is not a folder"), refused.err.constData());
        QCOMPARE(readAll(file), QByteArray("x"));
    }

    // The tool's commands: the round trip through folders, nothing written on an error, the
    // author's sources never overwritten unasked.
    void commands()
    {
        DiscFixture disc;
        QTemporaryDir src;
        TToolOutput out;
        // The dump writes the sources into the existing empty temporary folder; both content files
        // are then removed so that build has to make them again.
        QCOMPARE(RunDiscTool({QStringLiteral("dump"), disc.Root(), QStringLiteral("--to"), src.path()}, out), 0);
        QVERIFY(QFileInfo::exists(src.filePath(QStringLiteral("menu.txt"))));
        const QByteArray menuBefore = disc.Read(QStringLiteral("Dane/Menu.vnlm"));
        disc.Remove(QStringLiteral("Dane/Menu.vnlm"));
        disc.Remove(QStringLiteral("Dane/Skin.vnls"));
        QCOMPARE(RunDiscTool({QStringLiteral("build"), src.path(), disc.Root()}, out), 0);
        QCOMPARE(disc.Read(QStringLiteral("Dane/Menu.vnlm")), menuBefore);

        TToolOutput again;
        // A second dump into the same folder finds the sources there and refuses with status 1
        // rather than overwrite them.
        QCOMPARE(RunDiscTool({QStringLiteral("dump"), disc.Root(), QStringLiteral("--to"), src.path()}, again), 1);
        QVERIFY(again.err.contains("exists already"));

        // An edit with a character the code page lacks: an error at its place, no file touched.
        QFile menu(src.filePath(QStringLiteral("menu.txt")));
        QVERIFY(menu.open(QIODevice::Append));
        menu.write("item Mañana\n    level 0\n");
        menu.close();
        // The lines are counted after the two appended lines, each ending with a line feed, so the
        // item line is lines - 1; ñ is its 8th character, after "item Ma".
        const int lines = int(readAll(src.filePath(QStringLiteral("menu.txt"))).count('\n'));
        TToolOutput bad;
        QCOMPARE(RunDiscTool({QStringLiteral("build"), src.path(), disc.Root()}, bad), 1);
        QVERIFY2(bad.err.contains(QStringLiteral("menu.txt:%1:8: error: 'ñ'").arg(lines - 1).toUtf8()), bad.err.constData());
        // The failed build left the disc's menu as the first build made it.
        QCOMPARE(disc.Read(QStringLiteral("Dane/Menu.vnlm")), menuBefore);
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("where"); // out or err
        QTest::addColumn<QString>("text");
        // Help goes to standard output with status 0, command-line mistakes to standard error with
        // status 2, and a disc folder that is not there is a run-time error with status 1.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "out" << "Usage: vornelle-disc COMMAND";
        QTest::newRow("command help") << QStringList{"check", "--help"} << 0 << "out" << "check [--json]";
        QTest::newRow("nothing") << QStringList{} << 2 << "err" << "no command given";
        QTest::newRow("unknown command") << QStringList{"burn", "x"} << 2 << "err" << "unknown command 'burn'";
        QTest::newRow("unknown option") << QStringList{"check", "--fast", "x"} << 2 << "err" << "unknown option '--fast'";
        QTest::newRow("missing disc") << QStringList{"check"} << 2 << "err" << "check takes one disc folder";
        QTest::newRow("option without value") << QStringList{"dump", "x", "--to"} << 2 << "err" << "--to needs a value";
        QTest::newRow("build needs two") << QStringList{"build", "x"} << 2 << "err" << "build takes a sources folder and a disc folder";
        QTest::newRow("sources without watch") << QStringList{"preview", "--sources", "s", "x"} << 2 << "err" << "--sources goes with --watch";
        QTest::newRow("no such disc") << QStringList{"check", "/nonexistent/disc"} << 1 << "err" << "/nonexistent/disc: error: is not a folder";
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, where);
        QFETCH(QString, text);
        TToolOutput out;
        QCOMPARE(RunDiscTool(args, out), status);
        // Looks in the stream the row names; on failure both streams are shown.
        QVERIFY2((where == QLatin1String("out") ? out.out : out.err).contains(text.toUtf8()), (out.out + out.err).constData());
    }

    // preview starts the player with the disc as its root, by argument vector: a stand-in
    // player records what it was given.
    void preview()
    {
        DiscFixture disc;
        QTemporaryDir tmp;
        const QString record = tmp.filePath(QStringLiteral("seen"));
        // The space in the name would split the command if a shell read it, so starting the player
        // proves that the argument vector is used.
        const QString fake = tmp.filePath(QStringLiteral("player with space"));
        {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nprintf '%s|%s|%s' \"$VORNELLE_ROOT\" \"$#\" \"$VORNELLE_BOXES\" > \"$RECORD\"\n");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("VORNELLE_PLAYER", fake.toLocal8Bit());
        qputenv("RECORD", record.toLocal8Bit());
        TToolOutput out;
        const int status = RunDiscTool({QStringLiteral("preview"), disc.Root()}, out);
        qunsetenv("VORNELLE_PLAYER");
        QCOMPARE(status, 0);
        // The player got the disc's absolute path as its root, no arguments (0) and an empty boxes
        // variable.
        QCOMPARE(QString::fromLocal8Bit(readAll(record)), QDir(disc.Root()).absolutePath() + QStringLiteral("|0|"));
        // It checks first, and says what it found with the summary.
        const QByteArray summaryStart = QDir(disc.Root()).absolutePath().toUtf8() + ": ";
        // The check's summary starts with the disc's absolute path and ": ", and standard error
        // ends with its warning count.
        QVERIFY2(out.err.contains(summaryStart) && out.err.endsWith(" warning(s)\n"), out.err.constData());
        QVERIFY2(!out.err.contains(": error: "), out.err.constData());

        // A disc with a mistake: said before the player starts, which it still does.
        QFile::remove(record);
        // Removing the skin's image makes the check report an error naming it, yet preview returns
        // 0 and the player starts all the same.
        disc.Remove(QStringLiteral("Dane/Skin/TLO.jpg"));
        TToolOutput broken;
        qputenv("VORNELLE_PLAYER", fake.toLocal8Bit());
        QCOMPARE(RunDiscTool({QStringLiteral("preview"), disc.Root()}, broken), 0);
        qunsetenv("VORNELLE_PLAYER");
        QVERIFY2(broken.err.contains(": error: ") && broken.err.contains("TLO.jpg"), broken.err.constData());
        QVERIFY(QFileInfo::exists(record));

        TToolOutput notDisc;
        // The temporary folder holds no disc, so preview stops with status 1 before any player is
        // looked for.
        QCOMPARE(RunDiscTool({QStringLiteral("preview"), tmp.path()}, notDisc), 1);
        QVERIFY(notDisc.err.contains("it is not a disc"));

        // --boxes is asked of the player through its environment.
        QFile::remove(record);
        TToolOutput boxes;
        qputenv("VORNELLE_PLAYER", fake.toLocal8Bit());
        QCOMPARE(RunDiscTool({QStringLiteral("preview"), QStringLiteral("--boxes"), disc.Root()}, boxes), 0);
        qunsetenv("VORNELLE_PLAYER");
        // With --boxes the third field becomes 1, while the argument count stays 0.
        QVERIFY(readAll(record).endsWith("|0|1"));

        // --watch builds from the sources: without them nothing starts.
        QFile::remove(record);
        TToolOutput noSources;
        qputenv("VORNELLE_PLAYER", fake.toLocal8Bit());
        // Without a sources folder the run fails with status 1, naming the src path that is not a
        // folder, and the player is never started.
        QCOMPARE(RunDiscTool({QStringLiteral("preview"), QStringLiteral("--watch"), disc.Root()}, noSources), 1);
        qunsetenv("VORNELLE_PLAYER");
        QVERIFY2(noSources.err.contains("src: error: is not a folder"), noSources.err.constData());
        QVERIFY(!QFileInfo::exists(record));
    }
};

VORNELLE_GUI_TEST_MAIN(TestSources)
#include "test_sources.moc"
