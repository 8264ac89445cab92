#pragma once

#include "author/Problems.h"

#include <QString>

class QJsonObject;

struct TCheckOptions
{
    // Music files are opened and decoded (on the audio library's silent driver, so no sound
    // device is touched); off, only their presence is checked.
    bool DecodeMusic = true;
};

// What a checked disc holds, for the line check ends with.
struct TDiscSummary
{
    int Items = 0;
    int Levels = 0; // the tree's depth
    int Buttons = 0;
    int Tracks = 0;
    int Pictures = 0; // skin pictures and screenshots that exist
    qint64 Bytes = 0; // every regular file under the root

    // "6 items in 2 levels, 5 buttons, ...; 0 errors, 1 warning"
    QString Text(const TProblems &problems) const;
    QJsonObject Json() const;
};

// Reads the disc at root as the player would and reports every problem found: the content
// files' errors with their lines (reading goes on after each), the tree the menu's levels
// make, every path the disc names, every picture and music file. File names in the problems
// start with root as given.
TProblems CheckDisc(const QString &root, const TCheckOptions &options = {});
TProblems CheckDisc(const QString &root, const TCheckOptions &options, TDiscSummary &summary);
