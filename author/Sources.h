#pragma once

#include "author/Problems.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The readable sources of the two content files: UTF-8 text, one record per line of the
// content file, its fields by name. docs/disc-format.md describes the format; in short:
//
//   # a comment
//   line-ends crlf
//   item Programy          <- a record: a keyword at the line's start and its value
//       level 0            <- its fields, indented: a name and a value
//       description Programy zapisane na płycie.
//
// A value is the rest of the line, taken as written (backslashes included), or a quoted
// text with the escapes \\ \" \t \r and \xHH (a byte of the content file). Any line of a
// content file can be written as `raw`, so every file goes to its source and back unchanged.

enum class TContentKind { Menu, Skin };

// The readable source of a content file's bytes. Lines are written as records where that
// gives the same bytes back, otherwise as raw lines.
QByteArray DumpContent(TContentKind kind, const QByteArray &binary);

// The content file's bytes from a readable source. Problems are reported with sourceName and
// the source's line and column; false when there is an error (binary is then incomplete).
// sourceLines, when given, receives for each line of the content file the source line of its
// record.
bool BuildContent(TContentKind kind, const QByteArray &source, const QString &sourceName, QByteArray &binary,
                  TProblems &problems, std::vector<int> *sourceLines = nullptr);

// Where a line of a content file comes from in its source: its record's line, and for each
// field of the line (in the content line's order, the first after the marker at 0) the line
// and column of the field as written; 0, 0 for a field left out.
struct TSourcePlace
{
    int Line = 0;
    std::vector<std::pair<int, int>> Fields;
};
// The same build, giving each content line's place in the source.
bool BuildContent(TContentKind kind, const QByteArray &source, const QString &sourceName, QByteArray &binary,
                  TProblems &problems, std::vector<TSourcePlace> &places);

// The source names in a sources folder, and what each builds.
inline constexpr char kMenuSourceName[] = "menu.txt";
inline constexpr char kSkinSourceName[] = "skin.txt";

// The content files of a disc and the sources they are written to.
struct TContentPart
{
    const char *content;
    const char *source;
    TContentKind kind;
};
extern const TContentPart kContentParts[2];
