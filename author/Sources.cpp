/*
 * Converts between a menu or skin content file and a readable UTF-8 source, in both directions.
 * DumpContent splits the content bytes into lines and picks a schema for each from its place and
 * marker. It keeps a line as that schema's record only when encode writes the same bytes back, and
 * otherwise writes it as raw. BuildContent runs a Parser that reads records and their indented
 * field lines and reports each problem to TProblems. The Parser then checks required fields and
 * fixed line places and encodes every record with its line end. Each record is one content line,
 * so the record list also maps content lines back to source lines.
 */
#include "author/Sources.h"

#include "author/Cp1250.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {

// ---- Kinds of records ------------------------------------------------------------------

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

constexpr const char *kNoFields[] = {""};

// Menu records. Version and number carry no marker, so only their place tells them apart from raw.
const Schema kVersion{"version", -1, {}, -1};
const Schema kNumber{"number", -1, {}, -1};
const Schema kTitle{"title", kMenuTitleMarker, {}, -1};
const Schema kItem{"item", kMenuItemMarker, kMenuItemFields, 1};
const Schema kMusic{"music", kMenuMusicMarker, {}, -1};
const Schema kEnd{"end", kMenuEndMarker, {}, -1};
const Schema kRaw{"raw", -1, {}, -1};
// Skin records. The window line and the three box lines share one marker, so only their place
// tells them apart.
const Schema kWindow{"window", kSkinLineMarker, kSkinWindowFields, -1};
const Schema kTreeBox{kSkinBoxNames[0], kSkinLineMarker, kSkinBoxFields, -1};
const Schema kDescriptionBox{kSkinBoxNames[1], kSkinLineMarker, kSkinBoxFields, -1};
const Schema kTitleBox{kSkinBoxNames[2], kSkinLineMarker, kSkinBoxFields, -1};
const Schema kButton{"button", kSkinButtonMarker, kSkinButtonFields, 0};
const Schema kFonts{"fonts", kSkinFontsMarker, kSkinFontFields, -1};

// The keywords a source of each kind may use, in the order that schemaNamed and its error message
// list them.
const Schema *const kMenuSchemas[] = {&kVersion, &kNumber, &kTitle, &kItem, &kMusic, &kEnd, &kRaw};
const Schema *const kSkinSchemas[] = {&kWindow, &kTreeBox, &kDescriptionBox, &kTitleBox, &kButton, &kFonts, &kRaw};

const char kDescription[] = "description";
// The last description line of a field that does not close it.
const char kDescriptionRest[] = "description-rest";
// Written by encode for an item's target or screenshot left out of the source.
const QByteArray kNone = QByteArrayLiteral("BRAK");

bool isItemDefaultField(const Schema &s, const QString &name)
{
    return &s == &kItem && (name == QLatin1String("target") || name == QLatin1String("screenshot"));
}

enum class LineEnd { CrLf, Lf, None };

// The names used after line-ends and line-end. A value outside the enum falls back to crlf.
const char *lineEndName(LineEnd e)
{
    switch (e) {
    case LineEnd::CrLf: return "crlf";
    case LineEnd::Lf: return "lf";
    case LineEnd::None: return "none";
    }
    return "crlf";
}

// None gives no bytes, for a last line that has no end.
QByteArray lineEndBytes(LineEnd e)
{
    switch (e) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::None: return {};
    }
    return {};
}

// A record with its values as content bytes.
struct Record
{
    const Schema *schema = nullptr;
    QByteArray value;
    std::vector<std::pair<QString, QByteArray>> keys; // in the order written
    // Set by a line-end field; when empty, the file default applies.
    std::optional<LineEnd> end;
    // The 1-based source line of the record's keyword, used for its problems and by SourceLines.
    int sourceLine = 0;
};

// A linear search that returns the first match; with repeated description keys it only shows that
// one exists.
const QByteArray *key(const Record &r, const QString &name)
{
    for (const auto &[k, v] : r.keys) {
        if (k == name)
            return &v;
    }
    return nullptr;
}

// The content line of a record (without its line end). Fields must all be present.
QByteArray encode(const Record &r)
{
    QByteArray line;
    // The marker is a single byte placed before the fields.
    if (r.schema->marker >= 0)
        line += char(r.schema->marker);
    if (r.schema->fields.empty())
        return line + r.value;
    for (size_t i = 0; i < r.schema->fields.size(); ++i) {
        const QString name = QLatin1String(r.schema->fields[i]);
        if (int(i) == r.schema->headerField) {
            line += r.value;
        } else if (name == QLatin1String(kDescription)) {
            // Description keys are joined in stored order, each followed by a line end, and the
            // rest is added without one. Parse ensures the rest comes last.
            for (const auto &[k, v] : r.keys) {
                if (k == QLatin1String(kDescription))
                    line += v + kLineEnd;
                else if (k == QLatin1String(kDescriptionRest))
                    line += v;
            }
        } else if (const QByteArray *v = key(r, name)) {
            line += *v;
        } else if (isItemDefaultField(*r.schema, name)) {
            line += kNone;
        }
        // Every field is closed by the terminator, even an empty one. A missing required field is
        // written empty, and finish reports it.
        line += kFieldEnd;
    }
    return line;
}

// ---- Dumping ---------------------------------------------------------------------------

// A value as the source writes it: as it stands where that reads back the same, quoted with
// escapes otherwise.
QString formatValue(const QByteArray &bytes)
{
    // Quotes a value that starts with a quote or has a space or tab at either end. Bare, the build
    // would read the first as a quoted value and trim the others.
    bool quote = bytes.startsWith('"');
    if (!bytes.isEmpty()) {
        const char first = bytes.front();
        const char last = bytes.back();
        quote = quote || first == ' ' || first == '\t' || last == ' ' || last == '\t';
    }
    for (char c : bytes) {
        const auto b = uint8_t(c);
        // Control bytes, 0x7f and bytes that AnsiChar cannot show need escapes, which only quoted
        // values have. For example, the bytes x, CR come out as "x\r".
        if (b < 0x20 || b == 0x7f || AnsiChar(b).isNull())
            quote = true;
    }
    QString out;
    if (quote)
        out += QLatin1Char('"');
    for (char c : bytes) {
        const auto b = uint8_t(c);
        // Backslash and quote need escaping only inside quotes, where Parser::value reads them as
        // escape and closing quote.
        if (quote && (c == '\\' || c == '"')) {
            out += QLatin1Char('\\');
            out += QLatin1Char(c);
        } else if (b == '\t' && quote) {
            out += QStringLiteral("\\t");
        } else if (b == '\r' && quote) {
            out += QStringLiteral("\\r");
        } else if (b < 0x20 || b == 0x7f || AnsiChar(b).isNull()) {
            // Two uppercase hex digits, so byte 0x01 is written as \x01; the build accepts either
            // case.
            out += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += AnsiChar(b);
        }
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

QString keyLine(const QString &name, const QByteArray &value)
{
    // Fields sit under their record indented by four spaces, which is how the build tells them
    // apart from records.
    QString line = QStringLiteral("    ") + name;
    if (!value.isEmpty())
        line += QLatin1Char(' ') + formatValue(value);
    return line + QLatin1Char('\n');
}

// The record a line would be, read with a schema; nothing when the line does not have that
// schema's shape.
std::optional<Record> recordOf(const Schema &s, const QByteArray &line)
{
    // Reading mirrors encode so that its output can be compared with the line.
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
        TFieldReader fields(rest);
        for (size_t i = 0; i < s.fields.size(); ++i) {
            const QByteArray field = fields.Next();
            const QString name = QLatin1String(s.fields[i]);
            if (int(i) == s.headerField) {
                r.value = field;
            } else if (name == QLatin1String(kDescription)) {
                // Each part before a line end becomes one description key. The part after the last
                // line end becomes description-rest, or nothing when it is empty, so a field
                // holding one closed line gives one description key and no rest.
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
    // Only a line that encode writes back byte for byte is kept as this schema. Otherwise the
    // caller falls back to raw, for which this check cannot fail.
    if (encode(r) != line)
        return std::nullopt;
    return r;
}

QString dumpRecord(const Record &r, LineEnd fileEnd, LineEnd end)
{
    QString out = QLatin1String(r.schema->keyword);
    if (!r.value.isEmpty())
        out += QLatin1Char(' ') + formatValue(r.value);
    out += QLatin1Char('\n');
    for (const auto &[k, v] : r.keys)
        out += keyLine(k, v);
    // The record's end is written only when it differs from the file default.
    if (end != fileEnd)
        out += QStringLiteral("    line-end %1\n").arg(QLatin1String(lineEndName(end)));
    return out;
}

struct PhysicalLine
{
    QByteArray content;
    LineEnd end;
};

// Splits at each LF, with the end of each piece recorded. A final piece with no LF has end none.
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
        // A CR counts as part of the end only right before an LF; a CR elsewhere stays in the
        // content.
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
            lines.push_back({bytes, LineEnd::CrLf});
        } else {
            lines.push_back({bytes, LineEnd::Lf});
        }
        // The loop stops at the end of the data, so data ending in LF gives no empty last line.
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
    if (ended)
        return &kRaw;
    // After the end line every line is raw. Before it, the marker picks item, music or end, and
    // any other line is raw.
    switch (Marker(line)) {
    case kMenuItemMarker: return &kItem;
    case kMenuMusicMarker: return &kMusic;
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
    // Buttons and the fonts line are recognised only while stage is 0. For example, the lines
    // button, button, fonts, button give a raw fourth line.
    if (stage == 0 && Marker(line) == kSkinButtonMarker)
        return &kButton;
    if (stage == 0 && Marker(line) == kSkinFontsMarker) {
        stage = 1;
        return &kFonts;
    }
    // Any other line also ends the buttons, so every later line is raw.
    stage = 1;
    return &kRaw;
}

const char *kMenuHeader =
    "# The menu file (Dane/Menu.vnlm) of a Vornelle 3 disc, as vornelle-disc writes it.\n"
    "# Build it back with: vornelle-disc build SOURCES DISC. Format: docs/disc-format.md.\n";
const char *kSkinHeader =
    "# The skin file (Dane/Skin.vnls) of a Vornelle 3 disc, as vornelle-disc writes it.\n"
    "# Build it back with: vornelle-disc build SOURCES DISC. Format: docs/disc-format.md.\n";

// ---- Building --------------------------------------------------------------------------

class Parser
{
public:
    // Reads a source line by line into records, sending problems to problems under the given name.
    // Any error makes Parse return false, but parsing goes on so the remaining problems are
    // reported too.
    Parser(TContentKind kind, const QString &name, TProblems &problems)
        : m_kind(kind)
        , m_name(name)
        , m_problems(problems)
    {
    }

    bool Parse(const QByteArray &source, QByteArray &binary);
    // The source line of each record, in record order. This is also content line order, because
    // each record becomes exactly one line.
    std::vector<int> SourceLines() const
    {
        std::vector<int> lines;
        for (const Record &r : m_records)
            lines.push_back(r.sourceLine);
        return lines;
    }

private:
    // Columns are 1-based; 0 is passed when the problem concerns the whole record.
    void error(int line, int column, const QString &text)
    {
        m_problems.Error(m_name, line, text, column);
        m_failed = true;
    }
    // The value starting at column col (from 0) of text: literal or quoted.
    std::optional<QByteArray> value(const QString &text, qsizetype col, int line);
    const Schema *schemaNamed(const QString &word) const;
    void finish(Record &r);
    void checkPlace(const Record &r, size_t index);

    TContentKind m_kind;
    QString m_name;
    TProblems &m_problems;
    // Set by every error, so a single problem fails the build.
    bool m_failed = false;
    std::vector<Record> m_records;
    // Set by the line-ends directive; when absent, crlf is used.
    std::optional<LineEnd> m_fileEnd;
    // Positions of the keys of the record being read, for its problems.
    std::vector<int> m_keyLines;
};

// Skips spaces and tabs after the keyword, then reads either a bare value up to the trimmed line
// end or a quoted value with escapes. Each character is turned into its byte through AnsiByte.
// Every bad character in the value is reported before the function returns nothing.
std::optional<QByteArray> Parser::value(const QString &text, qsizetype col, int line)
{
    while (col < text.size() && (text[col] == QLatin1Char(' ') || text[col] == QLatin1Char('\t')))
        ++col;
    QByteArray out;
    // Writes one character's byte, or reports the character with its code point. A high surrogate
    // is reported as the whole pair it starts, for example U+1F600, since surrogates never get a
    // byte here.
    auto put = [&](QChar c, qsizetype at) {
        const int b = c.isSurrogate() ? -1 : AnsiByte(c.unicode());
        if (b < 0) {
            const char32_t code = c.isHighSurrogate() && at + 1 < text.size()
                                      ? QChar::surrogateToUcs4(c, text[at + 1])
                                      : c.unicode();
            error(line, int(at) + 1,
                  QStringLiteral("'%1' (U+%2) cannot be written in Windows-1250, the code page of the content files")
                      .arg(QString::fromUcs4(&code, 1), QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
            return false;
        }
        out += char(b);
        return true;
    };
    // A bare value. Trailing spaces and tabs are dropped, which matches formatValue quoting any
    // value with blank ends.
    if (col >= text.size() || text[col] != QLatin1Char('"')) {
        qsizetype end = text.size();
        while (end > col && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
            --end;
        bool ok = true;
        for (qsizetype i = col; i < end; ++i) {
            // Control characters other than tab are refused in a bare value, as formatValue never
            // writes them bare.
            if (text[i].unicode() < 0x20 && text[i] != QLatin1Char('\t')) {
                error(line, int(i) + 1, QStringLiteral("a control character in a value: write it as \\xHH in a quoted value"));
                ok = false;
            } else if (!put(text[i], i)) {
                ok = false;
            }
            // Skips the low half of a surrogate pair so that it is not reported a second time.
            if (text[i].isHighSurrogate())
                ++i;
        }
        return ok ? std::optional(out) : std::nullopt;
    }
    const qsizetype open = col;
    bool ok = true;
    for (qsizetype i = col + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        // The first unescaped quote closes the value; only spaces and tabs may follow it.
        if (c == QLatin1Char('"')) {
            for (qsizetype j = i + 1; j < text.size(); ++j) {
                if (text[j] != QLatin1Char(' ') && text[j] != QLatin1Char('\t')) {
                    error(line, int(j) + 1, QStringLiteral("text after the closing quote"));
                    return std::nullopt;
                }
            }
            return ok ? std::optional(out) : std::nullopt;
        }
        if (c == QLatin1Char('\\')) {
            const QChar e = i + 1 < text.size() ? text[i + 1] : QChar();
            if (e == QLatin1Char('\\') || e == QLatin1Char('"')) {
                out += char(e.unicode());
                ++i;
            } else if (e == QLatin1Char('t')) {
                out += '\t';
                ++i;
            } else if (e == QLatin1Char('r')) {
                out += '\r';
                ++i;
            } else if (e == QLatin1Char('x')) {
                // Needs exactly two hex digits in either case, so \x7f and \x7F both give byte
                // 0x7f.
                const QString digits = text.mid(i + 2, 2);
                const bool hex = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar d) {
                    return (d >= QLatin1Char('0') && d <= QLatin1Char('9')) || (d >= QLatin1Char('a') && d <= QLatin1Char('f'))
                           || (d >= QLatin1Char('A') && d <= QLatin1Char('F'));
                });
                const uint b = hex ? digits.toUInt(nullptr, 16) : 0;
                if (!hex) {
                    error(line, int(i) + 1, QStringLiteral("\\x needs two hexadecimal digits"));
                    ok = false;
                } else if (b == '\n') {
                    error(line, int(i) + 1, QStringLiteral("a content line cannot hold a line feed (\\x0A)"));
                    ok = false;
                } else {
                    out += char(b);
                }
                // Skips the x and both digits, even when they are not valid, so the loop resumes
                // after them.
                i += 3;
            } else {
                error(line, int(i) + 1, QStringLiteral("unknown escape: use \\\\ \\\" \\t \\r or \\xHH"));
                ok = false;
                // Skips the unknown escape character so that it is not read as text.
                ++i;
            }
            continue;
        }
        if (!put(c, i))
            ok = false;
        if (c.isHighSurrogate())
            ++i;
    }
    // Reached when the line ends before a closing quote; the column points at the opening quote.
    error(line, int(open) + 1, QStringLiteral("the quoted value is not closed"));
    return std::nullopt;
}

// Only keywords of the source's own kind are found, so a skin keyword in a menu source is an
// unknown record.
const Schema *Parser::schemaNamed(const QString &word) const
{
    const auto list = m_kind == TContentKind::Menu ? std::span<const Schema *const>(kMenuSchemas)
                                                   : std::span<const Schema *const>(kSkinSchemas);
    for (const Schema *s : list) {
        if (word == QLatin1String(s->keyword))
            return s;
    }
    return nullptr;
}

// Every named field must be present, with three exceptions: the header field, the description
// (left out, it is an empty field), and an item's target and screenshot, which encode fills with
// kNone.
void Parser::finish(Record &r)
{
    const Schema &s = *r.schema;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const QString name = QLatin1String(s.fields[i]);
        if (int(i) == s.headerField || name == QLatin1String(kDescription) || isItemDefaultField(s, name))
            continue;
        if (!key(r, name))
            error(r.sourceLine, 0, QStringLiteral("%1 without %2").arg(QLatin1String(s.keyword), name));
    }
}

void Parser::checkPlace(const Record &r, size_t index)
{
    // Lines whose meaning comes from their place: a record elsewhere would be read as
    // something else by the player.
    const Schema *s = r.schema;
    auto wrong = [&](const QString &why) {
        error(r.sourceLine, 0, QStringLiteral("%1 is line %2 of the content file, but %3")
                                   .arg(QLatin1String(s->keyword))
                                   .arg(index + 1)
                                   .arg(why));
    };
    if (m_kind == TContentKind::Menu) {
        const Schema *fixed[] = {&kVersion, &kNumber, &kTitle};
        for (size_t i = 0; i < 3; ++i) {
            if (s == fixed[i] && index != i)
                wrong(QStringLiteral("the player reads it only as line %1").arg(i + 1));
        }
        if (index < 3 && s != fixed[index] && s != &kRaw)
            wrong(QStringLiteral("line %1 is the %2 line").arg(index + 1).arg(QLatin1String(fixed[index]->keyword)));
    } else {
        // A skin has four fixed places: window, then the tree, description and title boxes.
        const Schema *fixed[] = {&kWindow, &kTreeBox, &kDescriptionBox, &kTitleBox};
        for (size_t i = 0; i < 4; ++i) {
            if (s == fixed[i] && index != i)
                wrong(QStringLiteral("the player reads it only as line %1").arg(i + 1));
        }
        if (index < 4 && s != fixed[index] && s != &kRaw)
            wrong(QStringLiteral("line %1 is the %2 line").arg(index + 1).arg(QLatin1String(fixed[index]->keyword)));
    }
}

// Reads the whole source into m_records, then encodes the records in order into binary. binary is
// written even when errors were found, so callers must check the result.
bool Parser::Parse(const QByteArray &source, QByteArray &binary)
{
    QByteArray bytes = source;
    // A UTF-8 byte order mark at the start is dropped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Source lines are split at LF, and a CR before the LF is removed, so sources may use either
    // line end.
    const QList<QByteArray> lines = bytes.split('\n');
    Record *current = nullptr;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n) + 1;
        QByteArray raw = lines[n];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Each line is decoded on its own. A bad byte is reported only on its own line, and that
        // line is skipped.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(raw);
        if (utf8.hasError()) {
            error(lineNo, 0, QStringLiteral("the line is not UTF-8: sources are written in UTF-8"));
            continue;
        }
        const QString trimmed = text.trimmed();
        // Blank lines and lines starting with #, after leading blanks, are ignored without ending
        // the current record, so a comment may sit between a record's fields.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // text is not empty here, since its trimmed form is not.
        const bool indented = text[0] == QLatin1Char(' ') || text[0] == QLatin1Char('\t');
        qsizetype start = 0;
        while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
            ++start;
        qsizetype wordEnd = start;
        while (wordEnd < text.size() && text[wordEnd] != QLatin1Char(' ') && text[wordEnd] != QLatin1Char('\t'))
            ++wordEnd;
        const QString word = text.mid(start, wordEnd - start);
        const int col = int(start) + 1;

        // An unindented line ends the previous record. Indented lines below an unknown record or a
        // line-ends directive therefore have no record to join.
        if (!indented) {
            current = nullptr;
            if (word == QLatin1String("line-ends")) {
                const QString v = text.mid(wordEnd).trimmed();
                if (m_fileEnd)
                    error(lineNo, col, QStringLiteral("line-ends is given twice"));
                else if (v == QLatin1String("crlf"))
                    m_fileEnd = LineEnd::CrLf;
                else if (v == QLatin1String("lf"))
                    m_fileEnd = LineEnd::Lf;
                else
                    error(lineNo, int(wordEnd) + 2, QStringLiteral("line-ends is crlf or lf"));
                continue;
            }
            const Schema *s = schemaNamed(word);
            // An unknown keyword is reported together with the keyword list of this kind.
            if (!s) {
                QStringList names;
                for (const Schema *k : m_kind == TContentKind::Menu ? std::span<const Schema *const>(kMenuSchemas)
                                                                     : std::span<const Schema *const>(kSkinSchemas))
                    names << QLatin1String(k->keyword);
                error(lineNo, col, QStringLiteral("unknown record '%1' in a %2 source (records: %3)")
                                       .arg(word, m_kind == TContentKind::Menu ? QStringLiteral("menu") : QStringLiteral("skin"),
                                            names.join(QStringLiteral(", "))));
                continue;
            }
            Record r;
            r.schema = s;
            r.sourceLine = lineNo;
            // A value that fails to read is left empty; the error has already marked the build as
            // failed.
            if (const auto v = value(text, wordEnd, lineNo))
                r.value = *v;
            m_records.push_back(std::move(r));
            // The pointer is replaced each time m_records grows, so it never refers to an element
            // from before a reallocation.
            current = &m_records.back();
            continue;
        }

        if (!current) {
            error(lineNo, col, QStringLiteral("an indented field line belongs to the record above it, and there is none"));
            continue;
        }
        const Schema &s = *current->schema;
        // Unlike line-ends, line-end also accepts none, so that the last line can have no end.
        if (word == QLatin1String("line-end")) {
            const QString v = text.mid(wordEnd).trimmed();
            if (current->end)
                error(lineNo, col, QStringLiteral("line-end is given twice"));
            else if (v == QLatin1String("crlf"))
                current->end = LineEnd::CrLf;
            else if (v == QLatin1String("lf"))
                current->end = LineEnd::Lf;
            else if (v == QLatin1String("none"))
                current->end = LineEnd::None;
            else
                error(lineNo, int(wordEnd) + 2, QStringLiteral("line-end is crlf, lf or none"));
            continue;
        }
        bool known = false;
        bool repeatable = false;
        // Named fields exclude the header field, which is written after the keyword instead.
        for (size_t i = 0; i < s.fields.size(); ++i) {
            if (int(i) != s.headerField && word == QLatin1String(s.fields[i]))
                known = true;
        }
        // description and description-rest are accepted only where the schema has a description
        // field. Only description may repeat, one key per line.
        if (std::find_if(s.fields.begin(), s.fields.end(), [](const char *f) { return QLatin1String(f) == QLatin1String(kDescription); })
                != s.fields.end()
            && (word == QLatin1String(kDescription) || word == QLatin1String(kDescriptionRest))) {
            known = true;
            repeatable = word == QLatin1String(kDescription);
        }
        if (!known) {
            QStringList names;
            for (size_t i = 0; i < s.fields.size(); ++i) {
                if (int(i) != s.headerField)
                    names << QLatin1String(s.fields[i]);
            }
            names << QStringLiteral("line-end");
            error(lineNo, col, QStringLiteral("%1 has no field '%2' (its fields: %3)")
                                   .arg(QLatin1String(s.keyword), word, names.join(QStringLiteral(", "))));
            continue;
        }
        // A repeated field other than description is refused, and its first value is kept.
        if (!repeatable && key(*current, word)) {
            error(lineNo, col, QStringLiteral("%1 is given twice").arg(word));
            continue;
        }
        // No description line may follow description-rest, because encode writes the rest without
        // a line end and it must come last.
        if (key(*current, QLatin1String(kDescriptionRest)) && word == QLatin1String(kDescription)) {
            error(lineNo, col, QStringLiteral("description-rest is the last line of a description"));
            continue;
        }
        if (const auto v = value(text, wordEnd, lineNo))
            current->keys.emplace_back(word, *v);
    }

    // With no line-ends directive, the default is crlf.
    const LineEnd fileEnd = m_fileEnd.value_or(LineEnd::CrLf);
    binary.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record &r = m_records[i];
        // Each record is checked and encoded even after errors, so every problem in the file is
        // reported.
        finish(r);
        checkPlace(r, i);
        // A record's own line-end takes precedence over the file default.
        binary += encode(r) + lineEndBytes(r.end.value_or(fileEnd));
        // Only the last record may have no end; any record after it would be joined onto the same
        // content line.
        if (r.end == LineEnd::None && i + 1 < m_records.size())
            error(r.sourceLine, 0, QStringLiteral("line-end none is only for the file's last line"));
    }
    return !m_failed;
}

} // namespace

QByteArray DumpContent(TContentKind kind, const QByteArray &binary)
{
    const std::vector<PhysicalLine> lines = physicalLines(binary);
    const auto crlf = std::count_if(lines.begin(), lines.end(), [](const PhysicalLine &l) { return l.end == LineEnd::CrLf; });
    const auto lf = std::count_if(lines.begin(), lines.end(), [](const PhysicalLine &l) { return l.end == LineEnd::Lf; });
    const LineEnd fileEnd = lf > crlf ? LineEnd::Lf : LineEnd::CrLf;

    QString out = QLatin1String(kind == TContentKind::Menu ? kMenuHeader : kSkinHeader);
    out += QStringLiteral("line-ends %1\n").arg(QLatin1String(lineEndName(fileEnd)));
    bool ended = false;
    int stage = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PhysicalLine &l = lines[i];
        const Schema *s = kind == TContentKind::Menu ? menuSchemaAt(i, l.content, ended)
                                                     : skinSchemaAt(i, l.content, stage);
        // Falls back to raw when the line does not fit the chosen schema; raw always fits.
        std::optional<Record> r = recordOf(*s, l.content);
        if (!r)
            r = recordOf(kRaw, l.content);
        // Records start a paragraph, so that the fields of each stand out.
        if (r->schema != &kRaw && !r->schema->fields.empty())
            out += QLatin1Char('\n');
        // A line whose end is not the default, such as a final line without one, gets a line-end
        // field.
        out += dumpRecord(*r, fileEnd, l.end);
    }
    // Sources are UTF-8, the encoding the build decodes.
    return out.toUtf8();
}

// Parses source into binary. When asked, it also gives the source line of each content line, even
// when the build fails.
bool BuildContent(TContentKind kind, const QByteArray &source, const QString &sourceName, QByteArray &binary,
                  TProblems &problems, std::vector<int> *sourceLines)
{
    Parser parser(kind, sourceName, problems);
    const bool ok = parser.Parse(source, binary);
    if (sourceLines)
        *sourceLines = parser.SourceLines();
    return ok;
}
