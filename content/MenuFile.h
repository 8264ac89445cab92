#pragma once

#include "content/TreeNodes.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct TMenuRec
{
    void *Node = nullptr;
    QByteArray Caption;
    QByteArray Target;
    QByteArray Description;
    QByteArray Screenshot;
};
using TMenuArray = std::vector<TMenuRec>;

// "BRAK" means none in Target and Screenshot; compared byte for byte.
inline const QByteArray kBrak = QByteArrayLiteral("BRAK");

// What the menu file holds. Filled as it is read, so an error leaves everything before it.
struct TMenuContent
{
    bool HasTitle = false;
    QByteArray Title;
    TMenuArray MenuRecs;
    TTreeNodes Nodes;
    std::vector<QByteArray> MusicPaths; // relative to the disc's root, as written
    bool TerminateRequested = false;    // the version line was not "3.0"
    QByteArray Version;                 // the version line as read
};

enum class TLoadResult { Loaded, Missing };

// Reads the menu file into content (which the caller has cleared). Missing when the file
// does not exist; throws the reader's errors, leaving what was read before them.
TLoadResult ReadMenuFile(const QString &path, TMenuContent &content);

class TContentFile;
class TContentObserver;
// The same from an open content file, from its first line on. With an observer, errors are
// reported to it and reading goes on (see TContentObserver).
void ParseMenu(TContentFile &file, TMenuContent &content, TContentObserver *observer = nullptr);
