#include "author/Preview.h"

#include "author/DiscBuild.h"
#include "author/DiscCheck.h"
#include "author/Sources.h"
#include "content/ContentFormat.h"
#include "core/Paths.h"
#include "core/SettingNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// preview: the player on a disc folder, once or, with --watch, started anew on every change
// of the disc's sources.

namespace {

// How long the sources must stay still before they are built: editors save in several steps
// (a temporary file, a rename, the old one removed), and a save-all writes both sources.
constexpr int kSettleMs = 300;
// How long a player asked to end may take before it is killed.
constexpr int kEndMs = 2000;

// What the player would meet, as check says it (but for decoding the music, check's longer
// work), and the line that counts it.
QByteArray checkText(const TPreviewOptions &o)
{
    TCheckOptions opts;
    opts.DecodeMusic = false;
    TDiscSummary summary;
    TProblems problems = CheckDisc(o.Disc, opts, summary);
    if (!o.Sources.isEmpty())
        problems = AtSources(problems, o.Disc, o.Sources);
    return problems.Text() + QDir::cleanPath(o.Label).toUtf8() + ": " + summary.Text(problems).toUtf8() + '\n';
}

QByteArray errorLine(const QString &file, const QString &message)
{
    return (file.isEmpty() ? QStringLiteral("vornelle-disc") : file).toUtf8() + ": error: " + message.toUtf8() + '\n';
}

// The player process as preview starts it: on the disc's folder, with the caller's terminal,
// and ending with the tool (a preview left behind by a killed tool would be an orphan window).
void setUpPlayer(QProcess &process, const TPreviewOptions &o, const QString &placeFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(SettingName::kRoot), o.Disc);
    if (o.Boxes)
        env.insert(QLatin1String(SettingName::kBoxes), QStringLiteral("1"));
    if (!placeFile.isEmpty())
        env.insert(QLatin1String(SettingName::kPlaceFile), placeFile);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProgram(o.Player);
    process.setArguments({});
    const pid_t tool = getpid();
    process.setChildProcessModifier([tool] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != tool) // the tool ended before the line above
            _exit(1);
    });
}

// preview --watch: the player, started anew whenever what the disc is built from changes.
// That is the two sources and every file of the skin's folder (its pictures); the folders are
// watched too, since editors replace a file by renaming another over it, which a watch on the
// file alone does not follow.
class TPreviewWatch final : public QObject
{
    Q_DISABLE_COPY_MOVE(TPreviewWatch)

public:
    TPreviewWatch(const TPreviewOptions &o, const std::function<void(const QByteArray &)> &say, const QString &placeFile)
        : m_o(o)
        , m_say(say)
    {
        m_skinFolder = TContentPath(DataFolderPath(QDir(o.Disc).absolutePath() + QLatin1Char('/')) + QLatin1String(kSkinFolder)).Local();
        m_settle.setSingleShot(true);
        m_settle.setInterval(kSettleMs);
        connect(&m_settle, &QTimer::timeout, this, &TPreviewWatch::settled);
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TPreviewWatch::changed);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TPreviewWatch::changed);
        connect(&m_player, &QProcess::finished, this, &TPreviewWatch::playerEnded);
        setUpPlayer(m_player, o, placeFile);
        watch();
        m_seen = contents();
    }

    // Runs until the player ends on its own (closed by the author): its exit status.
    int Run()
    {
        if (!startPlayer())
            return 1;
        return m_loop.exec();
    }

private:
    void changed()
    {
        // Restarted at every change, so the build waits for the burst to end.
        m_settle.start();
    }

    void settled()
    {
        // A file replaced by a rename is another file: watched afresh.
        watch();
        QMap<QString, QByteArray> now = contents();
        if (now == m_seen)
            return; // an editor's own files, or a save that changed nothing
        m_seen = std::move(now);
        TProblems problems;
        if (!BuildDisc(m_o.Sources, m_o.Disc, problems)) {
            m_say(problems.Text()
                  + errorLine(QDir::cleanPath(m_o.Sources), QStringLiteral("the build failed; the window shows the disc as it was")));
            return;
        }
        m_say(problems.Text() + QDir::cleanPath(m_o.Label).toUtf8() + ": built from " + QDir::cleanPath(m_o.Sources).toUtf8() + '\n');
        // The window first: the check reads every picture, and the player starts meanwhile.
        restartPlayer();
        m_say(checkText(m_o));
    }

    // The sources and the skin's pictures, as they are now.
    QStringList files() const
    {
        QStringList paths;
        for (const char *name : {kMenuSourceName, kSkinSourceName})
            paths << QDir(m_o.Sources).filePath(QLatin1String(name));
        const QDir skin(m_skinFolder);
        for (const QString &name : skin.entryList(QDir::Files))
            paths << skin.filePath(name);
        return paths;
    }

    void watch()
    {
        const QStringList watched = m_watcher.files() + m_watcher.directories();
        QStringList added;
        for (const QString &p : QStringList{m_o.Sources, m_skinFolder} + files()) {
            if (!watched.contains(p) && QFileInfo::exists(p))
                added << p;
        }
        if (!added.isEmpty())
            m_watcher.addPaths(added);
    }

    // What the files hold, by their paths: a change is a change of bytes.
    QMap<QString, QByteArray> contents() const
    {
        QMap<QString, QByteArray> sums;
        for (const QString &p : files()) {
            QFile f(p);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            if (f.open(QIODevice::ReadOnly) && hash.addData(&f))
                sums.insert(p, hash.result());
            else
                sums.insert(p, QFileInfo::exists(p) ? QByteArray("unreadable") : QByteArray());
        }
        return sums;
    }

    bool startPlayer()
    {
        m_player.start();
        if (m_player.waitForStarted(-1))
            return true;
        m_say(errorLine(m_o.Player, QStringLiteral("cannot be started: %1").arg(m_player.errorString())));
        return false;
    }

    void restartPlayer()
    {
        // The old window goes at once (no fade: it is the same window coming back); its last
        // place is in the place file, where the new one reads it.
        m_restarting = true;
        m_player.terminate();
        if (!m_player.waitForFinished(kEndMs)) {
            m_player.kill();
            m_player.waitForFinished(kEndMs);
        }
        m_restarting = false;
        if (!startPlayer())
            m_loop.exit(1);
    }

    void playerEnded(int code, QProcess::ExitStatus status)
    {
        if (m_restarting)
            return;
        if (status != QProcess::NormalExit) {
            m_say(errorLine(m_o.Player, QStringLiteral("ended abnormally: %1").arg(m_player.errorString())));
            m_loop.exit(1);
            return;
        }
        m_loop.exit(code == 0 ? 0 : 1);
    }

    const TPreviewOptions &m_o;
    const std::function<void(const QByteArray &)> &m_say;
    QString m_skinFolder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QProcess m_player;
    QEventLoop m_loop;
    QMap<QString, QByteArray> m_seen;
    bool m_restarting = false;
};

} // namespace

int RunPreview(const TPreviewOptions &o, const std::function<void(const QByteArray &)> &say)
{
    // The player starts all the same, mistakes or not, to show the rest.
    say(checkText(o));
    if (o.Watch) {
        // The window's place between the players of one preview.
        QTemporaryDir places;
        if (!places.isValid()) {
            say(errorLine(QString(), QStringLiteral("cannot make a temporary folder: %1").arg(places.errorString())));
            return 1;
        }
        TPreviewWatch watch(o, say, places.filePath(QStringLiteral("place")));
        return watch.Run();
    }
    QProcess process;
    setUpPlayer(process, o, QString());
    process.start();
    if (!process.waitForStarted(-1)) {
        say(errorLine(o.Player, QStringLiteral("cannot be started: %1").arg(process.errorString())));
        return 1;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) {
        say(errorLine(o.Player, QStringLiteral("ended abnormally: %1").arg(process.errorString())));
        return 1;
    }
    return process.exitCode() == 0 ? 0 : 1;
}
