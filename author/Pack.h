#pragma once

#include <QString>
#include <QStringList>

// Makes a disc folder start on a desktop that has none of the player's libraries: the player
// as DISC/vornelle with a relative run path, everything it loads that a desktop does not
// reliably have in DISC/.vornelle (the music decoder vornelle-decode, the metafile module
// vornelle-metafile.so, libraries, Qt's plugins and Polish translations, fonts,
// the sound font, the start-up reader and what a start reads), a qt.conf, autorun.sh,
// .xdg-volume-info and its icon; and, when asked, an ISO 9660 image of the disc with Rock
// Ridge and Joliet.
struct TPackOptions
{
    QString Disc;
    QString Player;  // the built player to pack
    QString Decoder; // the built music decoder that goes with it (vornelle-decode)
    QString Metafile; // the built metafile module that goes with it (vornelle-metafile.so)
    QString Readahead; // the built start-up reader (vornelle-readahead); empty: none, nothing read ahead
    QString Iso;     // empty: no image
};

struct TPackResult
{
    bool Ok = false;
    QStringList Errors;   // each one line, what failed and where
    QStringList Report;   // what was packed: libraries, sizes, the glibc needed
};

TPackResult PackDisc(const TPackOptions &options);

// Libraries left to the user's machine, by their soname; see the table in PackLibraries.cpp.
bool LeftToSystem(const QString &soname);

// An ISO 9660 volume label from a title: letters without their accents, upper case, digits
// and '_' for everything else, at most 32 characters; "VORNELLE" when nothing is left.
QString IsoVolumeLabel(const QString &title);

// The highest GLIBC_x.y version among the symbol versions that ELF files need, as "2.34";
// empty when none names one.
QString MaxGlibcVersion(const QStringList &versions);
