#pragma once

#include <QString>
#include <QStringList>

// Makes a disc folder start on a desktop that has none of the player's libraries and takes
// nothing of the machine's user space: DISC/vornelle is the launcher, which reads ahead what a
// start needs and starts the player (DISC/.vornelle/vornelle) through the disc's own dynamic
// loader; DISC/.vornelle holds, beside the player, everything it loads, with the C library and
// the loader (the music decoder vornelle-decode, the metafile module vornelle-metafile.so,
// libraries, Qt's plugins and Polish translations, fonts and their configuration, the C
// library's UTF-8 locale, the sound font, and what a start reads); then autorun.sh,
// .xdg-volume-info and its icon; and, when asked, an ISO 9660 image of the disc with Rock
// Ridge and Joliet.
struct TPackOptions
{
    QString Disc;
    QString Player;  // the built player to pack
    QString Decoder; // the built music decoder that goes with it (vornelle-decode)
    QString Metafile; // the built metafile module that goes with it (vornelle-metafile.so)
    QString Launcher; // the built launcher (vornelle-launcher), which becomes DISC/vornelle
    QString Icon;    // the volume's icon; empty: the middle of the background
    QString Iso;     // empty: no image
    bool Compressed = true; // the image holds the runtime (.vornelle) compressed (zisofs)
};

struct TPackResult
{
    bool Ok = false;
    QStringList Errors;   // each one line, what failed and where
    QStringList Report;   // what was packed: libraries, sizes, the glibc needed
};

TPackResult PackDisc(const TPackOptions &options);

// What ldd lists that is not packed as a library, by its soname: the kernel's, and the
// dynamic loader (packed by a step of its own); see the table in PackLibraries.cpp.
bool LeftToSystem(const QString &soname);
// The C library's parts, packed as they are (no run path set).
bool IsCLibraryPart(const QString &soname);
// The dynamic loader a packed disc brings and its launcher starts.
inline constexpr char kLoaderName[] = "ld-linux-x86-64.so.2";

// An ISO 9660 volume label from a title: letters without their accents, upper case, digits
// and '_' for everything else, at most 32 characters; "VORNELLE" when nothing is left.
QString IsoVolumeLabel(const QString &title);

// The highest GLIBC_x.y version among the symbol versions that ELF files need, as "2.34";
// empty when none names one.
QString MaxGlibcVersion(const QStringList &versions);
