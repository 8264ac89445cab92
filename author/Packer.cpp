/*
 * Packs a disc folder in one fixed order of steps: it checks that the disc's content files and a
 * player are given, takes the title and whether any MIDI music plays from the menu, reads every
 * program whole into memory, and only then empties the support folder. The library, desktop and
 * start-up packers, and the image packer, all work over the one pack context m_c. Every failure is
 * recorded there, and Run returns m_c.Result() at the first one. Result().Ok is set only after the
 * last step succeeds.
 */
#include "author/Packer.h"

#include "author/PackDesktop.h"
#include "author/PackImage.h"
#include "author/PackLibraries.h"
#include "author/PackStartup.h"
#include "content/Ansi.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "audio/MusicFile.h"
#include "core/Paths.h"
#include "pictures/MetafileModule.h"

#include <QDir>
#include <QFileInfo>

TPacker::TPacker(const TPackOptions &o)
    : m_o(o)
    , m_c(o)
{
}

TPackResult TPacker::Run()
{
    Programs programs;
    if (!checkGiven())
        return m_c.Result();
    readMenu();
    // The programs are read before the support folder is removed, since the player and the others
    // may live in it or be the disc's own vornelle; their bytes survive the removal.
    if (!readPrograms(programs) || !clearSupport())
        return m_c.Result();
    TLibraryPacker libraries(m_c);
    TDesktopPacker desktop(m_c);
    TStartupPacker startup(m_c);
    if (!libraries.ReadLoader(m_o.Player))
        return m_c.Result();
    // Libraries are resolved from the programs as given, then the programs are written to their
    // targets; the && chain stops at the first failing step.
    const bool ok = libraries.Resolve({m_o.Player, m_o.Decoder, m_o.Metafile}) && addPrograms(programs)
                    && libraries.Add() && desktop.AddRuntime();
    // The C library check looks at the packed, stripped targets, not the sources.
    if (!ok || !libraries.CheckCLibrary(programTargets()))
        return m_c.Result();
    // AddOrder comes last because it starts the packed player once, which needs the libraries,
    // launcher and autorun already in place.
    if (!startup.AddLauncher(programs.launcher) || !desktop.AddAutorun() || !desktop.AddVolumeInfo() || !startup.AddOrder())
        return m_c.Result();
    // Both lines are prepended, so reportPacked's summary ends up first and the C library line
    // second.
    m_c.Report().prepend(libraries.CLibraryReport());
    reportPacked(libraries);
    // The image is made only when an ISO path was given, and it places the files the start-up
    // order lists first.
    if (!m_o.Iso.isEmpty() && !TImagePacker(m_c, startup.Files()).Make())
        return m_c.Result();
    m_c.Result().Ok = true;
    return m_c.Result();
}

bool TPacker::checkGiven()
{
    const QString menu = TContentPath(MenuFilePath(DataFolderPath(m_c.Disc()))).Local();
    const QString skin = TContentPath(SkinFilePath(DataFolderPath(m_c.Disc()))).Local();
    if (!QFileInfo(menu).isFile() || !QFileInfo(skin).isFile())
        return m_c.Fail(QStringLiteral("%1 has no Dane/Menu.vnlm and Dane/Skin.vnls: it is not a disc").arg(m_o.Disc));
    if (m_o.Player.isEmpty() || !QFileInfo(m_o.Player).isFile())
        return m_c.Fail(QStringLiteral("the player (vornelle) is not found: give it with --player"));
    return true;
}

void TPacker::readMenu()
{
    QString title;
    bool hasMidi = false;
    QFile f(TContentPath(MenuFilePath(DataFolderPath(m_c.Disc()))).Local());
    if (f.open(QIODevice::ReadOnly)) {
        // At most kMaxContentFileSize bytes are parsed; a menu that cannot be opened leaves the
        // title empty and no MIDI.
        TContentFile file = TContentFile::FromBytes(f.read(kMaxContentFileSize));
        TMenuContent content;
        ParseMenu(file, content);
        title = FromAnsi(content.Title).trimmed();
        // The sound font goes only with MIDI music: a track is MIDI as the player would
        // take it, by its name, else by its first bytes.
        for (const QByteArray &track : content.MusicPaths) {
            const QString path = DiscPath(m_c.Disc(), FromAnsi(track)).Local();
            QFile music(path);
            // A track that cannot be opened gets an empty head, so it is judged by its name alone.
            const QByteArray head = music.open(QIODevice::ReadOnly) ? music.read(64) : QByteArray();
            hasMidi = hasMidi || MusicKindOf(path, head) == TMusicKind::Midi;
        }
    }
    // Without a title from the menu, the disc folder's own name is used.
    if (title.isEmpty())
        title = QDir(m_c.Disc()).dirName();
    m_c.SetMenu(title, hasMidi);
}

bool TPacker::readPrograms(Programs &programs)
{
    // The player first: it may be the disc's own vornelle, replaced below.
    QFile player(m_o.Player);
    if (!player.open(QIODevice::ReadOnly))
        return m_c.Fail(QStringLiteral("%1 cannot be read: %2").arg(m_o.Player, player.errorString()));
    programs.player = player.readAll();
    // An ELF file begins with the bytes 0x7f 'E' 'L' 'F'; anything else is refused before the
    // other programs are read.
    if (!programs.player.startsWith("\x7f" "ELF"))
        return m_c.Fail(QStringLiteral("%1 is not a program of this system (no ELF file)").arg(m_o.Player));
    return m_c.ReadElf(m_o.Launcher,
                       QStringLiteral("the launcher (vornelle-launcher) is not found beside the player: give it with --launcher"),
                       QStringLiteral("program"), programs.launcher)
           && m_c.ReadElf(m_o.Decoder,
                          QStringLiteral("the music decoder (vornelle-decode) is not found beside the player: give it with --decoder"),
                          QStringLiteral("program"), programs.decoder)
           && m_c.ReadElf(m_o.Metafile,
                          QStringLiteral("the metafile module (%1) is not found beside the player: give it with --metafile")
                              .arg(QLatin1String(kMetafileModule)),
                          QStringLiteral("library"), programs.metafile);
}

bool TPacker::clearSupport()
{
    // A support folder that exists but cannot be removed whole stops the pack; a missing one is
    // fine.
    if (QFileInfo::exists(m_c.Support()) && !QDir(m_c.Support()).removeRecursively())
        return m_c.Fail(QStringLiteral("%1 cannot be replaced").arg(m_c.Support()));
    // A disc packed before the player moved into the support folder had it, and Qt's paths,
    // at its root.
    QFile::remove(m_c.Disc() + QStringLiteral("qt.conf"));
    return true;
}

QStringList TPacker::programTargets() const
{
    // addPrograms and reportPacked index this list, so its order (player, decoder, metafile
    // module) must stay.
    return {m_c.Support() + QStringLiteral("vornelle"), m_c.Support() + QStringLiteral("vornelle-decode"),
            m_c.Support() + QLatin1String(kMetafileModule)};
}

bool TPacker::addPrograms(const Programs &programs)
{
    const QStringList targets = programTargets();
    // The metafile module is a library, so it is written readable but not runnable.
    return addProgram(targets[0], programs.player, kRunnable) && addProgram(targets[1], programs.decoder, kRunnable)
           && addProgram(targets[2], programs.metafile, kReadable);
}

bool TPacker::addProgram(const QString &target, const QByteArray &bytes, QFile::Permissions mode)
{
    // $ORIGIN/lib makes the dynamic loader look in lib/ beside each program, where the libraries
    // are packed.
    return m_c.WriteFile(target, bytes, mode) && m_c.Run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), target})
           && m_c.SetRunPath(target, QStringLiteral("$ORIGIN/lib"));
}

void TPacker::reportPacked(const TLibraryPacker &libraries)
{
    const QStringList targets = programTargets();
    const QString support = m_c.Support();
    // QString::arg fills the lowest-numbered placeholder left, so the calls run %1 to %10 in
    // order, which is why the decoder and module sizes come after the disc size; each size is
    // bytes / 1048576 with one decimal, e.g. 3670016 bytes gives 3.5.
    m_c.Report().prepend(QStringLiteral("packed %1: player %2 MiB, decoder %9 MiB, metafile module %10 MiB, libraries %3 (%4 MiB), plugins %5 MiB, fonts %6 MiB, sound font %7 MiB; disc %8 MiB")
                             .arg(m_o.Disc)
                             .arg(m_c.SizeOf(targets[0]) / 1048576.0, 0, 'f', 1)
                             .arg(libraries.Count())
                             .arg(m_c.SizeOf(support + QStringLiteral("lib")) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(support + QStringLiteral("plugins")) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(support + QStringLiteral("fonts")) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(support + QStringLiteral("sf2")) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(m_c.Disc()) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(targets[1]) / 1048576.0, 0, 'f', 1)
                             .arg(m_c.SizeOf(targets[2]) / 1048576.0, 0, 'f', 1));
}

TPackResult PackDisc(const TPackOptions &options)
{
    TPacker packer(options);
    return packer.Run();
}
