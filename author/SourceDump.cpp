/*
 * Turns a menu or skin content file into a readable source. The bytes are split into physical
 * lines with their ends, and a per-kind function picks a schema for each line from its place and
 * marker. recordOf reads the line with that schema and keeps the record only when encode gives the
 * same bytes back; otherwise the line falls back to a raw record. dumpRecord then writes the
 * keyword, the value and the named fields. The menu's ended flag and the skin's stage live in
 * DumpContent's loop and carry state from line to line, so lines must be visited in order.
 */
#include "author/Sources.h"

#include "content/Ansi.h"
#include "author/SourceRecords.h"
#include "content/ContentFile.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// Dumping: a content file's lines as records of a readable source.

using namespace SourceRecords;

namespace {

// A value as the source writes it: as it stands where that reads back the same, quoted with
// escapes otherwise.
QString formatValue(const QByteArray &bytes)
{
    // A bare value that starts with a quote would be read as a quoted one, and leading or trailing
    // spaces and tabs would be trimmed when read back, so these cases are quoted.
    bool quote = bytes.startsWith('"');
    if (!bytes.isEmpty()) {
        const char first = bytes.front();
        const char last = bytes.back();
        quote = quote || first == ' ' || first == '\t' || last == ' ' || last == '\t';
    }
    for (char c : bytes) {
        const auto b = uint8_t(c);
        // Control bytes, 0x7f and bytes for which AnsiChar gives no character can only be written
        // as escapes, and only quoted values have escapes. For example, the bytes a, tab, b come
        // out as "a\tb".
        if (b < 0x20 || b == 0x7f || AnsiChar(b).isNull())
            quote = true;
    }
    QString out;
    if (quote)
        out += QLatin1Char('"');
    for (char c : bytes) {
        const auto b = uint8_t(c);
        // Backslash and quote are escaped only inside quotes; in a bare value they stand for
        // themselves.
        if (quote && (c == '\\' || c == '"')) {
            out += QLatin1Char('\\');
            out += QLatin1Char(c);
        } else if (b == '\t' && quote) {
            out += QStringLiteral("\\t");
        } else if (b == '\r' && quote) {
            out += QStringLiteral("\\r");
        } else if (b < 0x20 || b == 0x7f || AnsiChar(b).isNull()) {
            // Reached only when quoting, since any such byte forces quotes above; byte 0x7f is
            // written as \x7F, with two uppercase hex digits.
            out += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += AnsiChar(b);
        }
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

// One indented field line of a record. An empty value leaves just the name, which reads back as an
// empty value.
QString keyLine(const QString &name, const QByteArray &value)
{
    QString line = QStringLiteral("    ") + name;
    if (!value.isEmpty())
        line += QLatin1Char(' ') + formatValue(value);
    return line + QLatin1Char('\n');
}

// The record a line would be, read with a schema; nothing when the line does not have that
// schema's shape.
std::optional<Record> recordOf(const Schema &s, const QByteArray &line)
{
    // The record is filled the same way encode reads it, so the final comparison can tell whether
    // the schema fits the line.
    Record r;
    r.schema = &s;
    QByteArray rest = line;
    if (s.marker >= 0) {
        if (Marker(line) != s.marker)
            return std::nullopt;
        rest = DropMarker(line);
    }
    if (s.fields.empty()) {
        r.value = rest;
    } else {
        // Fields are read in schema order. The header field becomes the record's value and every
        // other field becomes a named key, so no field of the line is lost.
        TFieldReader fields(rest);
        for (size_t i = 0; i < s.fields.size(); ++i) {
            const QByteArray field = fields.Next();
            const QString name = QLatin1String(s.fields[i]);
            if (int(i) == s.headerField) {
                r.value = field;
            } else if (name == QLatin1String(kDescription)) {
                // A description is split at each line end. For example, ab, line end, cd gives a
                // description key ab and a description-rest key cd. The bytes ab followed by a
                // line end give only description ab, because the empty tail is dropped.
                QList<QByteArray> lines = field.split(kLineEnd);
                const QByteArray tail = lines.takeLast(); // after the last closed line
                for (const QByteArray &l : lines)
                    r.keys.emplace_back(QLatin1String(kDescription), l);
                if (!tail.isEmpty())
                    r.keys.emplace_back(QLatin1String(kDescriptionRest), tail);
            } else {
                r.keys.emplace_back(name, field);
            }
        }
    }
    // Any line that encode would not write back byte for byte is refused, so a kept record always
    // builds to its exact line. For kRaw the check always passes, because its value is the whole
    // line.
    if (encode(r) != line)
        return std::nullopt;
    return r;
}

// Writes the keyword and its value, then one indented line per key in stored order. A line-end
// field is added only when this line's end differs from the file default given by line-ends.
QString dumpRecord(const Record &r, LineEnd fileEnd, LineEnd end)
{
    QString out = QLatin1String(r.schema->keyword);
    if (!r.value.isEmpty())
        out += QLatin1Char(' ') + formatValue(r.value);
    out += QLatin1Char('\n');
    for (const auto &[k, v] : r.keys)
        out += keyLine(k, v);
    if (end != fileEnd)
        out += QStringLiteral("    line-end %1\n").arg(QLatin1String(lineEndName(end)));
    return out;
}

// One content line without its end bytes, together with the end that followed it.
struct PhysicalLine
{
    QByteArray content;
    LineEnd end;
};

// Splits at each LF. A CR right before the LF marks a crlf end and is removed; a CR anywhere else
// stays in the content. For example, a CR LF b LF c gives a with crlf, b with lf and c with none.
// Data ending in LF adds no empty last line, and empty data gives no lines.
std::vector<PhysicalLine> physicalLines(const QByteArray &data)
{
    std::vector<PhysicalLine> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype lf = data.indexOf('\n', pos);
        if (lf < 0) {
            lines.push_back({data.mid(pos), LineEnd::None});
            break;
        }
        QByteArray bytes = data.mid(pos, lf - pos);
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
            lines.push_back({bytes, LineEnd::CrLf});
        } else {
            lines.push_back({bytes, LineEnd::Lf});
        }
        pos = lf + 1;
    }
    return lines;
}

// The schema the player gives content line i (from 0), given the records before it.
const Schema *menuSchemaAt(size_t i, const QByteArray &line, bool &ended)
{
    if (i == 0)
        return &kVersion;
    if (i == 1)
        return &kNumber;
    if (i == 2)
        return &kTitle;
    // Once an end line has been seen, every later line is raw, even one with an item marker.
    if (ended)
        return &kRaw;
    switch (Marker(line)) {
    case kMenuItemMarker: return &kItem;
    case kMenuMusicMarker: return &kMusic;
    // Sets ended through the reference, so the caller must pass the same flag for every line of
    // the file.
    case kMenuEndMarker: ended = true; return &kEnd;
    default: return &kRaw;
    }
}

const Schema *skinSchemaAt(size_t i, const QByteArray &line, int &stage)
{
    // stage: 0 buttons may follow, 1 after the font line or a line that ends the buttons.
    if (i == 0)
        return &kWindow;
    if (i <= 3)
        return i == 1 ? &kTreeBox : i == 2 ? &kDescriptionBox : &kTitleBox;
    if (stage == 0 && Marker(line) == kSkinButtonMarker)
        return &kButton;
    if (stage == 0 && Marker(line) == kSkinFontsMarker) {
        stage = 1;
        return &kFonts;
    }
    // Any other line ends the buttons, both for this line and for every later one.
    stage = 1;
    return &kRaw;
}

const char *kMenuHeader =
    "# The menu file (Dane/Menu.vnlm) of a Vornelle 3 disc, as vornelle-disc writes it.\n"
    "# Build it back with: vornelle-disc build SOURCES DISC. Format: docs/disc-format.md.\n";
const char *kSkinHeader =
    "# The skin file (Dane/Skin.vnls) of a Vornelle 3 disc, as vornelle-disc writes it.\n"
    "# Build it back with: vornelle-disc build SOURCES DISC. Format: docs/disc-format.md.\n";

} // namespace

QByteArray DumpContent(TContentKind kind, const QByteArray &binary)
{
    const std::vector<PhysicalLine> lines = physicalLines(binary);
    // Counts both kinds of line end to choose the file default. More lf lines than crlf lines
    // gives lf, otherwise crlf, so a tie or a file with no line ends is crlf. A last line with no
    // end is not counted.
    const auto crlf = std::count_if(lines.begin(), lines.end(), [](const PhysicalLine &l) { return l.end == LineEnd::CrLf; });
    const auto lf = std::count_if(lines.begin(), lines.end(), [](const PhysicalLine &l) { return l.end == LineEnd::Lf; });
    const LineEnd fileEnd = lf > crlf ? LineEnd::Lf : LineEnd::CrLf;

    // The header lines start with #, so the build skips them; line-ends follows so that the build
    // uses the same default.
    QString out = QLatin1String(kind == TContentKind::Menu ? kMenuHeader : kSkinHeader);
    out += QStringLiteral("line-ends %1\n").arg(QLatin1String(lineEndName(fileEnd)));
    bool ended = false;
    int stage = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PhysicalLine &l = lines[i];
        const Schema *s = kind == TContentKind::Menu ? menuSchemaAt(i, l.content, ended)
                                                     : skinSchemaAt(i, l.content, stage);
        // recordOf with kRaw never fails, since encode gives back the whole line, so r always
        // holds a record after the fallback.
        std::optional<Record> r = recordOf(*s, l.content);
        if (!r)
            r = recordOf(kRaw, l.content);
        // Records start a paragraph, so that the fields of each stand out.
        if (r->schema != &kRaw && !r->schema->fields.empty())
            out += QLatin1Char('\n');
        // Only lines whose end differs from the default get a line-end field, including a final
        // line with no end.
        out += dumpRecord(*r, fileEnd, l.end);
    }
    // Sources are UTF-8; the build rejects any line that is not.
    return out.toUtf8();
}
