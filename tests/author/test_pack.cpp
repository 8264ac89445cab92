#include "LowerTestMain.h"

#include "AuthorFixtures.h"
#include "author/DiscTool.h"
#include "author/Pack.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs a tool, returning its standard output; fails the test when it does not succeed.
QByteArray tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(' ')), p.readAllStandardError().constData());
        return "FAILED";
    }
    return p.readAllStandardOutput();
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
}

} // namespace

class TestPack : public QObject
{
    Q_OBJECT

private slots:
    void isoVolumeLabel_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::newRow("Polish letters") << QString::fromUtf8("Płyta źródłowa Łąki") << "PLYTA_ZRODLOWA_LAKI";
        QTest::newRow("punctuation runs") << "  Vornelle 3 -- demo!  " << "VORNELLE_3_DEMO";
        QTest::newRow("nothing usable") << QString::fromUtf8("—…") << "VORNELLE";
        QTest::newRow("cut to 32") << QString(40, QLatin1Char('a')) << QString(32, QLatin1Char('A'));
        QTest::newRow("no trailing _ after the cut") << QString(31, QLatin1Char('a')) + " b" << QString(31, QLatin1Char('A'));
    }

    void isoVolumeLabel()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QCOMPARE(IsoVolumeLabel(title), label);
    }

    void maxGlibcVersion()
    {
        QCOMPARE(MaxGlibcVersion({"2.2.5", "2.34", "2.4", "2.14"}), QStringLiteral("2.34"));
        QCOMPARE(MaxGlibcVersion({"2.9", "2.10"}), QStringLiteral("2.10"));
        QCOMPARE(MaxGlibcVersion({}), QString());
    }

    void leftToSystem_data()
    {
        QTest::addColumn<QString>("soname");
        QTest::addColumn<bool>("left");
        QTest::newRow("the kernel's") << "linux-vdso.so.1" << true;
        QTest::newRow("loader") << "ld-linux-x86-64.so.2" << true;
        QTest::newRow("glibc") << "libc.so.6" << false;
        QTest::newRow("libm") << "libm.so.6" << false;
        QTest::newRow("X") << "libX11.so.6" << false;
        QTest::newRow("xcb") << "libxcb.so.1" << false;
        QTest::newRow("GL") << "libGLX.so.0" << false;
        QTest::newRow("Qt") << "libQt6Core.so.6" << false;
        QTest::newRow("C++") << "libstdc++.so.6" << false;
    }

    void leftToSystem()
    {
        QFETCH(QString, soname);
        QFETCH(bool, left);
        QCOMPARE(LeftToSystem(soname), left);
    }

    // The sample disc packed with the built player and made an ISO image: what is in the
    // disc, the run paths, and the image's Rock Ridge modes and Joliet names.
    void packSampleDisc()
    {
        for (const char *t : {"patchelf", "xorriso", "objdump", "ldd"}) {
            if (QStandardPaths::findExecutable(QLatin1String(t)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is not installed (Debian package %2)")
                                     .arg(t, t == QByteArray("objdump") ? "binutils" : t == QByteArray("ldd") ? "libc-bin" : t)));
        }
        const QString player = FindPlayer();
        QVERIFY2(!player.isEmpty(), "the built player is not found");
        QTemporaryDir dir;
        const QString disc = dir.filePath(QStringLiteral("disc"));
        copyTree(QStringLiteral(VORNELLE_DEMO), disc);
        const QString iso = dir.filePath(QStringLiteral("out.iso"));

        TToolOutput out;
        const int status = RunDiscTool({QStringLiteral("pack"), QStringLiteral("--player"), player, QStringLiteral("--iso"), iso, disc}, out);
        QVERIFY2(status == 0, out.err.constData());
        QVERIFY2(out.out.contains("C library: glibc 2."), out.out.constData());

        // The launcher as vornelle; the player beside its libraries, with
        // its relative run path; the libraries with theirs, but the C library's parts, which
        // are packed as they are.
        QVERIFY(QFileInfo(disc + "/vornelle").isExecutable());
        // The launcher needs no library, not even the C library.
        QVERIFY(QFileInfo(disc + "/vornelle").size() < 64 * 1024);
        QVERIFY(tool("patchelf", {"--print-needed", disc + "/vornelle"}).trimmed().isEmpty());
        QVERIFY(QFileInfo(disc + "/.vornelle/vornelle").isExecutable());
        QCOMPARE(tool("patchelf", {"--print-rpath", disc + "/.vornelle/vornelle"}).trimmed(), QByteArray("$ORIGIN/lib"));
        QCOMPARE(tool("patchelf", {"--print-rpath", disc + "/.vornelle/lib/libQt6Core.so.6"}).trimmed(), QByteArray("$ORIGIN"));
        QCOMPARE(tool("patchelf", {"--print-rpath", disc + "/.vornelle/plugins/platforms/libqxcb.so"}).trimmed(),
                 QByteArray("$ORIGIN/../../lib"));
        QCOMPARE(readAll(disc + "/.vornelle/lib/libc.so.6"), readAll(QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6")));
        QCOMPARE(readAll(disc + "/.vornelle/lib/ld-linux-x86-64.so.2"),
                 readAll(QFileInfo(QString::fromLocal8Bit(tool("patchelf", {"--print-interpreter", player}).trimmed())).canonicalFilePath()));
        QVERIFY(QFileInfo(disc + "/.vornelle/lib/ld-linux-x86-64.so.2").isExecutable());
        QVERIFY(!QFileInfo::exists(disc + "/qt.conf"));
        // The music decoder, in the support folder, with the decoders' libraries beside the rest.
        QVERIFY(QFileInfo(disc + "/.vornelle/vornelle-decode").isExecutable());
        QCOMPARE(tool("patchelf", {"--print-rpath", disc + "/.vornelle/vornelle-decode"}).trimmed(), QByteArray("$ORIGIN/lib"));
        QVERIFY2(out.out.contains(", decoder "), out.out.constData());
        // The metafile module beside it, with the metafile libraries, which the player itself
        // does not need.
        QVERIFY(QFileInfo(disc + "/.vornelle/vornelle-metafile.so").isFile());
        QCOMPARE(tool("patchelf", {"--print-rpath", disc + "/.vornelle/vornelle-metafile.so"}).trimmed(), QByteArray("$ORIGIN/lib"));
        const QByteArray playerNeeds = tool("patchelf", {"--print-needed", disc + "/.vornelle/vornelle"});
        for (const char *lib : {"libwmf-0.2.so.7", "libemf2svg.so.1", "libQt6Svg.so.6"}) {
            QVERIFY2(QFileInfo::exists(disc + "/.vornelle/lib/" + lib), lib);
            QVERIFY2(!playerNeeds.contains(lib), lib);
        }
        for (const char *lib : {"libQt6Widgets.so.6", "libQt6XcbQpa.so.6", "libSDL2-2.0.so.0", "libjpeg.so.62", "libstdc++.so.6",
                                "libxcb-icccm.so.4", "libxkbcommon-x11.so.0", "libsndfile.so.1", "libmodplug.so.1",
                                "libfluidsynth.so.3", "libseccomp.so.2"})
            QVERIFY2(QFileInfo::exists(disc + "/.vornelle/lib/" + lib), lib);
        // Nothing of the machine's: the C library, the X client libraries and GLX's dispatch too.
        for (const char *lib : {"libc.so.6", "libm.so.6", "libX11.so.6", "libxcb.so.1", "libXau.so.6", "libGLX.so.0",
                                "libGLdispatch.so.0"})
            QVERIFY2(QFileInfo::exists(disc + "/.vornelle/lib/" + lib), lib);
        // Every bundled library resolves, and only from the bundle.
        for (const char *elf : {"/.vornelle/vornelle", "/.vornelle/plugins/platforms/libqxcb.so", "/.vornelle/vornelle-decode",
                                "/.vornelle/vornelle-metafile.so"}) {
            const QString ldd = QString::fromLocal8Bit(tool("ldd", {disc + elf}));
            QVERIFY2(!ldd.contains("not found"), qPrintable(ldd));
            for (const QString &line : ldd.split('\n')) {
                const QString soname = line.trimmed().section(' ', 0, 0);
                const QString path = line.section(QStringLiteral("=> "), 1).section(QStringLiteral(" ("), 0, 0);
                if (line.contains("=> /") && !LeftToSystem(soname) && !IsCLibraryPart(soname))
                    QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(QFileInfo(disc).canonicalFilePath() + "/.vornelle/lib/"),
                             qPrintable(line));
            }
        }
        QVERIFY(!QFileInfo::exists(disc + "/.vornelle/plugins/xcbglintegrations"));
        QVERIFY(QFileInfo(disc + "/.vornelle/translations/qtbase_pl.qm").isFile());
        QVERIFY(QFileInfo(disc + "/.vornelle/fonts/LiberationSans-Regular.ttf").isFile());
        QVERIFY(QFileInfo(disc + "/.vornelle/sf2").isDir());
        QVERIFY(QFileInfo(disc + "/.vornelle/locale/UTF-8/LC_CTYPE").isFile());
        // fontconfig's configuration names no folder: the disc's faces are registered as used.
        const QByteArray fonts = readAll(disc + "/.vornelle/fonts.conf");
        QVERIFY2(fonts.contains("<family>sans-serif</family><prefer><family>Liberation Sans</family>"), fonts.constData());
        QVERIFY2(!fonts.contains("<dir") && !fonts.contains("<include") && !fonts.contains("<cachedir"), fonts.constData());

        // autorun.sh: the launcher directly, else through the system's loader.
        const QByteArray autorun = readAll(disc + "/autorun.sh");
        QVERIFY(autorun.startsWith("#!/bin/sh\n"));
        QVERIFY2(autorun.contains("exec /lib64/ld-linux-x86-64.so.2 \"$root/vornelle\" \"$@\""), autorun.constData());
        QVERIFY(autorun.contains("exec \"$root/vornelle\" \"$@\""));

        // The volume's name (UTF-8, from the menu's title) and its 128x128 icon.
        const QByteArray info = readAll(disc + "/.xdg-volume-info");
        QVERIFY2(info.startsWith("[Volume Info]\nName="), info.constData());
        QVERIFY2(info.contains("\nIconFile=.vornelle/icon.png\n"), info.constData());
        QVERIFY(!info.contains("Name=\n"));
        QCOMPARE(QImage(disc + "/.vornelle/icon.png").size(), QSize(128, 128));

        // The image: Rock Ridge keeps the execute bits, Joliet the long and hidden names.
        const QString rr = QString::fromLocal8Bit(tool("xorriso", {"-indev", iso, "-find", "/", "-exec", "lsdl"}));
        QVERIFY2(QRegularExpression("\\n-r-xr-xr-x .* '/vornelle'").match(rr).hasMatch(), qPrintable(rr));
        QVERIFY2(QRegularExpression("\\n-r--r--r-- .* '/autorun.sh'|\\n-r-xr-xr-x .* '/autorun.sh'").match(rr).hasMatch(), qPrintable(rr));
        QVERIFY2(rr.contains("'/.vornelle/lib/libQt6Core.so.6'"), qPrintable(rr));
        const QString joliet = QString::fromLocal8Bit(
            tool("xorriso", {"-rockridge", "off", "-joliet", "on", "-indev", iso, "-find", "/", "-name", "*.*"}));
        QVERIFY2(joliet.contains("'/.vornelle/lib/libSDL2-2.0.so.0'"), qPrintable(joliet));
        QVERIFY2(joliet.contains("'/.xdg-volume-info'"), qPrintable(joliet));
        // The runtime is compressed in a form Linux inflates as it reads (zisofs); the disc's
        // own files and what the desktop reads before the start are not.
        const QString streams = QString::fromLocal8Bit(tool("xorriso", {"-indev", iso, "-find", "/", "-type", "f", "-exec", "show_stream"}));
        for (const char *file : {"/.vornelle/vornelle", "/.vornelle/lib/libQt6Core.so.6", "/.vornelle/lib/ld-linux-x86-64.so.2"})
            QVERIFY2(streams.contains(QStringLiteral("'%1' < --zisofs-decode:").arg(QLatin1String(file))), file);
        for (const char *file : {"/vornelle", "/autorun.sh", "/.xdg-volume-info", "/Dane/Menu.vnlm", "/Dane/Skin/TLO.jpg"})
            QVERIFY2(!streams.contains(QStringLiteral("'%1' < --zisofs-decode:").arg(QLatin1String(file))), file);
    }

    // The author's way from nothing: new makes a disc (its one track is Ogg), check finds
    // nothing, and it packs without the sound font; --icon gives the volume's icon; the same
    // disc packs to the same image, byte for byte. The images are --uncompressed (the runtime
    // as it is): compressing it is the sample disc's case above, and takes most of a pack.
    void newDiscPacksTwiceTheSame()
    {
        const QString player = FindPlayer();
        QVERIFY2(!player.isEmpty(), "the built player is not found");
        QTemporaryDir dir;
        const QString disc = dir.filePath(QStringLiteral("disc"));
        {
            TToolOutput out;
            QCOMPARE(RunDiscTool({QStringLiteral("new"), disc}, out), 0);
            QVERIFY(QDir(disc + QStringLiteral("/src")).removeRecursively()); // not for the burned disc
            out = {};
            QCOMPARE(RunDiscTool({QStringLiteral("check"), disc}, out), 0);
            QVERIFY2(out.err.contains("0 error(s), 0 warning(s)"), out.err.constData());
        }
        // An icon twice as wide as high: whole, in the middle of a transparent square.
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString icon = dir.filePath(QStringLiteral("icon.png"));
        QVERIFY(picture.save(icon));

        // Without a display: no start of the player is traced, whose timing could differ.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        const auto restore = qScopeGuard([&] {
            if (!display.isEmpty())
                qputenv("DISPLAY", display);
        });
        QByteArray images[2];
        const QString iso = dir.filePath(QStringLiteral("out.iso"));
        for (QByteArray &image : images) {
            TToolOutput out;
            const int status = RunDiscTool({QStringLiteral("pack"), QStringLiteral("--player"), player, QStringLiteral("--icon"), icon,
                                            QStringLiteral("--uncompressed"), QStringLiteral("--iso"), iso, disc},
                                           out);
            QVERIFY2(status == 0, out.err.constData());
            QVERIFY2(out.out.contains("sound font: none (the menu names no MIDI track)"), out.out.constData());
            image = readAll(iso);
            QVERIFY(!image.isEmpty());
            QTest::qWait(1100); // a second later: no time of this pack may reach the image
        }
        QVERIFY(!QFileInfo::exists(disc + "/.vornelle/sf2"));
        QVERIFY(images[0] == images[1]);
        const QImage made(disc + "/.vornelle/icon.png");
        QCOMPARE(made.size(), QSize(128, 128));
        QCOMPARE(made.pixelColor(64, 64), QColor(Qt::red));
        QCOMPARE(made.pixelColor(64, 10).alpha(), 0);
        // --uncompressed: the runtime stored as it is.
        const QByteArray streams = tool("xorriso", {"-indev", iso, "-find", "/", "-type", "f", "-exec", "show_stream"});
        QVERIFY2(streams.contains("'/.vornelle/vornelle' < image:"), streams.constData());
        QVERIFY(!streams.contains("zisofs"));
        const QString extracted = dir.filePath(QStringLiteral("extracted"));
        QVERIFY(tool("xorriso", {"-indev", iso, "-osirrox", "on", "-extract", "/.vornelle/vornelle", extracted}) != "FAILED");
        QCOMPARE(readAll(extracted), readAll(disc + "/.vornelle/vornelle"));
    }

    void packRefusesWhatIsNoDisc()
    {
        QTemporaryDir dir;
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("pack"), dir.path()}, out), 1);
        QVERIFY2(out.err.contains("it is not a disc"), out.err.constData());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("vornelle"))));
    }
};

VORNELLE_GUI_TEST_MAIN(TestPack)
#include "test_pack.moc"
