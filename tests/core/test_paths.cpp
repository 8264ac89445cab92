/*
 * Tests the player's path helpers: the root folder, the settings read from the environment, the
 * recognition of dynamic loader names and the program path derived from them, and TContentPath,
 * which joins a menu path to a disc root and finds its local file. initTestCase builds one tree of
 * files in a temporary folder shared by the local-path, existence and content-path tests. Content
 * paths may use backslashes or slashes in any letter case; DiscPath resolves "." and ".." by name
 * without going above the root, and a path finds its local file once and keeps it.
 */
#include "LowerTestMain.h"

#include "core/Paths.h"
#include "core/PlayerSettings.h"
#include "core/SettingNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestPaths : public QObject
{
    Q_OBJECT

private:
    // Shared by every test of the object and filled once by initTestCase.
    QTemporaryDir m_dir;

    void touch(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        // Parent folders are made first, since opening the file does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }

private slots:
    // The player's root: the one asked for (made absolute, with a trailing '/'), else the
    // executable's folder.
    void discRootDir()
    {
        // An empty request falls back to ExecutableDir; a relative one is resolved against the
        // current folder, and a trailing '/' already present is not doubled.
        QCOMPARE(DiscRootDir(QString()), ExecutableDir());
        QCOMPARE(DiscRootDir(m_dir.path()), m_dir.path() + QLatin1Char('/'));
        QCOMPARE(DiscRootDir(QStringLiteral("relative/disc/")), QDir::currentPath() + QStringLiteral("/relative/disc/"));
    }

    // What the environment asks of the player, read once: the root as given, the boxes for
    // anything but nothing or "0".
    void settingsFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("boxes");
        QTest::addColumn<bool>("boxesAsked");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << false;
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << false;
        QTest::newRow("boxes 0") << QByteArray("/disc") << QByteArray("0") << false;
        QTest::newRow("boxes 1") << QByteArray("/disc") << QByteArray("1") << true;
        QTest::newRow("boxes yes") << QByteArray("relative") << QByteArray("yes") << true;
    }
    void settingsFromEnvironment()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, boxes);
        QFETCH(bool, boxesAsked);
        // A null QByteArray unsets the variable while an empty one sets it to an empty value, so
        // the rows "nothing set" and "empty" try both and expect the same settings.
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set(SettingName::kRoot, root);
        set(SettingName::kBoxes, boxes);
        set(SettingName::kPlaceFile, "place");
        set(SettingName::kStartTrace, "trace");
        set(SettingName::kLoopGaps, QByteArray());
        const TPlayerSettings settings = TPlayerSettings::FromEnvironment();
        // Unset before any QCOMPARE can return early, so no later row or test sees them.
        for (const char *name : {SettingName::kRoot, SettingName::kBoxes, SettingName::kPlaceFile, SettingName::kStartTrace})
            qunsetenv(name);
        // Root is kept as given, not made absolute: the row with "relative" expects "relative".
        QCOMPARE(settings.Root, QString::fromLatin1(root));
        QCOMPARE(settings.Boxes, boxesAsked);
        QCOMPARE(settings.PlaceFile, QStringLiteral("place"));
        QCOMPARE(settings.StartTrace, QStringLiteral("trace"));
        QVERIFY(settings.LoopGaps.isEmpty());
    }

    void dynamicLoaderName_data()
    {
        // The rows accept ld, then optionally '-' with a lower-case part or 64, then .so with
        // optional numbered suffixes; they reject a prefix before ld, another extension, an empty
        // part after '-', upper case and a trailing dot with no number.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loader");
        QTest::newRow("x86-64") << "ld-linux-x86-64.so.2" << true;
        QTest::newRow("i386") << "ld-linux.so.2" << true;
        QTest::newRow("arm64") << "ld-linux-aarch64.so.1" << true;
        QTest::newRow("versioned") << "ld-2.36.so" << true;
        QTest::newRow("ppc64") << "ld64.so.2" << true;
        QTest::newRow("the player") << "vornelle" << false;
        QTest::newRow("a library") << "libld-linux.so.2" << false;
        QTest::newRow("a script") << "ld-linux.sh" << false;
        QTest::newRow("prefix only") << "ld-linux-x86-64.so.2.bak" << false;
        QTest::newRow("versioned, numbered") << "ld-2.36.so.1" << true;
        QTest::newRow("no version") << "ld-.so" << false;
        QTest::newRow("bare") << "ld.so" << true;
        QTest::newRow("upper case") << "ld-linux-X86.so.2" << false;
        QTest::newRow("empty number") << "ld-linux.so." << false;
    }

    // Started through the loader, the program is argv[0], made absolute; else the image.
    void dynamicLoaderName()
    {
        QFETCH(QString, name);
        QFETCH(bool, loader);
        QCOMPARE(IsDynamicLoaderName(name), loader);
    }

    void programPath_data()
    {
        // A non-loader image is the program even when argv0 names something else; under a loader
        // argv0 wins, made absolute with "./" dropped. A loader is known by its file name even in
        // memory or with " (deleted)" after it, and with no argv0 the loader's own path is
        // returned.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("program");
        const QString disc = m_dir.path();
        QTest::newRow("direct") << disc + "/vornelle" << "/elsewhere/vornelle" << disc + "/vornelle";
        QTest::newRow("loader, absolute")
            << "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2" << disc + "/vornelle" << disc + "/vornelle";
        QTest::newRow("loader, relative") << "/lib/ld-linux.so.2" << "disc/./vornelle"
                                          << QDir::currentPath() + "/disc/vornelle";
        QTest::newRow("loader in memory")
            << "/memfd:ld-linux-x86-64.so.2 (deleted)" << disc + "/vornelle" << disc + "/vornelle";
        QTest::newRow("loader removed") << "/media/disc/.vornelle/lib/ld-linux-x86-64.so.2 (deleted)"
                                        << disc + "/vornelle" << disc + "/vornelle";
        QTest::newRow("other memory file") << "/memfd:vornelle (deleted)" << disc + "/x"
                                           << "/memfd:vornelle (deleted)";
        QTest::newRow("loader, no argv0") << "/lib/ld-linux.so.2" << "" << "/lib/ld-linux.so.2";
    }

    void programPath()
    {
        QFETCH(QString, image);
        QFETCH(QString, argv0);
        QFETCH(QString, program);
        QCOMPARE(ProgramPath(image, argv0), program);
    }

    // A player started directly finds its support folder beside itself.
    void supportDir()
    {
        // Run directly by the test runner, the test sees no loader, and ExecutableDir is the
        // application folder with a trailing '/'.
        QCOMPARE(SupportDir(), ExecutableDir() + QStringLiteral(".vornelle/"));
        QCOMPARE(ExecutableDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        QCOMPARE(RunningLoader(), QString());
    }

    void initTestCase()
    {
        // Names on disk use mixed case and Polish letters, so matching in another case is tested
        // beyond ASCII.
        touch(QString::fromUtf8("Gry/Demo/Setup.EXE"));
        touch(QString::fromUtf8("Zrzuty/Żółw.bmp"));
        touch(QStringLiteral("exact/a b.txt"));
        // The C++ literal holds one backslash: a real folder name on this system that contains a
        // backslash.
        touch(QStringLiteral("mount\\point/Gry/Setup.exe"));
        // A disc one folder down, with a file beside it.
        touch(QStringLiteral("disc/Gry/Demo/Setup.EXE"));
        touch(QString::fromUtf8("disc/Zrzuty/Żółw.bmp"));
        touch(QStringLiteral("outside.txt"));
    }

    void localPath_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("local");
        // Content may use backslashes and any case; the local result takes each existing name's
        // case from disk and uses '/'.
        QTest::newRow("backslashes, other case") << "GRY\\demo\\setup.exe" << "Gry/Demo/Setup.EXE";
        QTest::newRow("Polish letters, other case") << QString::fromUtf8("zrzuty\\żółw.BMP") << QString::fromUtf8("Zrzuty/Żółw.bmp");
        QTest::newRow("exact with space") << "exact\\a b.txt" << "exact/a b.txt";
        // Names that exist take the disk's case; from the first missing one the tail is kept as
        // written, so gry\nothing\x.txt gives Gry/nothing/x.txt.
        QTest::newRow("missing tail kept") << "gry\\nothing\\x.txt" << "Gry/nothing/x.txt";
        QTest::newRow("folder") << "gry\\" << "Gry/";
        // A folder of this system whose name holds a backslash, under a content path.
        QTest::newRow("backslash in a real name") << "mount\\point/gry\\setup.exe" << "mount\\point/Gry/Setup.exe";
    }
    void localPath()
    {
        QFETCH(QString, content);
        QFETCH(QString, local);
        const QString root = m_dir.path() + QLatin1Char('/');
        QCOMPARE(TContentPath(root + content).Local(), root + local);
    }

    // "." and ".." of a content path are resolved by their names and stop at the disc's root;
    // the rest of the path is kept as written.
    void discPath_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "Gry\\setup.exe" << "Gry\\setup.exe";
        QTest::newRow("up and out") << "..\\..\\..\\..\\tmp\\x.sh" << "tmp\\x.sh";
        QTest::newRow("in and further up") << "Gry\\..\\..\\setup.sh" << "setup.sh";
        // Trace: "." is dropped and "Demo" is cancelled by the ".." after it, leaving
        // Gry\setup.exe; each ".." past the root is dropped, as in the rows above.
        QTest::newRow("dot and up") << "Gry\\.\\Demo\\..\\setup.exe" << "Gry\\setup.exe";
        QTest::newRow("slashes") << "../../etc/passwd" << "etc/passwd";
        // Separators are kept as written: a\b/../c keeps the backslash after a and gives a\c.
        QTest::newRow("mixed separators") << "a\\b/../c" << "a\\c";
        QTest::newRow("three dots are a name") << "Gry\\...\\a" << "Gry\\...\\a";
        QTest::newRow("only up") << ".." << "";
        QTest::newRow("up to a folder") << "Gry\\Demo\\..\\" << "Gry\\";
        // The leading '/' is kept after the root, so the expected text is "/media/cd//etc/passwd".
        QTest::newRow("absolute stays under the root") << "/etc/../etc/passwd" << "/etc/passwd";
        QTest::newRow("empty") << "" << "";
    }
    void discPath()
    {
        QFETCH(QString, content);
        QFETCH(QString, path);
        // The root is prefixed as given; only the content part is resolved.
        QCOMPARE(DiscPath(QStringLiteral("/media/cd/"), content).Text(), "/media/cd/" + path);
    }

    void existence()
    {
        const QString root = m_dir.path() + QLatin1Char('/');
        // Existence is checked without regard to case; a folder is not a file, a file is not a
        // folder, and an empty TContentPath is neither.
        QVERIFY(FileExists(TContentPath(root + "gry\\demo\\SETUP.exe")));
        QVERIFY(!FileExists(TContentPath(root + "gry\\demo")));
        QVERIFY(DirectoryExists(TContentPath(root + "gry\\demo")));
        QVERIFY(!DirectoryExists(TContentPath(root + "gry\\demo\\setup.exe")));
        QVERIFY(!DirectoryExists(TContentPath()));
        QVERIFY(!FileExists(TContentPath()));
    }

    // A path of the menu file, joined to the disc's root: what it shows, the local file it
    // names, and whether that file or folder is there. ".." stops at the root, so a file
    // beside the disc (outside.txt, one folder above the root) is never reached.
    void contentPath_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");  // after the root
        QTest::addColumn<QString>("local"); // after the root
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("backslashes, other case") << "gry\\demo\\setup.exe" << "gry\\demo\\setup.exe" << "Gry/Demo/Setup.EXE" << true << false;
        QTest::newRow("slashes") << "Gry/Demo/Setup.EXE" << "Gry/Demo/Setup.EXE" << "Gry/Demo/Setup.EXE" << true << false;
        QTest::newRow("a folder") << "GRY\\DEMO" << "GRY\\DEMO" << "Gry/Demo" << false << true;
        QTest::newRow("Polish letters, other case") << QString::fromUtf8("ZRZUTY\\ŻÓŁW.BMP") << QString::fromUtf8("ZRZUTY\\ŻÓŁW.BMP")
                                                    << QString::fromUtf8("Zrzuty/Żółw.bmp") << true << false;
        QTest::newRow("missing file") << "gry\\demo\\brak.exe" << "gry\\demo\\brak.exe" << "Gry/Demo/brak.exe" << false << false;
        QTest::newRow("missing folder on the way") << "brak\\demo\\setup.exe" << "brak\\demo\\setup.exe" << "brak/demo/setup.exe" << false << false;
        // outside.txt exists one folder above the root, yet ".." stops at the root, so the path
        // names a missing disc/outside.txt and both checks are false.
        QTest::newRow("up past the root") << "..\\outside.txt" << "outside.txt" << "outside.txt" << false << false;
        // Both ".." are dropped at the root, then the rest resolves as usual.
        QTest::newRow("far up, then in") << "..\\..\\gry\\demo\\setup.exe" << "gry\\demo\\setup.exe" << "Gry/Demo/Setup.EXE" << true << false;
        QTest::newRow("in, up and in again") << "Gry\\..\\Zrzuty\\..\\..\\outside.txt" << "outside.txt" << "outside.txt" << false << false;
        // Empty content names the root itself, which is a folder.
        QTest::newRow("the root itself") << "" << "" << "" << false << true;
    }
    void contentPath()
    {
        QFETCH(QString, content);
        QFETCH(QString, text);
        QFETCH(QString, local);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        const QString root = m_dir.filePath(QStringLiteral("disc")) + QLatin1Char('/');
        const TContentPath path = DiscPath(root, content);
        QCOMPARE(path.Text(), root + text);
        QCOMPARE(path.Local(), root + local);
        QCOMPARE(FileExists(path), file);
        QCOMPARE(DirectoryExists(path), folder);
        // Every copy names the same file.
        const TContentPath copy = path;
        QCOMPARE(copy.Local(), root + local);
        QVERIFY(copy == path);
    }

    // The local file is found once, on the first call: the path keeps it, while a path made
    // afterwards finds what is there by then.
    void contentPathResolvedOnce()
    {
        // A folder of its own, so the file created below leaves the shared tree untouched.
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + QStringLiteral("Zrzuty")));
        const TContentPath shot = DiscPath(root, QStringLiteral("zrzuty\\a.jpg"));
        // The folder takes its disk case; the missing file keeps the written a.jpg.
        QCOMPARE(shot.Local(), root + QStringLiteral("Zrzuty/a.jpg"));
        QFile f(root + QStringLiteral("Zrzuty/A.JPG"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A.JPG, made after the first call, is not seen: the path keeps a.jpg, and on a
        // case-sensitive file system FileExists finds nothing there.
        QCOMPARE(shot.Local(), root + QStringLiteral("Zrzuty/a.jpg"));
        QVERIFY(!FileExists(shot));
        const TContentPath again = DiscPath(root, QStringLiteral("zrzuty\\a.jpg"));
        // A path made now matches A.JPG.
        QCOMPARE(again.Local(), root + QStringLiteral("Zrzuty/A.JPG"));
        QVERIFY(FileExists(again));
    }

    // The folder of an item's file, for the copy: the text's folder part, without a trailing
    // separator.
    void contentPathFolder()
    {
        const TContentPath file = DiscPath(QStringLiteral("/media/cd/"), QStringLiteral("Gry\\Demo\\setup.exe"));
        // Only the last backslash splits: the folder part keeps its inner separator and loses the
        // trailing one.
        QCOMPARE(ExtractFileDir(file).Text(), QStringLiteral("/media/cd/Gry\\Demo"));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
