#pragma once

#include "author/Pack.h"
#include "author/PackContext.h"

#include <QByteArray>
#include <QString>

class TLibraryPacker;

// Packing a disc: the order of the steps, each an object over the one pack context (the
// libraries, the desktop's parts, the start-up, the image), and the player's own programs.
class TPacker final
{
public:
    explicit TPacker(const TPackOptions &o);

    TPackResult Run();

private:
    // The programs to pack, read whole first: they may be the disc's own vornelle and the
    // ones in the support folder, which go below.
    struct Programs
    {
        QByteArray player;
        QByteArray launcher;
        QByteArray decoder;
        QByteArray metafile;
    };

    // A disc's content files and a player are given.
    bool checkGiven();
    // The title and whether MIDI music plays, from the menu.
    void readMenu();
    bool readPrograms(Programs &programs);
    // Empties the support folder, and what an older packer left at the root.
    bool clearSupport();
    // The player, its decoder and its metafile module, stripped, with their run path.
    bool addPrograms(const Programs &programs);
    bool addProgram(const QString &target, const QByteArray &bytes, QFile::Permissions mode);
    QStringList programTargets() const;
    // What was packed, first in the report.
    void reportPacked(const TLibraryPacker &libraries);

    const TPackOptions &m_o;
    TPackContext m_c;
};
