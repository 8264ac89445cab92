#include "TestMain.h"

#include "desktop/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

// The shell's "open" against real processes. Programs are started by the player itself; the
// rest goes to the desktop's opener (xdg-open), which is pointed at a private XDG set-up:
//   $XDG_DATA_HOME/mime/packages   a glob *.vornelletest -> text/x-vornelle-test, compiled by
//                                  update-mime-database so that xdg-mime (mimetype) finds it
//   $XDG_DATA_HOME/applications    one handler entry, Exec=<handler.sh> %u
//   $XDG_CONFIG_HOME/mimeapps.list that entry as the default for the test type, folders and
//                                  http links
// With no desktop named in the environment, xdg-open takes its generic path: file type by
// xdg-mime, default application from mimeapps.list, Exec line run with the path or URL. The
// handler appends its one argument to a log.
class TestShell final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_work; // where the test's targets live
    QString m_log;

    static bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions perms)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        return f.setPermissions(perms);
    }

    static QByteArray quoted(const QString &path)
    {
        // Single quotes for sh; the temporary folder's name holds no quote.
        return "'" + QFile::encodeName(path) + "'";
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList handled() const
    {
        const QString text = QString::fromUtf8(readFile(m_log));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A script that writes its first argument, exactly, to a marker file.
    static QByteArray markerScript(const QString &marker)
    {
        return "#!/bin/sh\nprintf '%s' \"$1\" > " + quoted(marker) + "\n";
    }

    static constexpr QFileDevice::Permissions kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kExec = kReadWrite | QFileDevice::ExeOwner;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString base = m_dir.path();
        for (const char *sub : {"data", "datadirs", "config", "configdirs", "work", "data/applications",
                                "data/mime/packages"})
            QVERIFY(QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub)));
        m_work = base + QStringLiteral("/work");
        m_log = base + QStringLiteral("/handled.log");

        // Only our own set-up decides, whatever the machine's desktop is.
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(base + QStringLiteral("/datadirs")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/configdirs")));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
            qunsetenv(name);
        // xdg-open consults the file type and the defaults only when it believes a display
        // is there; it never connects to it.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("DISPLAY", ":0");
        // Whatever is not ours must not reach a real browser.
        qputenv("BROWSER", "/bin/false");

        // Without these, xdg-open's generic path finds no type or no opener, and every case
        // would wait out its timeout for a handler that is never started.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QFAIL("xdg-open is not installed (Debian package xdg-utils)");
        if (QStandardPaths::findExecutable(QStringLiteral("mimetype")).isEmpty())
            QFAIL("mimetype is not installed (Debian package libfile-mimeinfo-perl)");

        const QString handler = base + QStringLiteral("/handler.sh");
        QVERIFY(writeFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + quoted(m_log) + "\n", kExec));
        QVERIFY(writeFile(base + QStringLiteral("/data/applications/vornelle-test.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Vornelle test handler\nExec="
                              + QFile::encodeName(handler) + " %u\n",
                          kReadWrite));
        QByteArray types = "text/x-vornelle-test=vornelle-test.desktop\n"
                           "inode/directory=vornelle-test.desktop\n"
                           "x-scheme-handler/http=vornelle-test.desktop\n";
        QVERIFY(writeFile(base + QStringLiteral("/data/mime/packages/vornelle-test.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"text/x-vornelle-test\">\n"
                          "    <comment>Vornelle test document</comment>\n"
                          "    <glob pattern=\"*.vornelletest\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n",
                          kReadWrite));
        const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (updater.isEmpty() || !run(updater, {base + QStringLiteral("/data/mime")}))
            types += "text/plain=vornelle-test.desktop\n"; // the type xdg-mime then reports
        QVERIFY(writeFile(base + QStringLiteral("/config/mimeapps.list"), "[Default Applications]\n" + types,
                          kReadWrite));
        // This set-up is the desktop the program was started on.
        RememberDesktopEnvironment();
    }

    // What the program sets for itself after start (a packed disc's font configuration and
    // locales, Qt's settings) stays its own: a program it starts gets the desktop's environment.
    void programGetsDesktopEnvironment()
    {
        const QString dir = m_work + QStringLiteral("/environment");
        QVERIFY(QDir().mkpath(dir));
        const QString out = dir + QStringLiteral("/env.txt");
        QVERIFY(writeFile(dir + QStringLiteral("/show.sh"), "#!/bin/sh\nenv > " + quoted(out) + ".part && mv "
                              + quoted(out) + ".part " + quoted(out) + "\n", kExec));
        // As a packed disc's launcher leaves the desktop's preload for the player.
        qputenv("VORNELLE_DESKTOP_LD_PRELOAD", "libdesktop-preload.so");
        RememberDesktopEnvironment();
        qunsetenv("VORNELLE_DESKTOP_LD_PRELOAD");
        qputenv("FONTCONFIG_FILE", "/media/disc/.vornelle/fonts.conf");
        qputenv("LOCPATH", "/media/disc/.vornelle/locale");
        const QByteArray xdgData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/media/disc/.vornelle/data");
        ShellOpen(dir + QStringLiteral("/show.sh"), dir + QLatin1Char('/'));
        qunsetenv("FONTCONFIG_FILE");
        qunsetenv("LOCPATH");
        qputenv("XDG_DATA_HOME", xdgData);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 10000);
        const QByteArray env = readFile(out);
        QVERIFY2(!env.contains("FONTCONFIG_FILE=") && !env.contains("LOCPATH="), env.constData());
        QVERIFY2(env.contains("\nXDG_DATA_HOME=" + xdgData + "\n"), env.constData());
        QVERIFY2(env.contains("\nLD_PRELOAD=libdesktop-preload.so\n") && !env.contains("VORNELLE_DESKTOP_"), env.constData());
        RememberDesktopEnvironment();
    }

    // A program of the disc is started with the folder as its one argument, exactly as
    // given: nothing in its name or in the folder's name is seen by a shell.
    void scriptGetsFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        const QString awkward = QString::fromUtf8("ż \"ó\" 'ł' ;x $(touch pwned) `touch pwned` a\\b.sh");
        QTest::newRow("plain") << "plain" << "run.sh" << true;
        QTest::newRow("awkward name") << "awkward" << awkward << true;
        QTest::newRow("awkward folder")
            << QString::fromUtf8("dir $(touch pwned) 'q' \"d\" ; ę\\x") << "run.sh" << true;
        QTest::newRow("no exec bit") << "noexec" << "run.sh" << false;
        QTest::newRow("no exec bit, awkward name") << "noexec2" << awkward << false;
    }
    void scriptGetsFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, executable);
        const QString dir = m_work + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(dir));
        const QString script = dir + QLatin1Char('/') + name;
        const QString marker = m_dir.path() + QStringLiteral("/marker-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(writeFile(script, markerScript(marker), executable ? kExec : kReadWrite));
        QVERIFY(QFileInfo(script).exists());

        ShellOpen(script, dir + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(marker)), dir + QLatin1Char('/'), 5000);
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/pwned")));
    }

    // A script without the execute bit runs through its interpreter line as the kernel reads
    // it: the interpreter, the rest of the line as one argument, the script, the folder.
    void interpreterLineAsTheKernelReadsIt()
    {
        const QString dir = m_work + QStringLiteral("/interp");
        QVERIFY(QDir().mkpath(dir));
        const QString marker = m_dir.path() + QStringLiteral("/marker-interp");
        const QString recorder = dir + QStringLiteral("/recorder");
        QVERIFY(writeFile(recorder, "#!/bin/sh\nprintf '%s|%s|%s' \"$1\" \"$2\" \"$3\" > " + quoted(marker) + "\n", kExec));
        const QString script = dir + QStringLiteral("/run.sh");
        QVERIFY(writeFile(script, "#!" + QFile::encodeName(recorder) + " a  b\necho never\n", kReadWrite));
        ShellOpen(script, dir + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(marker)), "a  b|" + script + "|" + dir + "/", 5000);
    }

    // A binary program gets its one argument as well; spaces do not split it.
    void elfGetsOneArgument()
    {
        const QString mkdir = QStandardPaths::findExecutable(QStringLiteral("mkdir"));
        if (mkdir.isEmpty())
            QSKIP("no mkdir to copy");
        const QString dir = m_work + QStringLiteral("/elf");
        QVERIFY(QDir().mkpath(dir));
        const QString program = dir + QStringLiteral("/utwórz");
        QVERIFY(QFile::copy(mkdir, program));
        QVERIFY(QFile::setPermissions(program, kExec));
        const QString made = dir + QString::fromUtf8("/nowy folder ąę");
        ShellOpen(program, made);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(made).isDir(), 10000);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/nowy")));
    }

    // A native program without the execute bit (a disc mounted with mode 0400) runs through
    // the system's dynamic loader, with its one argument.
    void elfWithoutExecBitRuns_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0400") << 0400;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0700") << 0700;
    }
    void elfWithoutExecBitRuns()
    {
        QFETCH(int, mode);
        const QString mkdir = QStandardPaths::findExecutable(QStringLiteral("mkdir"));
        QVERIFY2(!mkdir.isEmpty(), "mkdir is not installed (Debian package coreutils)");
        const QString dir = m_work + QStringLiteral("/elf-%1").arg(mode, 0, 8);
        QVERIFY(QDir().mkpath(dir));
        const QString program = dir + QString::fromUtf8("/utwórz.bin");
        QVERIFY(QFile::copy(mkdir, program));
        QVERIFY(::chmod(QFile::encodeName(program).constData(), mode_t(mode)) == 0);
        const QString made = dir + QString::fromUtf8("/nowy folder ąę");
        const qsizetype before = handled().size();
        ShellOpen(program, made);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(made).isDir(), 10000);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/nowy")));
        QCOMPARE(handled().size(), before); // not handed to the desktop
    }

    // What a file is for decides: a script with the execute bit or a script's name runs; a
    // document opens in the desktop's application for its type even when its first line is an
    // interpreter line.
    void scriptOrDocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("interpreterLine");
        QTest::addColumn<bool>("runs");
        QTest::newRow("document with #!, no exec bit") << "czytaj.vornelletest" << false << true << false;
        QTest::newRow("document with #! and the exec bit") << "uruchom.vornelletest" << true << true << true;
        QTest::newRow(".sh without the exec bit") << "instaluj.sh" << false << true << true;
        QTest::newRow(".run without the exec bit") << "setup.run" << false << true << true;
        QTest::newRow(".sh without #! or exec bit") << "goly.sh" << false << false << true;
        QTest::newRow("upper-case .SH") << "DUZE.SH" << false << true << true;
    }
    void scriptOrDocument()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, interpreterLine);
        QFETCH(bool, runs);
        const QString dir = m_work + QStringLiteral("/kind-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QLatin1Char('/') + name;
        const QString marker = dir + QStringLiteral(".ran");
        const QByteArray script = markerScript(marker);
        QVERIFY(writeFile(path, interpreterLine ? script : script.mid(script.indexOf('\n') + 1),
                          executable ? kExec : kReadWrite));
        ShellOpen(path, dir + QLatin1Char('/'));
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(marker)), dir + QLatin1Char('/'), 5000);
            QVERIFY(!handled().contains(path));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(handled().contains(path), 15000);
            QTest::qWait(300);
            QVERIFY(!QFileInfo::exists(marker));
        }
    }

    // A text file with the execute bit but no interpreter line is a document: it reaches
    // the desktop's handler for its type and is never run.
    void textWithExecBitIsADocument()
    {
        const QString program = m_dir.path() + QStringLiteral("/ran-as-program");
        const QString doc = m_work + QString::fromUtf8("/notatka wykonywalna ł.vornelletest");
        QVERIFY(writeFile(doc, "touch " + quoted(program) + "\n", kExec));
        ShellOpen(doc, m_work + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(handled().contains(doc), 15000);
        QVERIFY(!QFileInfo::exists(program));
    }

    void documentReachesHandler()
    {
        const QString doc = m_work + QString::fromUtf8("/Instrukcja obsługi 'v3'.vornelletest");
        QVERIFY(writeFile(doc, "Nothing to run here.\n", kReadWrite));
        ShellOpen(doc, m_work + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(handled().contains(doc), 15000);
    }

    void folderReachesFileManager()
    {
        const QString dir = m_work + QString::fromUtf8("/Galeria zdjęć");
        QVERIFY(QDir().mkpath(dir));
        ShellOpen(dir + QLatin1Char('/'), dir + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(handled().contains(dir) || handled().contains(dir + QLatin1Char('/')), 15000);
    }

    void linkReachesBrowser()
    {
        ShellOpen(QStringLiteral("http:\\\\www.example.org\\vornelle\\"), QStringLiteral("http:\\\\www.example.org\\vornelle\\"));
        QTRY_VERIFY_WITH_TIMEOUT(handled().contains(QStringLiteral("http://www.example.org/vornelle/")), 15000);
    }

    // A content path with backslashes still finds its file.
    void contentPathFindsScript()
    {
        const QString dir = m_work + QStringLiteral("/Programy/Powitanie");
        QVERIFY(QDir().mkpath(dir));
        const QString marker = m_dir.path() + QStringLiteral("/marker-content");
        QVERIFY(writeFile(dir + QStringLiteral("/powitaj.sh"), markerScript(marker), kExec));
        ShellOpen(m_work + QStringLiteral("/programy\\Powitanie\\POWITAJ.sh"), m_work + QStringLiteral("/programy\\Powitanie\\"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(marker)), dir + QLatin1Char('/'), 5000);
    }

    void missingTargetDoesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing script") << "/brak.sh";
        QTest::newRow("missing document") << "/brak.vornelletest";
        QTest::newRow("missing folder") << "/brak/";
        QTest::newRow("empty") << "";
    }
    void missingTargetDoesNothing()
    {
        QFETCH(QString, target);
        const QString path = target.isEmpty() ? target : m_work + target;
        const qsizetype before = handled().size();
        ShellOpen(path, m_work + QLatin1Char('/'));
        // A real document opened afterwards arrives alone.
        const QString sentinel = m_work + QStringLiteral("/sentinel-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + QStringLiteral(".vornelletest");
        QVERIFY(writeFile(sentinel, "x\n", kReadWrite));
        ShellOpen(sentinel, m_work + QLatin1Char('/'));
        QTRY_VERIFY_WITH_TIMEOUT(handled().contains(sentinel), 15000);
        QTest::qWait(300);
        QCOMPARE(handled().mid(before), QStringList{sentinel});
    }

    void linkToUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("content link") << "http:\\\\host\\page" << "http://host/page";
        QTest::newRow("trailing backslash") << "http:\\\\host\\a\\" << "http://host/a/";
        QTest::newRow("ordinary") << "http://host/page" << "http://host/page";
        QTest::newRow("https") << "https:\\\\host" << "https://host";
        QTest::newRow("mail") << "mailto:a@b.pl" << "mailto:a@b.pl";
        QTest::newRow("relative path") << "Dokumenty\\a.txt" << "";
        QTest::newRow("drive path") << "D:\\Gry\\setup.exe" << "";
        QTest::newRow("empty") << "" << "";
    }
    void linkToUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QCOMPARE(LinkToUrl(text), url);
    }
};

VORNELLE_TEST_MAIN(TestShell)
#include "test_shell.moc"
