/*
 * Tests the folder copy on real temporary trees: each test builds a source with nested, empty,
 * hidden and Polish-named entries, runs CopyFolder into a destination and compares SHA-256
 * snapshots of both trees. init replaces the application's message box with a hook that records
 * caption, flags and text and answers OK, and clears the conflict and progress hooks, so each test
 * starts with no boxes and default copy behaviour. Tests then set those hooks to answer a conflict
 * or to press cancel after the first file. The read-only and full-disk cases mount a small tmpfs
 * and are skipped unless run as root.
 */
#include "TestMain.h"

#include "platform/Application.h"
#include "platform/FolderCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Skopiuj plik....");
const QString kSource = QStringLiteral("Gra Źółć ąę");

// Parent folders are made first, so makeTree can write deep paths directly; a failed open or short
// write fails the current test, though QVERIFY and QCOMPARE return only from this helper.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as a marker text, so a missing file never compares equal to
// an empty one such as pusty.txt.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The generator is seeded, so a seed always gives the same bytes; size / 4 words are filled, e.g.
// 4096 bytes take 1024 words.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Every entry under a folder: relative path, and a hash for files ("dir" for folders).
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Drops the root and its separator: root "/t/src" and path "/t/src/Dane/a" give "Dane/a".
        const QString rel = path.mid(root.size() + 1);
        // Tested before isDir and before hashing, because both follow a link: a link is recorded
        // as such and its target is never read.
        if (info.isSymLink())
            entries[rel] = "link";
        else if (info.isDir())
            entries[rel] = "dir";
        else
            entries[rel] = QCryptographicHash::hash(read(path), QCryptographicHash::Sha256).toHex();
    }
    return entries;
}

// A source tree with nested and empty folders, a few MB file and Polish names.
QString makeTree(const QTemporaryDir &dir)
{
    const QString src = dir.filePath(QStringLiteral("zrodlo/") + kSource);
    write(src + "/czytaj mnie.txt", "Zażółć gęślą jaźń\r\n");
    // Over 3 MB and not a multiple of a block; in fullDisk this is the file that cannot fit into
    // 256k.
    write(src + "/Dane/duży plik.bin", noise(3 * 1024 * 1024 + 17, 7));
    write(src + "/Dane/a/b/c/głęboko.dat", noise(4096, 9));
    // Hidden, so it is only seen because snapshot asks for QDir::Hidden.
    write(src + "/.ukryty", "hidden");
    write(src + "/pusty.txt", QByteArray());
    QDir().mkpath(src + "/Pusty folder");
    QDir().mkpath(src + "/Dane/a/pusty");
    return src;
}

bool mountTmpfs(const QString &where, const QString &options)
{
    // Mounting needs root, so any other user gets false without trying and the caller skips the
    // test.
    if (::geteuid() != 0)
        return false;
    return QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", where}) == 0;
}

void unmount(const QString &where)
{
    QProcess::execute(QStringLiteral("umount"), {where});
}

} // namespace

class TestFolderCopy : public QObject
{
    Q_OBJECT

private:
    QStringList m_boxes;
    QStringList m_asked;

private slots:
    void init()
    {
        m_boxes.clear();
        m_asked.clear();
        Application().SetMessageBoxHook([this](const QString &text, const QString &caption, unsigned flags) {
            // The flags go in as hex, which is why later tests look for "|30|" after the title.
            m_boxes << QStringLiteral("%1|%2|%3").arg(caption).arg(flags, 0, 16).arg(text);
            return int(IDOK);
        });
        // Resetting matters because a hook left from a finished test would still hold references
        // to that test's locals.
        SetCopyConflictHook({});
        SetCopyProgressHook({});
    }

    void treeArrivesIdentical()
    {
        QTemporaryDir dir;
        const QString src = makeTree(dir);
        // Links are left out: the one pointing outside is never followed, the inner one not
        // recreated.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), src + "/na zewnątrz"));
        QVERIFY(QFile::link(QStringLiteral("czytaj mnie.txt"), src + "/wewnątrz"));
        const QString dest = dir.filePath(QStringLiteral("cel"));
        QDir().mkpath(dest);
        const auto before = snapshot(src);

        // The folder itself, not just its contents, goes into dest, so dest ends up holding the
        // single entry kSource.
        QCOMPARE(CopyFolder(src, dest, kTitle), int(kCopyOk));

        // The source must come out unchanged, checked entry by entry against the snapshot taken
        // before.
        QCOMPARE(snapshot(src), before);
        auto expected = before;
        expected.remove(QStringLiteral("na zewnątrz"));
        expected.remove(QStringLiteral("wewnątrz"));
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kSource});
        QCOMPARE(snapshot(dest + "/" + kSource), expected);
        QVERIFY(m_boxes.isEmpty());
    }

    void conflicts_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("replace") << int(TCopyConflict::Replace) << int(kCopyOk) << QByteArray("Zażółć gęślą jaźń\r\n");
        QTest::newRow("skip") << int(TCopyConflict::Skip) << int(kCopyOk) << QByteArray("stary");
        QTest::newRow("cancel") << int(TCopyConflict::Cancel) << int(kCopyCancelled) << QByteArray("stary");
    }
    void conflicts()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(QByteArray, kept);
        QTemporaryDir dir;
        const QString src = makeTree(dir);
        const QString dest = dir.filePath(QStringLiteral("cel"));
        const QString existing = dest + "/" + kSource + "/czytaj mnie.txt";
        write(existing, "stary");
        const auto before = snapshot(src);
        // Records each path the copy asks about and gives every one the row's answer.
        SetCopyConflictHook([&](const QString &path) {
            m_asked << path;
            return TCopyConflict(answer);
        });

        QCOMPARE(CopyFolder(src, dest, kTitle), result);

        // Exactly one question, and it is about the file written there beforehand.
        QCOMPARE(m_asked, QStringList{existing});
        QCOMPARE(read(existing), kept);
        QCOMPARE(snapshot(src), before);
        // No half-written or temporary file is left beside the kept one.
        const QStringList names = QDir(dest + "/" + kSource).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            QVERIFY2(QFileInfo::exists(src + "/" + name), qPrintable(name));
        // After Replace or Skip the rest of the tree still arrives, checked on the large file.
        if (result == kCopyOk)
            QCOMPARE(read(dest + "/" + kSource + "/Dane/duży plik.bin"), read(src + "/Dane/duży plik.bin"));
    }

    void cancelInTheProgressWindow()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("zrodlo/") + kSource);
        for (int i = 0; i < 6; ++i)
            write(src + QStringLiteral("/plik %1.bin").arg(i), noise(256 * 1024, quint32(i)));
        const QString dest = dir.filePath(QStringLiteral("cel"));
        QDir().mkpath(dest);
        const auto before = snapshot(src);
        QString title;
        // Pressing the window's own cancel button once the first file is reported tests the real
        // button path, not a hook answer.
        SetCopyProgressHook([&](QWidget *progress, qint64 files, qint64) {
            title = progress->windowTitle();
            if (files == 1)
                progress->findChild<QPushButton *>(QStringLiteral("Anuluj"))->click();
        });

        QCOMPARE(CopyFolder(src, dest, kTitle), int(kCopyCancelled));

        QCOMPARE(title, kTitle);
        QCOMPARE(snapshot(src), before);
        const auto copied = snapshot(dest + "/" + kSource);
        // Only the file finished before cancelling remains, and it is whole: its hash matches the
        // source's.
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.first(), before.value(copied.firstKey()));
        QVERIFY(m_boxes.isEmpty());
    }

    void intoItself_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("itself") << QString();
        QTest::newRow("its subfolder") << QStringLiteral("/Dane/a");
        // The parent as destination puts the copy at parent/kSource, which is the source itself.
        QTest::newRow("its parent: the copy would be itself") << QStringLiteral("/..");
    }
    void intoItself()
    {
        QFETCH(QString, destination);
        QTemporaryDir dir;
        const QString src = makeTree(dir);
        const auto before = snapshot(src);

        QCOMPARE(CopyFolder(src, src + destination, kTitle), int(kCopyRefused));

        QCOMPARE(snapshot(src), before);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes.first().startsWith(kTitle + "|30|"));
    }

    void readOnlyDestination()
    {
        QTemporaryDir dir;
        const QString src = makeTree(dir);
        const QString dest = dir.filePath(QStringLiteral("tylko do odczytu"));
        QDir().mkpath(dest);
        // A read-only mount is used because root ignores chmod permissions.
        if (!mountTmpfs(dest, QStringLiteral("size=1m,ro")))
            QSKIP("a read-only file system needs mount (root); chmod does not stop root");
        const int result = CopyFolder(src, dest, kTitle);
        // Listed before unmounting, since afterwards the path shows the folder underneath instead
        // of the mount.
        const QStringList left = QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        unmount(dest);

        QCOMPARE(result, int(kCopyFailed));
        QVERIFY(left.isEmpty());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(kTitle + "|30|Nie można utworzyć folderu"), qPrintable(m_boxes.first()));
    }

    void fullDisk()
    {
        QTemporaryDir dir;
        const QString src = makeTree(dir);
        const QString dest = dir.filePath(QStringLiteral("mały dysk"));
        QDir().mkpath(dest);
        // Small files fit into 256k but the 3 MB file cannot, so the copy fails part way through.
        if (!mountTmpfs(dest, QStringLiteral("size=256k")))
            QSKIP("a small file system needs mount (root)");
        const int result = CopyFolder(src, dest, kTitle);
        const auto copied = snapshot(dest + "/" + kSource);
        unmount(dest);

        QCOMPARE(result, int(kCopyFailed));
        // What fitted stays, whole; the file that did not fit is not there at all.
        const auto source = snapshot(src);
        QVERIFY(!copied.contains(QStringLiteral("Dane/duży plik.bin")));
        // Each entry that did arrive hashes the same as its source, so nothing truncated is left
        // behind.
        for (auto it = copied.cbegin(); it != copied.cend(); ++it)
            QCOMPARE(it.value(), source.value(it.key()));
        QCOMPARE(m_boxes.size(), 1);
        // The single error box names the file that did not fit.
        QVERIFY2(m_boxes.first().contains(QStringLiteral("duży plik.bin")), qPrintable(m_boxes.first()));
    }
};

VORNELLE_TEST_MAIN(TestFolderCopy)
#include "test_foldercopy.moc"
