#pragma once

#include <QByteArray>
#include <QStringList>

// The disc author's tool: check, dump, build and preview a disc. Returns the exit status:
// 0 done (check: no errors), 1 problems found or the work failed, 2 wrong usage. Messages go
// to err as "file:line: error: text"; output that is asked for (help, dump, --json) to out.
struct TToolOutput
{
    QByteArray out;
    QByteArray err;
    // Set by the program: what must be read before a command goes on (preview's findings,
    // before the player's window) goes to the standard error at once instead of into err.
    bool live = false;
    void SayNow(const QByteArray &text);
};

int RunDiscTool(const QStringList &args, TToolOutput &output);

// Where preview finds the player: VORNELLE_PLAYER, else "vornelle" beside this tool, else the
// player this tool was built with. Empty when none is an executable file.
QString FindPlayer();
// The music decoder that goes with a player: VORNELLE_DECODER, else vornelle-decode beside the
// player or in its support folder; empty when there is none.
QString FindDecoder(const QString &player);
// The metafile module that goes with a player: VORNELLE_METAFILE, else vornelle-metafile.so
// beside the player or in its support folder; empty when there is none.
QString FindMetafileModule(const QString &player);
// The launcher beside the player (vornelle-launcher), which pack makes the disc's vornelle;
// empty when there is none.
QString FindLauncher(const QString &player);
