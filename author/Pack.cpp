/*
 * Packs a disc folder so that it runs without the desktop's own libraries. Run checks that the
 * disc has its menu and skin files and reads the given player, launcher, decoder and metafile
 * module. It then rebuilds the support folder, copies the three packed ELF files, strips their
 * debug information and gives them a $ORIGIN/lib run path. After gathering the libraries, plugins,
 * loader, locale, fonts and sound font, it checks the packed files' glibc need against this
 * machine's. Last it writes the launcher, autorun and volume info and, when an image is asked for,
 * fixes the times and makes it. Each step reports through fail and returns false, and Run stops at
 * the first that does.
 */
#include "author/Packer.h"

#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "content/Ansi.h"
#include "audio/MusicFile.h"
#include "core/Paths.h"
#include "pictures/MetafileModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QVersionNumber>

#include <algorithm>

#include <fcntl.h>
#include <gnu/libc-version.h>
#include <sys/stat.h>

// Packing a disc: the order of the work, and the helpers every step uses.

bool TPacker::run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    // Starts program and waits for it. With out, stdout is handed back and stderr kept apart for
    // the failure message; without out, both are merged so the message shows all of it. Starting
    // may take 10 s; a run that overruns timeoutMs is killed and given 5 s more to end.
    QProcess p;
    // An empty environment leaves the child with ours. Once fixTimes has filled it, later runs
    // also carry SOURCE_DATE_EPOCH.
    if (!m_runEnvironment.isEmpty())
        p.setProcessEnvironment(m_runEnvironment);
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start(program, args);
    // The message names the package to install; any program other than xorriso or patchelf is
    // taken to come from binutils or libc-bin.
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("%1 cannot be started: %2 (Debian package %3)")
                        .arg(program, p.errorString(),
                             program == QLatin1String("xorriso") ? QStringLiteral("xorriso")
                             : program == QLatin1String("patchelf") ? QStringLiteral("patchelf")
                                                                     : QStringLiteral("binutils or libc-bin")));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("%1 did not finish").arg(program));
    }
    const QByteArray output = p.readAllStandardOutput();
    if (out)
        *out = output;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // With separate channels, stderr holds the reason; merged, the output already does. Only
        // the last 2000 bytes are kept.
        const QByteArray said = (out ? p.readAllStandardError() : output).trimmed();
        return fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(said.right(2000))));
    }
    return true;
}

bool TPacker::copyFile(const QString &from, const QString &to, QFile::Permissions mode)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be read: %2").arg(from, in.errorString()));
    return writeFile(to, in.readAll(), mode);
}

// Parent folders are made first. QSaveFile replaces the path only on commit, so a failed write
// leaves no partial file there.
bool TPacker::writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    QFile::setPermissions(path, mode);
    return true;
}

// Gives a file's size, or the sum of every file beneath a folder, hidden ones included. The report
// divides these by 1048576 to show MiB.
qint64 TPacker::sizeOf(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// An empty path or one that is not a regular file gives notFound. An unreadable file yields empty
// bytes and so fails the ELF check like any non-ELF file.
bool TPacker::readElf(const QString &path, const QString &notFound, const QString &kind, QByteArray &bytes)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(notFound);
    QFile file(path);
    bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!bytes.startsWith("\x7f" "ELF"))
        return fail(QStringLiteral("%1 is not a %2 of this system (no ELF file)").arg(path, kind));
    return true;
}

TPackResult TPacker::Run()
{
    // Absolute, with a trailing slash, so that fixTimes can take relative paths with
    // mid(m_disc.size()).
    m_disc = QDir(m_o.Disc).absolutePath() + QLatin1Char('/');
    const QString menu = TContentPath(MenuFilePath(DataFolderPath(m_disc))).Local();
    const QString skin = TContentPath(SkinFilePath(DataFolderPath(m_disc))).Local();
    if (!QFileInfo(menu).isFile() || !QFileInfo(skin).isFile()) {
        fail(QStringLiteral("%1 has no Dane/Menu.vnlm and Dane/Skin.vnls: it is not a disc").arg(m_o.Disc));
        return m_r;
    }
    if (m_o.Player.isEmpty() || !QFileInfo(m_o.Player).isFile()) {
        fail(QStringLiteral("the player (vornelle) is not found: give it with --player"));
        return m_r;
    }
    {
        QFile f(menu);
        if (f.open(QIODevice::ReadOnly)) {
            // At most kMaxContentFileSize is read. A menu that cannot be opened leaves the title
            // empty, which then falls back to the folder name, and m_hasMidi stays false.
            TContentFile file = TContentFile::FromBytes(f.read(kMaxContentFileSize));
            TMenuContent content;
            ParseMenu(file, content);
            m_title = FromAnsi(content.Title).trimmed();
            // The sound font goes only with MIDI music: a track is MIDI as the player would
            // take it, by its name, else by its first bytes.
            for (const QByteArray &track : content.MusicPaths) {
                const QString path = DiscPath(m_disc, FromAnsi(track)).Local();
                QFile music(path);
                // 64 bytes are enough for MusicKindOf to tell the kind by content when the name
                // does not.
                const QByteArray head = music.open(QIODevice::ReadOnly) ? music.read(64) : QByteArray();
                m_hasMidi = m_hasMidi || MusicKindOf(path, head) == TMusicKind::Midi;
            }
        }
        if (m_title.isEmpty())
            m_title = QDir(m_disc).dirName();
    }

    // The player is read whole first: it may be the disc's own vornelle, replaced below.
    QFile player(m_o.Player);
    if (!player.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("%1 cannot be read: %2").arg(m_o.Player, player.errorString()));
        return m_r;
    }
    const QByteArray playerBytes = player.readAll();
    if (!playerBytes.startsWith("\x7f" "ELF")) {
        fail(QStringLiteral("%1 is not a program of this system (no ELF file)").arg(m_o.Player));
        return m_r;
    }
    // So are the launcher, the decoder and the metafile module: they may be the disc's own
    // vornelle and the ones in the support folder, which goes below.
    QByteArray decoderBytes;
    QByteArray metafileBytes;
    // Stops at the first missing or non-ELF file, giving only that error.
    if (!readElf(m_o.Launcher,
                 QStringLiteral("the launcher (vornelle-launcher) is not found beside the player: give it with --launcher"),
                 QStringLiteral("program"), m_launcherBytes)
        || !readElf(m_o.Decoder,
                 QStringLiteral("the music decoder (vornelle-decode) is not found beside the player: give it with --decoder"),
                 QStringLiteral("program"), decoderBytes)
        || !readElf(m_o.Metafile,
                    QStringLiteral("the metafile module (%1) is not found beside the player: give it with --metafile")
                        .arg(QLatin1String(kMetafileModule)),
                    QStringLiteral("library"), metafileBytes))
        return m_r;

    m_support = m_disc + QLatin1String(kSupportFolder) + QLatin1Char('/');
    // Removing the whole folder leaves nothing of an earlier pack. This comes only after every
    // input was read, since the inputs may lie inside it.
    if (QFileInfo::exists(m_support) && !QDir(m_support).removeRecursively()) {
        fail(QStringLiteral("%1 cannot be replaced").arg(m_support));
        return m_r;
    }
    const QString target = m_support + QStringLiteral("vornelle");
    const QString decoderTarget = m_support + QStringLiteral("vornelle-decode");
    const QString metafileTarget = m_support + QLatin1String(kMetafileModule);
    std::map<QString, QString> libs;
    QByteArray interp;
    // A disc packed before the player moved into the support folder had it, and Qt's paths,
    // at its root.
    QFile::remove(m_disc + QStringLiteral("qt.conf"));
    // Reads the player's ELF interpreter path from patchelf's output; it is kept in m_interpreter.
    if (!run(QStringLiteral("patchelf"), {QStringLiteral("--print-interpreter"), m_o.Player}, &interp))
        return m_r;
    m_interpreter = QString::fromLocal8Bit(interp).trimmed();
    // The three needs calls fill libs with what the player, decoder and module require before
    // anything is written. Each packed file is then written, stripped of debug information and
    // pointed at lib/ beside it through $ORIGIN. The chain stops at the first false.
    const bool ok = needs(m_o.Player, libs) && needs(m_o.Decoder, libs) && needs(m_o.Metafile, libs)
                    && addOpenedWhenNeeded(libs)
                    && writeFile(target, playerBytes, kRunnable)
                    && run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), target})
                    && setRunPath(target, QStringLiteral("$ORIGIN/lib"))
                    && writeFile(decoderTarget, decoderBytes, kRunnable)
                    && run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), decoderTarget})
                    && setRunPath(decoderTarget, QStringLiteral("$ORIGIN/lib"))
                    && writeFile(metafileTarget, metafileBytes, kReadable)
                    && run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), metafileTarget})
                    && setRunPath(metafileTarget, QStringLiteral("$ORIGIN/lib")) && addPlugins(libs) && addLibraries(libs)
                    && addLoader() && addLocale()
                    && addTranslations() && addFonts() && addFontConfiguration() && addSoundFont();
    if (!ok)
        return m_r;
    // Prepending in reverse order puts the player, decoder and module, in that order, at the front
    // of m_elves, ahead of what the add steps put there.
    m_elves.prepend(metafileTarget);
    m_elves.prepend(decoderTarget);
    m_elves.prepend(target);
    // The packed C library must serve every packed file: a player built elsewhere against a
    // newer one than this machine's would not start.
    const QString glibc = glibcNeeded();
    // glibcNeeded hands back only a version string, so its errors are checked here.
    if (!m_r.Errors.isEmpty())
        return m_r;
    const QString packedGlibc = QString::fromLatin1(gnu_get_libc_version());
    // If the packed files need 2.34 and this machine's glibc is 2.31, packing stops. An empty need
    // skips the check.
    if (!glibc.isEmpty() && QVersionNumber::fromString(glibc) > QVersionNumber::fromString(packedGlibc)) {
        fail(QStringLiteral("the packed files need glibc %1, and this machine's, which the disc brings, is %2: pack on a machine "
                            "with the glibc the player was built against")
                 .arg(glibc, packedGlibc));
        return m_r;
    }
    if (!addLauncher() || !addAutorun() || !addVolumeInfo() || !addStartupOrder())
        return m_r;
    // Prepended before the size line, so the size line ends up first in the report.
    m_r.Report.prepend(QStringLiteral("C library: glibc %1 and its dynamic loader, packed (the packed files need %2); "
                                      "the disc takes nothing of a desktop's own but the kernel (x86-64 Linux 3.2 or later), "
                                      "the X server and the sound server")
                           .arg(packedGlibc, glibc.isEmpty() ? QStringLiteral("any") : glibc));
    // Each .arg fills the lowest placeholder left, so the ninth and tenth calls fill %9 and %10,
    // the decoder and module sizes placed earlier in the text.
    m_r.Report.prepend(QStringLiteral("packed %1: player %2 MiB, decoder %9 MiB, metafile module %10 MiB, libraries %3 (%4 MiB), plugins %5 MiB, fonts %6 MiB, sound font %7 MiB; disc %8 MiB")
                           .arg(m_o.Disc)
                           .arg(sizeOf(target) / 1048576.0, 0, 'f', 1)
                           .arg(libs.size())
                           .arg(sizeOf(m_support + QStringLiteral("lib")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("plugins")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("fonts")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("sf2")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_disc) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(decoderTarget) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(metafileTarget) / 1048576.0, 0, 'f', 1));
    // Runs only when an image is asked for; the times are set before the image is made.
    if (!m_o.Iso.isEmpty() && (!fixTimes() || !makeIso()))
        return m_r;
    m_r.Ok = true;
    return m_r;
}

// The names in packed match themselves and anything beneath them, so "vornelle" covers that file
// but not "vornelle-x". Every match and the disc root get the one time for both access and
// modification. AT_SYMLINK_NOFOLLOW sets a link's own time rather than its target's.
bool TPacker::fixTimes()
{
    // What the packer wrote gets one time, so that the same disc packs to the same image: the
    // one SOURCE_DATE_EPOCH gives, else that of the newest file of the disc's own.
    const QString packed[] = {QLatin1String(kSupportFolder), QStringLiteral("vornelle"), QStringLiteral("autorun.sh"),
                              QStringLiteral(".xdg-volume-info")};
    auto ours = [&](const QString &relative) {
        return std::any_of(std::begin(packed), std::end(packed), [&](const QString &p) {
            return relative == p || relative.startsWith(p + QLatin1Char('/'));
        });
    };
    bool given = false;
    qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&given);
    // A negative or unparsable value counts as not given.
    given = given && epoch >= 0;
    QStringList written{m_disc};
    QDirIterator it(m_disc, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(m_disc.size());
        if (ours(relative))
            written << path;
        else if (!given && it.fileInfo().isFile())
            epoch = std::max(epoch, it.fileInfo().lastModified().toSecsSinceEpoch());
    }
    const timespec times[2] = {{epoch, 0}, {epoch, 0}};
    for (const QString &path : std::as_const(written)) {
        if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(QStringLiteral("the time of %1 cannot be set: %2").arg(path, qt_error_string(errno)));
    }
    // The environment is copied with SOURCE_DATE_EPOCH set to the chosen time, so the programs run
    // after this use the same one.
    m_runEnvironment = QProcessEnvironment::systemEnvironment();
    m_runEnvironment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::number(epoch));
    return true;
}

TPackResult PackDisc(const TPackOptions &options)
{
    // One packer per call: all of a pack's state lives in it.
    TPacker packer(options);
    return packer.Run();
}
