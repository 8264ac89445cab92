#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A packed disc's vornelle, the launcher: it starts the player through the disc's loader with
// the root's vornelle as the program's path, however it is itself started, also where the
// disc gives no execute permission; a damaged start-up list does not stop it.
class TestLauncher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A disc folder: the launcher as vornelle, a stand-in for the loader that records how it
    // was started, the list of what a start reads.
    QString makeDisc(const QString &name, QFile::Permissions loaderMode, const QByteArray &startup)
    {
        const QString root = m_dir.filePath(name);
        QDir().mkpath(root + "/.vornelle/lib");
        QFile::copy(QStringLiteral(VORNELLE_LAUNCHER), root + "/vornelle");
        QFile::copy(QStringLiteral(VORNELLE_FAKE_LOADER), root + "/.vornelle/lib/ld-linux-x86-64.so.2");
        QFile::setPermissions(root + "/.vornelle/lib/ld-linux-x86-64.so.2", loaderMode);
        QFile list(root + "/.vornelle/startup");
        list.open(QIODevice::WriteOnly);
        list.write(startup);
        return root;
    }

    // Runs a program, returning its exit code and what it said on its error output.
    static int run(const QString &program, const QStringList &args, QByteArray *said, const QString &record,
                   bool preload = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNELLE_TEST_RECORD"), record);
        if (preload)
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libdesktop-preload.so"));
        else
            env.remove(QStringLiteral("LD_PRELOAD"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::rootPath());
        p.start(program, args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (said)
            *said = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    static QStringList recorded(const QString &record)
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void startsThePlayerThroughTheDiscsLoader_data()
    {
        QTest::addColumn<bool>("launcherRuns");   // the launcher has its execute bit
        QTest::addColumn<bool>("loaderRuns");     // so has the disc's loader
        QTest::addColumn<QByteArray>("startup");  // the list of what a start reads
        QTest::addColumn<bool>("inMemory");       // the loader started from a copy in memory
        const QByteArray good = "0 4096 vornelle\n0 100 .vornelle/lib/ld-linux-x86-64.so.2\n";
        QTest::newRow("execute bits kept") << true << true << good << false;
        QTest::newRow("through the system's loader") << false << true << good << false;
        QTest::newRow("no execute bit anywhere") << false << false << good << true;
        QTest::newRow("launcher runs, loader may not") << true << false << good << true;
        QTest::newRow("no list") << true << true << QByteArray() << false;
        // Parts that lie outside the disc, are no files, never end, or make no sense are
        // passed over; a part naming a pipe must not block the start.
        QTest::newRow("damaged list")
            << true << true
            << QByteArray("0 4096 /etc/passwd\n0 10 ../outside\n0 10 .vornelle/../../x\n-5 10 vornelle\n"
                          "x y z\n0 0 vornelle\n999999999999999999999 1 vornelle\n0 99999999999 vornelle\n"
                          "0 10 .vornelle\n0 10 .vornelle/pipe\n0 10\n\n")
                   + QByteArray(70000, 'a') + "\n0 10 vornelle"
            << false;
    }

    void startsThePlayerThroughTheDiscsLoader()
    {
        QFETCH(bool, launcherRuns);
        QFETCH(bool, loaderRuns);
        QFETCH(QByteArray, startup);
        QFETCH(bool, inMemory);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').replace('\'', '-');
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions runnable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        const QString root = makeDisc(name, loaderRuns ? runnable : readable, startup);
        QVERIFY(mkfifo(QFile::encodeName(root + "/.vornelle/pipe").constData(), 0600) == 0);
        QFile::setPermissions(root + "/vornelle", launcherRuns ? runnable : readable);
        const QString record = m_dir.filePath(name + ".record");

        QByteArray said;
        const int code = launcherRuns ? run(root + "/vornelle", {"--one", "two words"}, &said, record)
                                      : run(QStringLiteral("/lib64/ld-linux-x86-64.so.2"),
                                            {root + "/vornelle", "--one", "two words"}, &said, record);
        QVERIFY2(code == 0, said.constData());
        QStringList got = recorded(record);
        QCOMPARE(got.size(), 11);
        QCOMPARE(got.mid(8), QStringList({"LD_PRELOAD=(unset)", "VORNELLE_DESKTOP_LD_PRELOAD=(unset)",
                                          "VORNELLE_DESKTOP_LD_AUDIT=(unset)"}));
        got.resize(8);
        if (inMemory)
            QCOMPARE(got[0], QStringLiteral("/memfd:ld-linux-x86-64.so.2 (deleted)"));
        else
            QCOMPARE(got[0], root + "/.vornelle/lib/ld-linux-x86-64.so.2");
        const QStringList expected{root + "/.vornelle/lib/ld-linux-x86-64.so.2", "--inhibit-cache", "--argv0",
                                   root + "/vornelle", root + "/.vornelle/vornelle", "--one", "two words"};
        QCOMPARE(got.mid(1), expected);
    }

    // The desktop's preload is the machine's: it does not reach the disc's loader, but is kept
    // for what the player starts.
    void preloadKeptAside()
    {
        const QFile::Permissions runnable = QFile::ReadOwner | QFile::ExeOwner;
        const QString root = makeDisc(QStringLiteral("preload"), runnable, {});
        QFile::setPermissions(root + "/vornelle", runnable);
        const QString record = m_dir.filePath(QStringLiteral("preload.record"));
        QByteArray said;
        // The system's loader preloads the library for the launcher itself, which needs none:
        // a name it cannot find is only reported.
        QVERIFY2(run(root + "/vornelle", {}, &said, record, true) == 0, said.constData());
        QCOMPARE(recorded(record).mid(6), QStringList({"LD_PRELOAD=(unset)", "VORNELLE_DESKTOP_LD_PRELOAD=libdesktop-preload.so",
                                                       "VORNELLE_DESKTOP_LD_AUDIT=(unset)"}));
    }

    // Without the disc's loader the launcher says what it could not start, and fails.
    void noLoader()
    {
        const QString root = makeDisc(QStringLiteral("no-loader"), QFile::ReadOwner, {});
        QVERIFY(QFile::remove(root + "/.vornelle/lib/ld-linux-x86-64.so.2"));
        QFile::setPermissions(root + "/vornelle", QFile::ReadOwner | QFile::ExeOwner);
        QByteArray said;
        QCOMPARE(run(root + "/vornelle", {}, &said, m_dir.filePath("no-loader.record")), 127);
        QCOMPARE(said, "vornelle: cannot start " + QFile::encodeName(root) + "/.vornelle/vornelle: No such file or directory\n");
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "test_launcher.moc"
