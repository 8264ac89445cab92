#pragma once

#include "author/Problems.h"

#include <QString>

// The build: a disc's content files from their readable sources (author/Sources.h), as
// vornelle-disc build and preview --watch write them.

// The local name of a content file of a disc (Dane/Menu.vnlm, ...), as the player finds it
// (letter case ignored).
QString ContentFilePath(const QString &disc, const char *name);

// Builds the sources folder's menu.txt and skin.txt (either or both) into the disc's content
// files, both written only once both are whole. What is wrong goes to problems; false when
// nothing was written.
bool BuildDisc(const QString &sources, const QString &disc, TProblems &problems);

// The findings of a disc's check moved to the sources the author edits: a finding at a line of
// a content file goes to the source line of the record that line was built from. Only a
// content file that the source builds to byte for byte is moved; for one that differs (the
// sources edited since the last build), a warning says so and its findings stay where they
// are. Sources that are missing leave their content file's findings as they are.
TProblems AtSources(const TProblems &found, const QString &disc, const QString &sources);
