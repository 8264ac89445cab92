#pragma once

#include "content/ContentFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The records of the readable sources, shared by dumping (SourceDump.cpp) and building
// (SourceBuild.cpp): what kinds there are, and the content line each record stands for.
namespace SourceRecords {

// A record is one line of the content file: a marker (or none) and either one text (the rest
// of the line) or fields each closed by the field terminator. One of the fields may be the
// record's own value, written after its keyword; the others are written by name.
struct Schema
{
    const char *keyword;
    int marker;                         // -1: the line has no marker
    std::span<const char *const> fields; // empty: the line is the record's value
    int headerField;                    // the field written as the record's value, or -1
};

inline const Schema kVersion{"version", -1, {}, -1};
inline const Schema kNumber{"number", -1, {}, -1};
inline const Schema kTitle{"title", kMenuTitleMarker, {}, -1};
inline const Schema kItem{"item", kMenuItemMarker, kMenuItemFields, 1};
inline const Schema kMusic{"music", kMenuMusicMarker, {}, -1};
inline const Schema kEnd{"end", kMenuEndMarker, {}, -1};
inline const Schema kRaw{"raw", -1, {}, -1};
inline const Schema kWindow{"window", kSkinLineMarker, kSkinWindowFields, -1};
inline const Schema kTreeBox{kSkinBoxNames[0], kSkinLineMarker, kSkinBoxFields, -1};
inline const Schema kDescriptionBox{kSkinBoxNames[1], kSkinLineMarker, kSkinBoxFields, -1};
inline const Schema kTitleBox{kSkinBoxNames[2], kSkinLineMarker, kSkinBoxFields, -1};
inline const Schema kButton{"button", kSkinButtonMarker, kSkinButtonFields, 0};
inline const Schema kFonts{"fonts", kSkinFontsMarker, kSkinFontFields, -1};

inline const Schema *const kMenuSchemas[] = {&kVersion, &kNumber, &kTitle, &kItem, &kMusic, &kEnd, &kRaw};
inline const Schema *const kSkinSchemas[] = {&kWindow, &kTreeBox, &kDescriptionBox, &kTitleBox, &kButton, &kFonts, &kRaw};

inline constexpr char kDescription[] = "description";
// The last description line of a field that does not close it.
inline constexpr char kDescriptionRest[] = "description-rest";
inline const QByteArray kNone = QByteArrayLiteral("BRAK");

// The item's fields that may be left out, standing for BRAK.
bool isItemDefaultField(const Schema &s, const QString &name);

enum class LineEnd { CrLf, Lf, None };

const char *lineEndName(LineEnd e);
QByteArray lineEndBytes(LineEnd e);

// A record with its values as content bytes.
struct Record
{
    const Schema *schema = nullptr;
    QByteArray value;
    std::vector<std::pair<QString, QByteArray>> keys; // in the order written
    std::vector<std::pair<int, int>> keyPlaces;       // line and column of each written key
    std::optional<LineEnd> end;
    int sourceLine = 0;
};

// The value of a record's field name, or null when it has none.
const QByteArray *key(const Record &r, const QString &name);
// The content line of a record (without its line end). Fields must all be present.
QByteArray encode(const Record &r);

} // namespace SourceRecords
