/*
 * Tests how ReadMenuFile and ParseMenu turn menu file bytes into a TMenuContent: the title and
 * header flags, one record per item line, a tree of nodes built from each item's level, and music
 * paths. Each case builds the file bytes in memory, writes them through ScratchFiles and reads
 * them back; menuWithLevels makes item lines from a list of levels, and shape flattens the
 * resulting tree so it can be compared as text. Failures are checked in two ways. ReadMenuFile
 * throws an Exception whose message is compared, while ParseMenu reports each error to a
 * TContentObserver, which KindsSeen records as line:field:kind.
 */
#include "content/ContentFile.h"
#include "content/ContentObserver.h"
#include "content/MenuFile.h"
#include "core/SysUtils.h"

#include "LowerTestMain.h"
#include "ScratchFiles.h"

#include <QTest>

namespace {

// A menu file from levels: items named A, B, C... with targets and descriptions of their own.
QByteArray menuWithLevels(const QList<int> &levels)
{
    // The header has three lines: a version line "3.0", a number line "1" and a title line that
    // starts with the \x01 marker, each ending in CRLF.
    QByteArray f = "3.0\r\n1\r\n\x01Title\r\n";
    char name = 'A';
    for (int level : levels) {
        // Each item line has five fields closed by \x04: level, caption, target, "BRAK" and a
        // description ending in \x05. For example, level 2 with name C gives
        // "\x022\x04C\x04tC\x04BRAK\x04dC\x05\x04". The literals are split because a hex escape
        // takes every hex digit after it, so "\x04BRAK" would be read as one escape.
        f += "\x02" + QByteArray::number(level) + "\x04" + QByteArray(1, name) + "\x04t" + QByteArray(1, name)
             + "\x04" "BRAK\x04" "d" + QByteArray(1, name) + "\x05\x04\r\n";
        ++name;
    }
    // The \x03 line ends the item list.
    f += "\x03\r\n";
    return f;
}

// Pre-order listing of the tree: caption and depth of each node.
QString shape(const TTreeNodes &nodes)
{
    QStringList out;
    for (int i = 0; i < nodes.Count(); ++i) {
        const TTreeNode *n = nodes.Item(i);
        out << QString::fromLatin1(n->Text()) + QString::number(n->Level());
    }
    return out.join(' ');
}

// What a checker is told of a file's errors: line:field:kind, in order.
struct KindsSeen final : TContentObserver
{
    QStringList seen;
    void Error(int line, int field, ErrorKind kind, const QByteArray &) override
    {
        // Any kind other than Convert and InOut is printed as "list".
        const char *name = kind == ErrorKind::Convert ? "convert" : kind == ErrorKind::InOut ? "inout" : "list";
        seen << QStringLiteral("%1:%2:%3").arg(line).arg(field).arg(QLatin1String(name));
    }
};

} // namespace

class TestMenuFile : public QObject
{
    Q_OBJECT

private:
    // The files are written with the .vnlm suffix that menu files use.
    ScratchFiles m_files{QStringLiteral(".vnlm")};

private slots:
    void levels_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QString>("tree");        // pre-order, caption + depth
        QTest::addColumn<QString>("parents");     // parent caption of each node in pre-order, '-' for top
        QTest::addColumn<QString>("error");       // empty when loading succeeds
        // A level can go at most one step deeper than the previous node. In "plain", D at level 2
        // falls under C, the most recent node at depth 1, and E at 0 starts a new top-level
        // branch.
        QTest::newRow("plain") << QList<int>{0, 1, 1, 2, 0, 1} << "A0 B1 C1 D2 E0 F1" << "- A A C - E" << "";
        QTest::newRow("back one") << QList<int>{0, 1, 2, 1} << "A0 B1 C2 D1" << "- A B A" << "";
        // B at level 2 follows A at level 0, so it is clamped to depth 1. C at level 1 then
        // becomes A's second child.
        QTest::newRow("jump then back") << QList<int>{0, 2, 1} << "A0 B1 C1" << "- A A" << "";
        // F is matched with B's depth and inserted before D and E.
        QTest::newRow("inserted before") << QList<int>{0, 1, 2, 0, 3, 2} << "A0 B1 C2 F2 D0 E1" << "- A B B - D"
                                         << "";
        // B at level 5 is clamped to depth 1. C at level 4 finds no node at that depth and fails,
        // so the tree keeps only A and B.
        QTest::newRow("no node of that depth") << QList<int>{0, 5, 4} << "A0 B1" << "- A" << "Invalid index";
        QTest::newRow("first not top") << QList<int>{1} << "" << "" << "Invalid index";
        // The table expects level 65536 to load at top level and -1 to load one step under the
        // previous node.
        QTest::newRow("65536 is top") << QList<int>{65536, 65536} << "A0 B0" << "- -" << "";
        QTest::newRow("-1 is deep") << QList<int>{0, -1} << "A0 B1" << "- A" << "";
    }
    void levels()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QString, tree);
        QFETCH(QString, parents);
        QFETCH(QString, error);
        TMenuContent c;
        QString got;
        try {
            // If loading throws, QCOMPARE is skipped and the message is kept. The tree and records
            // built before the failure are still checked below.
            QCOMPARE(ReadMenuFile(m_files.Write(menuWithLevels(levels)), c), TLoadResult::Loaded);
        } catch (const Exception &e) {
            got = QString::fromLatin1(e.Message());
        }
        // For a failing row, got holds the exception text. For a passing row, got stays empty,
        // which matches an empty error column.
        QCOMPARE(got, error);
        QCOMPARE(shape(c.Nodes), tree);
        QStringList ps;
        for (int i = 0; i < c.Nodes.Count(); ++i) {
            const TTreeNode *p = c.Nodes.Item(i)->Parent();
            ps << (p ? QString::fromLatin1(p->Text()) : QStringLiteral("-"));
        }
        QCOMPARE(ps.join(' '), parents);
        // A failing item has its record already: one more record than nodes.
        QCOMPARE(int(c.MenuRecs.size()), c.Nodes.Count() + (error.isEmpty() ? 0 : 1));
        // Record i points at the node that had index i when it was read; later insertions
        // shift that, so the check holds where the tree kept the file's order.
        for (size_t i = 0; i < size_t(c.Nodes.Count()) && QTest::currentDataTag() != QLatin1String("inserted before"); ++i)
            QCOMPARE(c.MenuRecs[i].Node, static_cast<void *>(c.Nodes.Item(int(i))->DataSlot()));
    }

    void recordsFollowIndexes()
    {
        // In the jump case the nodes F, D and E show the records of D, E and F.
        TMenuContent c;
        ReadMenuFile(m_files.Write(menuWithLevels({0, 1, 2, 0, 3, 2})), c);
        QCOMPARE(c.Nodes.Item(3)->Text(), QByteArray("F"));
        QCOMPARE(c.MenuRecs[3].Caption, QByteArray("D"));
        QCOMPARE(c.Nodes.Item(5)->Text(), QByteArray("E"));
        QCOMPARE(c.MenuRecs[5].Caption, QByteArray("F"));
    }

    void fields()
    {
        const QByteArray file = "3.0\n0\n\x01Moja p\xb3yta\n"
                                "\x02" "0\x04Gra\x04Gry\\setup.exe\x04Shots\\a.jpg\x04L1\x05L2\x05\x04\n"
                                "\x07skipped\n"
                                "\x06Muzyka\\a.mid\n"
                                "\n"
                                "\x02" "0\x04" "Four\x04T\x04S\x04\n"
                                "\x02" "1\x04OnlyThree\x04T\x04S\n"
                                "\x03\n"
                                "\x02" "0\x04" "After\x04\x04\x04\x04\n"
                                "\x06never\n";
        TMenuContent c;
        try {
            QCOMPARE(ReadMenuFile(m_files.Write(file), c), TLoadResult::Loaded);
        } catch (const Exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(!c.TerminateRequested);
        QVERIFY(c.HasTitle);
        QCOMPARE(c.Title, QByteArray("Moja p\xb3yta"));
        // Three records are expected: Gra, Four and OnlyThree. The \x07 line, the empty line and
        // the After item after \x03 add nothing.
        QCOMPARE(int(c.MenuRecs.size()), 3);
        QCOMPARE(c.MenuRecs[0].Caption, QByteArray("Gra"));
        QCOMPARE(c.MenuRecs[0].Target, QByteArray("Gry\\setup.exe"));
        QCOMPARE(c.MenuRecs[0].Screenshot, QByteArray("Shots\\a.jpg"));
        // The description is kept raw, including its \x05 bytes.
        QCOMPARE(c.MenuRecs[0].Description, QByteArray("L1\x05L2\x05"));
        // Four closes only level, caption, target and screenshot, so its description stays empty.
        QCOMPARE(c.MenuRecs[1].Description, QByteArray());
        // The unterminated S of OnlyThree is not taken as its screenshot.
        QCOMPARE(c.MenuRecs[2].Screenshot, QByteArray());
        // Only the music line before \x03 is collected; "never" is not.
        QCOMPARE(c.MusicPaths, std::vector<QByteArray>{QByteArray("Muzyka\\a.mid")});
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("items");
        // Each row gives the expected TerminateRequested and HasTitle flags and the item count.
        // The version line is matched loosely: "3.0 ", "3.00" and "3,0" all set TerminateRequested
        // when the number line is 1.
        QTest::newRow("trailing blank") << QByteArray("3.0 \n1\n\x01T\n\x02" "0\x04" "a\x04\x04\x04\x04\n") << true << true << 1;
        QTest::newRow("3.00") << QByteArray("3.00\n1\n\x01T\n") << true << true << 0;
        QTest::newRow("comma") << QByteArray("3,0\n1\n\x01T\n") << true << true << 0;
        // Without the \x01 marker there is no title, and neither the item nor the music line is
        // read.
        QTest::newRow("no title marker") << QByteArray("3.0\n1\nT\n\x02" "0\x04" "a\x04\x04\x04\x04\n\x06m\n") << false
                                         << false << 0;
        QTest::newRow("number on later line") << QByteArray("3.0\n\n7\n\x01T\n") << false << true << 0;
        // The last item has no line break and is still read, but TerminateRequested stays false.
        QTest::newRow("no end line") << QByteArray("3.0\n1\n\x01T\n\x02" "0\x04" "a\x04\x04\x04\x04") << false << true
                                     << 1;
    }
    void header()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, terminate);
        QFETCH(bool, title);
        QFETCH(int, items);
        TMenuContent c;
        QCOMPARE(ReadMenuFile(m_files.Write(file), c), TLoadResult::Loaded);
        QCOMPARE(c.TerminateRequested, terminate);
        QCOMPARE(c.HasTitle, title);
        QCOMPARE(int(c.MenuRecs.size()), items);
        if (!title)
            QVERIFY(c.MusicPaths.empty());
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("records");
        QTest::newRow("bad number line")
            << QByteArray("3.0\nabc\n\x01T\n") << QByteArray("Invalid numeric input") << 0;
        QTest::newRow("bad level")
            << QByteArray("3.0\n1\n\x01T\n\x02" "0\x04" "a\x04\x04\x04\x04\n\x02" "1x\x04" "b\x04\n")
            << QByteArray("'1x' is not a valid integer value") << 2;
    }
    void errors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, message);
        QFETCH(int, records);
        TMenuContent c;
        try {
            ReadMenuFile(m_files.Write(file), c);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        // The record count is checked after the throw, so partial content survives the error.
        QCOMPARE(int(c.MenuRecs.size()), records);
    }

    // The kind a checker learns of each error matches the error the player would stop at.
    void observedKinds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("seen");
        QTest::newRow("bad number line") << QByteArray("3.0\nabc\n\x01T\n") << "2:0:inout";
        QTest::newRow("bad level") << QByteArray("3.0\n1\n\x01T\n\x02" "0\x04" "a\x04\x04\x04\x04\n\x02" "1x\x04" "b\x04\n")
                                   << "5:1:convert";
        QTest::newRow("no node of that depth") << menuWithLevels({0, 5, 4}) << "6:1:list";
        QTest::newRow("first not top") << menuWithLevels({1}) << "4:1:list";
        // Both errors come from one pass, so ParseMenu with an observer goes on past the first
        // one.
        QTest::newRow("bad number and level") << QByteArray("3.0\nx\n\x01T\n\x02" "y\x04" "a\x04\x04\x04\x04\n")
                                              << "2:0:inout 4:1:convert";
        QTest::newRow("none") << menuWithLevels({0, 1}) << "";
    }
    void observedKinds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, seen);
        TContentFile reader = TContentFile::FromBytes(file);
        TMenuContent c;
        KindsSeen observer;
        // ParseMenu reads from an in-memory TContentFile, so no file is written here.
        ParseMenu(reader, c, &observer);
        QCOMPARE(observer.seen.join(QLatin1Char(' ')), seen);
    }

    void missing()
    {
        TMenuContent c;
        // A path that does not exist gives Missing rather than throwing.
        QCOMPARE(ReadMenuFile(m_files.FilePath("nothing.vnlm"), c), TLoadResult::Missing);
        QCOMPARE(ReadMenuFile(m_files.Path(), c), TLoadResult::Missing); // a folder is no file
    }
};

QTEST_GUILESS_MAIN(TestMenuFile)
#include "test_menufile.moc"
