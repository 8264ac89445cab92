#pragma once

#include <QString>

// What the player's environment asks of this run (core/SettingNames.h names each setting),
// read once at the player's entry and handed to what needs it. The music decoder's and the
// metafile module's places are read where those children are started (DecoderProgram,
// MetafileModulePath): the author's tool and every test of those layers start them too.
struct TPlayerSettings
{
    QString Root;       // the disc's root in place of the player's folder; empty: its own
    bool Boxes = false; // the layout outlined over the window
    QString PlaceFile;  // where the window's place is kept between runs; empty: nowhere
    QString StartTrace; // where the pages mapped by the first frame go; empty: not asked
    QString LoopGaps;   // where the event loop's pauses go; empty: not asked

    static TPlayerSettings FromEnvironment();
};
