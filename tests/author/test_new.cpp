/*
 * Drives the disc tool as a command line through RunDiscTool and checks what it makes and what it
 * says. initTestCase runs new once into a temporary folder; later tests read that disc, and the
 * ones that edit a disc work on copies of it. Tests build the sources under src into disc folders
 * and compare the content files byte for byte. They also edit a source line to provoke a finding
 * and look for it at that source's line in what check or build writes to err. Other tests check
 * that new refuses a used folder and leaves it unchanged. The helpers snapshot a folder's files,
 * copy a folder, and find a source line by how it starts.
 */
#include "LowerTestMain.h"

#include "AuthorFixtures.h"
#include "author/DiscCheck.h"
#include "author/DiscTool.h"
#include "author/Sources.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Every file under a folder with its bytes, hidden ones too: what "untouched" compares.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys keep the leading '/' of the path past the folder, so two folders' snapshots compare
        // by relative path; a folder holds the marker in place of bytes, so empty folders count
        // too.
        all.insert(path.mid(folder.size()), it.fileInfo().isDir() ? QByteArray("<folder>") : readAll(path));
    }
    return all;
}

// A copy of a folder's files, hidden ones too.
bool copyInto(const QString &from, const QString &to)
{
    // The map is ordered by path, and a folder's path sorts before every path inside it, so each
    // folder is made before its files are copied into it.
    for (const auto &[name, bytes] : contents(from).asKeyValueRange()) {
        if (!(bytes == "<folder>" ? QDir().mkpath(to + name) : QFile::copy(from + name, to + name)))
            return false;
    }
    return true;
}

// The source's line (from 1) that starts with `start`; 0 when none does.
int lineOf(const QByteArray &source, const QByteArray &start)
{
    const QList<QByteArray> lines = source.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start))
            return int(i) + 1;
    }
    return 0;
}

} // namespace

class TestNew : public QObject
{
    Q_OBJECT

private:
    // Holds the disc and is the working folder for the whole run; QTemporaryDir removes it when
    // the test object goes away.
    QTemporaryDir m_dir;
    QString m_disc; // made once by new, read by the tests below

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // From another folder than the tool's or the sources': the template is in the tool.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // new is given the name relative to the working folder set just above, so the disc lands
        // at this path.
        m_disc = m_dir.filePath(QStringLiteral("Nowa płyta"));
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("new"), QStringLiteral("Nowa płyta")}, out), 0);
        QVERIFY2(out.err.isEmpty(), out.err.constData());
        // new's output names the menu source under the relative name it was given.
        QVERIFY(out.out.contains("Nowa płyta/src/menu.txt"));
    }

    // Clean, with the music decoded as check does by default.
    void checkFindsNothing()
    {
        TDiscSummary summary;
        const TProblems found = CheckDisc(m_disc, {}, summary);
        QVERIFY2(found.All().empty(), found.Text().constData());
        // One track and nine buttons, the same nine that everyCommand finds one command each for.
        QCOMPARE(summary.Tracks, 1);
        QVERIFY(summary.Items >= 2);
        QCOMPARE(summary.Buttons, 9);
    }

    // The same disc with the window's outline from the mask, as its skin's comment offers.
    void checkFindsNothingWithTheMask()
    {
        QTemporaryDir copy;
        QVERIFY(copyInto(m_disc, copy.path()));
        QFile skin(copy.filePath(QStringLiteral("src/skin.txt")));
        QVERIFY(skin.open(QIODevice::ReadOnly));
        QByteArray source = skin.readAll();
        skin.close();
        // Checked first because QByteArray::replace does nothing when the text is absent, and the
        // test would then build and check the unchanged skin.
        QVERIFY(source.contains("\n    corner 40\n"));
        source.replace("\n    corner 40\n", "\n    corner -1\n");
        QVERIFY(skin.open(QIODevice::WriteOnly | QIODevice::Truncate) && skin.write(source) == source.size());
        skin.close();
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("build"), copy.filePath(QStringLiteral("src")), copy.path()}, out), 0);
        const TProblems found = CheckDisc(copy.path(), {false});
        QVERIFY2(found.All().empty(), found.Text().constData());
    }

    // build src gives the content files new wrote, byte for byte, into another disc and into
    // the same one.
    void sourcesBuildTheContentFiles()
    {
        QTemporaryDir other;
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("build"), m_disc + QStringLiteral("/src"), other.path()}, out), 0);
        QVERIFY2(out.err.isEmpty(), out.err.constData());
        const QMap<QString, QByteArray> before = contents(m_disc);
        for (const TContentPart &part : kContentParts) {
            const QString name = QStringLiteral("/Dane/") + QLatin1String(part.content);
            QVERIFY(!before.value(name).isEmpty());
            // Each content file must also be non-empty in the first disc, so two empty files
            // cannot pass as equal.
            QCOMPARE(readAll(other.path() + name), before.value(name));
        }
        // Building back into m_disc must leave every file, src and the rest, byte for byte as
        // before; out still holds the first build's text, so only the exit status is checked here.
        QCOMPARE(RunDiscTool({QStringLiteral("build"), m_disc + QStringLiteral("/src"), m_disc}, out), 0);
        QCOMPARE(contents(m_disc), before);
    }

    // check --sources gives a content file's findings at the source line of the record they
    // come from; a source edited since the build is said, and its findings stay at the
    // content file.
    void findingsAtTheSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("records"); // the lines the finding may name, '|' between
        QTest::addColumn<QString>("severity");
        QTest::addColumn<bool>("built");
        QTest::newRow("menu: a missing target")
            << "menu.txt" << QByteArray("    target Dokumenty\\Czytaj.txt") << QByteArray("    target Dokumenty\\Brak.txt")
            << QByteArray("item Czytaj mnie") << "error" << true;
        QTest::newRow("menu: a Windows program")
            << "menu.txt" << QByteArray("powitaj.sh") << QByteArray("setup.exe") << QByteArray("item Powitanie")
            << "warning" << true;
        QTest::newRow("skin: a command beyond 255") << "skin.txt" << QByteArray("    command 2\n")
                                                    << QByteArray("    command 300\n") << QByteArray("button Zrzut")
                                                    << "error" << true;
        QTest::newRow("skin: a button in a rounded corner")
            << "skin.txt" << QByteArray("    top 334\n    left 44\n") << QByteArray("    top 0\n    left 0\n")
            << QByteArray("button Uruchom") << "warning" << true;
        QTest::newRow("skin: pictures of another size than the button")
            << "skin.txt" << QByteArray("    height 56\n    width 56\n") << QByteArray("    height 48\n    width 48\n")
            << QByteArray("button Uruchom") << "warning" << true;
        // The title box moved down overlaps the tree box, and the finding may be put at either
        // record, so both lines are accepted.
        QTest::newRow("skin: the title box over the tree")
            << "skin.txt" << QByteArray("title-box\n    top 24\n") << QByteArray("title-box\n    top 80\n")
            << QByteArray("title-box|tree-box") << "warning" << true;
        QTest::newRow("skin: a font that maps to nothing")
            << "skin.txt" << QByteArray("    title-font Verdana") << QByteArray("    title-font Comic Sans MS")
            << QByteArray("fonts") << "warning" << true;
        // Records are empty because this row never looks for a record's line, only for the
        // stale-source warning and the content file.
        QTest::newRow("skin edited since the build") << "skin.txt" << QByteArray("    command 2\n")
                                                     << QByteArray("    command 300\n") << QByteArray() << "error"
                                                     << false;
    }
    void findingsAtTheSources()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, records);
        QFETCH(QString, severity);
        QFETCH(bool, built);
        QTemporaryDir copy;
        QVERIFY(copyInto(m_disc, copy.path()));
        const QString sources = copy.filePath(QStringLiteral("src"));
        const QString sourcePath = sources + QLatin1Char('/') + source;
        QByteArray text = readAll(sourcePath);
        const qsizetype at = text.indexOf(from);
        QVERIFY2(at >= 0, from.constData());
        // Only the first occurrence is replaced, so from must pick out the one field meant, as "
        // command 2\n" does among the buttons' commands.
        text.replace(at, from.size(), to);
        TToolOutput out;
        QFile f(sourcePath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size());
        f.close();
        // The build has to succeed even with the error put in, since the finding is expected from
        // check, not from build.
        QCOMPARE(RunDiscTool({QStringLiteral("build"), sources, copy.path()}, out), 0);
        if (!built) {
            // Edited after the build: a comment alone would build the same bytes; another
            // command does not.
            text.replace("    command 3\n", "    command 4\n");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size());
            f.close();
        }
        // Cleared so that the build's messages cannot be taken for check's; check's exit status is
        // not compared, only its err text.
        out = {};
        RunDiscTool({QStringLiteral("check"), QStringLiteral("--no-music"), QStringLiteral("--sources"), sources, copy.path()},
                    out);
        const QString said = QString::fromUtf8(out.err);
        if (built) {
            bool found = false;
            for (const QByteArray &record : records.split('|')) {
                // The line is looked up in the source as built, after the edit: if "button Zrzut"
                // is its 30th line, err must hold the cleaned path followed by ":30: error: ".
                const int line = lineOf(readAll(sourcePath), record);
                QVERIFY2(line > 0, record.constData());
                found = found || said.contains(QDir::cleanPath(sourcePath) + QStringLiteral(":%1: %2: ").arg(line).arg(severity));
            }
            QVERIFY2(found, qPrintable(QString::fromUtf8(records) + QStringLiteral(" ") + severity + QStringLiteral("\n") + said));
            // The finding must move to the source, not also be said at the content file under
            // /Dane/.
            QVERIFY2(!said.contains(QStringLiteral("/Dane/")), qPrintable(said));
        } else {
            QVERIFY2(said.contains(QStringLiteral("skin.txt: warning: does not build to")), qPrintable(said));
            // With the source stale, the finding stays at the content file the skin builds to.
            QVERIFY2(said.contains(QStringLiteral("/Dane/Skin.vnls:")), qPrintable(said));
        }
    }

    // A field the player would stop at is said by build at the field's own line and column,
    // not at its record's.
    void buildSaysTheField_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("skin: a command that is no number") << "skin.txt" << QByteArray("    command 2\n")
                                                           << QByteArray("    command abc\n");
        QTest::newRow("menu: a level that is no number") << "menu.txt" << QByteArray("    level 1\n")
                                                         << QByteArray("    level x\n");
    }
    void buildSaysTheField()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QTemporaryDir copy;
        // Only the two sources are copied into a fresh src, and build writes into a disc folder
        // that does not exist yet.
        const QString sources = copy.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(sources));
        for (const char *name : {"menu.txt", "skin.txt"})
            QVERIFY(QFile::copy(m_disc + QStringLiteral("/src/") + QLatin1String(name), sources + QLatin1Char('/') + QLatin1String(name)));
        const QString path = sources + QLatin1Char('/') + source;
        QByteArray text = readAll(path);
        const qsizetype at = text.indexOf(from);
        QVERIFY2(at >= 0, from.constData());
        text.replace(at, from.size(), to);
        const int line = int(text.left(at).count('\n')) + 1;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size());
        f.close();
        TToolOutput out;
        // The build still ends with 0, because a field the player stops at is a warning here, not
        // a refusal.
        QCOMPARE(RunDiscTool({QStringLiteral("build"), sources, copy.filePath(QStringLiteral("disc"))}, out), 0);
        const QString where = QDir::cleanPath(path) + QStringLiteral(":%1:5: warning: the player stops reading here").arg(line);
        QVERIFY2(QString::fromUtf8(out.err).contains(where), qPrintable(where + QStringLiteral("\n") + QString::fromUtf8(out.err)));
    }

    // A button for every command, and the items' script can run.
    void everyCommand()
    {
        const QByteArray skin = DumpContent(TContentKind::Skin, readAll(m_disc + QStringLiteral("/Dane/Skin.vnls")));
        QSet<int> commands;
        // Commands are read from the dumped skin, where each sits indented on its own line; a set
        // drops repeats, so a command given to two buttons would show only once.
        static const QRegularExpression command(QStringLiteral("\\n +command (\\d+)"));
        for (auto m = command.globalMatch(QString::fromUtf8(skin)); m.hasNext();)
            commands.insert(m.next().captured(1).toInt());
        QCOMPARE(commands, QSet<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // The menu's program must keep its execute permission when new writes it.
        QVERIFY(QFileInfo(m_disc + QStringLiteral("/Programy/Powitanie/powitaj.sh")).isExecutable());
    }

    // A folder that holds anything, or a file, is refused and left as it was.
    void refuses_data()
    {
        QTest::addColumn<QString>("name");  // in a fresh temporary folder
        QTest::addColumn<QByteArray>("file"); // written there first: "NAME" a folder with that file, "-" the name as a file
        QTest::addColumn<QString>("text");
        QTest::newRow("a folder with a file") << "disc" << QByteArray("notes.txt") << "is not empty";
        QTest::newRow("a folder with a hidden file") << "disc" << QByteArray(".keep") << "is not empty";
        QTest::newRow("a folder with a disc") << "disc" << QByteArray("Dane/Menu.vnlm") << "is not empty";
        QTest::newRow("a file") << "disc" << QByteArray("-") << "is not a folder";
    }
    void refuses()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        // For "-" the target itself is written as a file; otherwise the file goes inside a target
        // folder, together with any folders in its own path, such as Dane.
        const QString written = file == "-" ? target : target + QLatin1Char('/') + QString::fromLatin1(file);
        // mkpath also succeeds for "-", where the path is the temporary folder itself, which
        // already exists.
        QVERIFY(QDir().mkpath(QFileInfo(written).path()));
        QFile f(written);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("mine\n") == 5);
        f.close();
        // The snapshot covers the whole temporary folder, so anything new writes beside the target
        // is caught too.
        const QMap<QString, QByteArray> before = contents(dir.path());

        TToolOutput out;
        // A refusal ends with 1, distinct from the 2 of a usage error.
        QCOMPARE(RunDiscTool({QStringLiteral("new"), target}, out), 1);
        QVERIFY2(out.err.contains(text.toUtf8()), out.err.constData());
        QVERIFY(out.out.isEmpty());
        QCOMPARE(contents(dir.path()), before);
    }

    // An empty folder is as good as a new one.
    void takesAnEmptyFolder()
    {
        QTemporaryDir dir;
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("new"), dir.path()}, out), 0);
        // Only the paths are compared: an empty folder given by absolute path gets the same files
        // as the disc made by a relative name.
        QCOMPARE(contents(dir.path()).keys(), contents(m_disc).keys());
    }

    void usage()
    {
        TToolOutput out;
        // Without a folder, new is a usage error: it ends with 2 and says so on err.
        QCOMPARE(RunDiscTool({QStringLiteral("new")}, out), 2);
        QVERIFY(out.err.contains("new takes one disc folder"));
        TToolOutput help;
        QCOMPARE(RunDiscTool({QStringLiteral("--help")}, help), 0);
        // The help lists new with its argument on a line of its own, indented by two spaces.
        QVERIFY(help.out.contains("\n  new DISC\n"));
    }
};

VORNELLE_GUI_TEST_MAIN(TestNew)
#include "test_new.moc"
