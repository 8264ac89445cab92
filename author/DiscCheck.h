#pragma once

#include "author/DiscSummary.h"
#include "author/Problems.h"

#include <QString>

struct TCheckOptions
{
    // Music files are opened and decoded (on the audio library's silent driver, so no sound
    // device is touched); off, only their presence is checked.
    bool DecodeMusic = true;
};

// Reads the disc at root as the player would and reports every problem found: the content
// files' errors with their lines (reading goes on after each), the tree the menu's levels
// make, every path the disc names, every picture and music file. File names in the problems
// start with root as given.
TProblems CheckDisc(const QString &root, const TCheckOptions &options = {});
TProblems CheckDisc(const QString &root, const TCheckOptions &options, TDiscSummary &summary);
