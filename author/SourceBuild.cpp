/*
 * Turns a menu or skin source into a content file's bytes, reporting each problem at its source
 * line and column. BuildContent makes one Parser, whose Parse drops a UTF-8 byte order mark,
 * splits the source at line feeds and decodes every line, stopping once if the source is not
 * UTF-8. Lines are then read in order: an unindented line starts a record or sets the file's line
 * ends, and indented lines add fields or a line end to the record above. encodeRecords then checks
 * each record's required fields and place, and writes it with its line end. Every error marks the
 * build as failed; afterwards the caller can ask for each record's source line or field places.
 */
#include "author/Sources.h"

#include "content/Ansi.h"
#include "author/SourceRecords.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

// Building: a readable source read back into a content file's bytes, with every problem at
// its source line and column.

using namespace SourceRecords;

// Pairs each content kind with its content file name and its source file name, for the menu and
// the skin.
const TContentPart kContentParts[2] = {{kMenuFileName, kMenuSourceName, TContentKind::Menu},
                                       {kSkinFileName, kSkinSourceName, TContentKind::Skin}};

namespace {

// One Parser serves one build. m_current always points at the last element of m_records, because
// it is set right after each push_back and cleared before the next one.
class Parser
{
public:
    Parser(TContentKind kind, const QString &name, TProblems &problems)
        : m_kind(kind)
        , m_name(name)
        , m_problems(problems)
    {
    }

    bool Parse(const QByteArray &source, QByteArray &binary);
    // Entry i is the source line of the record written as the i-th line of the content file.
    std::vector<int> SourceLines() const
    {
        std::vector<int> lines;
        for (const Record &r : m_records)
            lines.push_back(r.sourceLine);
        return lines;
    }
    // For each field of a record's schema, this gives the line and column of the first key with
    // that name, or {0, 0} when the field is not given. A line is never 0, so a nonzero first
    // value means the slot is already filled, and a repeated description keeps its first place.
    std::vector<TSourcePlace> SourcePlaces() const
    {
        std::vector<TSourcePlace> places;
        for (const Record &r : m_records) {
            TSourcePlace place;
            place.Line = r.sourceLine;
            if (r.schema) {
                place.Fields.assign(r.schema->fields.size(), {0, 0});
                // readField adds keys and keyPlaces together, so both have the same length.
                for (size_t k = 0; k < r.keys.size() && k < r.keyPlaces.size(); ++k) {
                    for (size_t f = 0; f < r.schema->fields.size(); ++f) {
                        if (r.keys[k].first == QLatin1String(r.schema->fields[f]) && place.Fields[f].first == 0)
                            place.Fields[f] = r.keyPlaces[k];
                    }
                }
            }
            places.push_back(std::move(place));
        }
        return places;
    }

private:
    // Every error fails the build; warnings go straight to m_problems and do not.
    void error(int line, int column, const QString &text)
    {
        m_problems.Error(m_name, line, text, column);
        m_failed = true;
    }
    // The value starting at column col (from 0) of text: literal or quoted.
    std::optional<QByteArray> value(const QString &text, qsizetype col, int line);
    std::optional<QByteArray> literalValue(const QString &text, qsizetype col, int line);
    std::optional<QByteArray> quotedValue(const QString &text, qsizetype open, int line);
    // The escape at text[i] ('\\') into out; i ends on its last character. False when it
    // is no escape a value may hold.
    bool escape(const QString &text, qsizetype &i, int line, QByteArray &out);
    // The character at text[at] in Windows-1250, into out; false, said, when the code page
    // has no such character.
    bool putAnsi(const QString &text, qsizetype at, int line, QByteArray &out);
    // Each source line decoded, its line end left off; nothing, said once, when the source is
    // not UTF-8.
    std::optional<QStringList> decodeLines(const QList<QByteArray> &lines);
    void readLine(const QString &read, int lineNo);
    // A record's first line (its keyword and value), or the file's line-ends.
    void readRecord(const QString &text, const QString &word, qsizetype wordEnd, int lineNo, int col);
    // An indented field of the record above, or its line-end.
    void readField(const QString &text, const QString &word, qsizetype wordEnd, int lineNo, int col);
    void readLineEnd(Record &r, const QString &text, qsizetype wordEnd, int lineNo, int col);
    // Whether word names a field of s, and whether it may be given more than once.
    bool knownField(const Schema &s, const QString &word, bool &repeatable) const;
    void unknownField(const Schema &s, const QString &word, int lineNo, int col);
    void encodeRecords(QByteArray &binary);
    const Schema *schemaNamed(const QString &word) const;
    void finish(Record &r);
    void checkPlace(const Record &r, size_t index);

    TContentKind m_kind;
    QString m_name;
    TProblems &m_problems;
    // Set by every error; Parse returns its negation.
    bool m_failed = false;
    // Records in source order, which is also the order of their lines in the content file.
    std::vector<Record> m_records;
    // Empty until a line-ends line is read; encodeRecords then falls back to CRLF.
    std::optional<LineEnd> m_fileEnd;
    Record *m_current = nullptr; // the record whose fields follow
    bool m_decomposed = false;   // said once, at the first such line
};

// Blanks after the keyword are skipped. A value that starts with a quote is read as quoted;
// anything else, including nothing, is read as a literal, and nothing gives an empty value.
std::optional<QByteArray> Parser::value(const QString &text, qsizetype col, int line)
{
    while (col < text.size() && (text[col] == QLatin1Char(' ') || text[col] == QLatin1Char('\t')))
        ++col;
    if (col >= text.size() || text[col] != QLatin1Char('"'))
        return literalValue(text, col, line);
    return quotedValue(text, col, line);
}

// Surrogate halves never map to a byte. When a high half is followed by its low half, the message
// names the whole code point, and short codes are padded to four digits: 0x3A9 is shown as U+03A9.
bool Parser::putAnsi(const QString &text, qsizetype at, int line, QByteArray &out)
{
    const QChar c = text[at];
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
}

// Trailing blanks are left out, but tabs inside the value are kept. Every bad character on the
// line is reported, not just the first one.
std::optional<QByteArray> Parser::literalValue(const QString &text, qsizetype col, int line)
{
    QByteArray out;
    qsizetype end = text.size();
    while (end > col && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    bool ok = true;
    for (qsizetype i = col; i < end; ++i) {
        if (text[i].unicode() < 0x20 && text[i] != QLatin1Char('\t')) {
            error(line, int(i) + 1, QStringLiteral("a control character in a value: write it as \\xHH in a quoted value"));
            ok = false;
        } else if (!putAnsi(text, i, line, out)) {
            ok = false;
        }
        // Skips the low half of a pair, so the pair is written or reported once.
        if (text[i].isHighSurrogate())
            ++i;
    }
    return ok ? std::optional(out) : std::nullopt;
}

// An escaped quote never closes the value, because escape moves i past it. Bad characters before
// the closing quote still fail the value.
std::optional<QByteArray> Parser::quotedValue(const QString &text, qsizetype open, int line)
{
    QByteArray out;
    bool ok = true;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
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
            if (!escape(text, i, line, out))
                ok = false;
            continue;
        }
        if (!putAnsi(text, i, line, out))
            ok = false;
        if (c.isHighSurrogate())
            ++i;
    }
    // The line ended without a closing quote, so the error points at the opening quote.
    error(line, int(open) + 1, QStringLiteral("the quoted value is not closed"));
    return std::nullopt;
}

// The escape is read after the backslash. A backslash at the end of the line meets a null QChar
// and is reported as an unknown escape.
bool Parser::escape(const QString &text, qsizetype &i, int line, QByteArray &out)
{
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
        const QString digits = text.mid(i + 2, 2);
        const bool hex = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar d) {
            return (d >= QLatin1Char('0') && d <= QLatin1Char('9')) || (d >= QLatin1Char('a') && d <= QLatin1Char('f'))
                   || (d >= QLatin1Char('A') && d <= QLatin1Char('F'));
        });
        // The byte is copied as it is, not through the code page: \x41 gives 0x41.
        const uint b = hex ? digits.toUInt(nullptr, 16) : 0;
        const qsizetype at = i;
        // i moves past the x and both digit places whether or not they are hex digits.
        i += 3;
        if (!hex) {
            error(line, int(at) + 1, QStringLiteral("\\x needs two hexadecimal digits"));
            return false;
        }
        // Line feeds split the source into lines, so a value cannot hold one; \x0D is allowed and
        // gives the same byte as \r.
        if (b == '\n') {
            error(line, int(at) + 1, QStringLiteral("a content line cannot hold a line feed (\\x0A)"));
            return false;
        }
        out += char(b);
    } else {
        error(line, int(i) + 1, QStringLiteral("unknown escape: use \\\\ \\\" \\t \\r or \\xHH"));
        ++i;
        return false;
    }
    return true;
}

// Searches only the schemas of this parser's kind, so a skin keyword in a menu source is unknown;
// an unknown word gives nullptr.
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

// Every field must be given except the header field (which comes from the record's first line),
// description and the item-default fields. A field that key() does not find on the record is
// reported at the record's line with no column.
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
        // A kRaw record may fill a fixed place. Any other record there is told which record
        // belongs there, so a misplaced fixed record can get both errors.
        if (index < 3 && s != fixed[index] && s != &kRaw)
            wrong(QStringLiteral("line %1 is the %2 line").arg(index + 1).arg(QLatin1String(fixed[index]->keyword)));
    } else {
        const Schema *fixed[] = {&kWindow, &kTreeBox, &kDescriptionBox, &kTitleBox};
        for (size_t i = 0; i < 4; ++i) {
            if (s == fixed[i] && index != i)
                wrong(QStringLiteral("the player reads it only as line %1").arg(i + 1));
        }
        if (index < 4 && s != fixed[index] && s != &kRaw)
            wrong(QStringLiteral("line %1 is the %2 line").arg(index + 1).arg(QLatin1String(fixed[index]->keyword)));
    }
}

// Splitting at '\n' leaves any '\r' for decodeLines to remove, and a final line feed gives an
// empty last line, which is skipped as blank. Only m_decomposed and m_current are reset here; the
// records, file line ends and failure flag start fresh only with a new Parser.
bool Parser::Parse(const QByteArray &source, QByteArray &binary)
{
    QByteArray bytes = source;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QList<QByteArray> lines = bytes.split('\n');
    const std::optional<QStringList> decoded = decodeLines(lines);
    // When the source is not UTF-8, nothing is encoded and binary is left as it was passed in.
    if (!decoded)
        return false;
    m_decomposed = false;
    m_current = nullptr;
    for (qsizetype n = 0; n < decoded->size(); ++n)
        readLine((*decoded)[n], int(n) + 1);
    encodeRecords(binary);
    return !m_failed;
}

// Every line is decoded, even after a bad one, so the count covers the whole file; each line gets
// its own stateless decoder. readsAsAnsi stays true only if every byte of every bad line has a
// Windows-1250 character.
std::optional<QStringList> Parser::decodeLines(const QList<QByteArray> &lines)
{
    // A source saved in another code page is said once, not by the records it spoils.
    QStringList decoded;
    decoded.reserve(lines.size());
    int firstBad = 0;
    int badLines = 0;
    bool readsAsAnsi = true;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray raw = lines[n];
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        decoded << utf8.decode(raw);
        if (!utf8.hasError())
            continue;
        if (badLines++ == 0)
            firstBad = int(n) + 1;
        for (const char c : lines[n])
            readsAsAnsi = readsAsAnsi && !AnsiChar(uint8_t(c)).isNull();
    }
    if (badLines > 0) {
        error(firstBad, 0,
              QStringLiteral("the file is not UTF-8 (%1 line(s), the first here)%2: sources are written in UTF-8; save it so")
                  .arg(badLines)
                  .arg(readsAsAnsi ? QStringLiteral(": it reads as Windows-1250, the code page of the content files")
                                   : QString()));
        return std::nullopt;
    }
    return decoded;
}

// Normalizing comes before everything else, so columns count the composed characters. The warning
// is given once per Parse, at the first line that changes.
void Parser::readLine(const QString &read, int lineNo)
{
    // Letters and their accents apart (decomposed, as some editors save text) are put
    // together: Windows-1250 holds the letters, not the accents alone.
    const QString text = read.normalized(QString::NormalizationForm_C);
    if (text != read && !m_decomposed) {
        m_decomposed = true;
        m_problems.Warning(m_name, lineNo,
                           QStringLiteral("the file holds letters and their accents apart (decomposed Unicode); they are "
                                          "read as one (NFC), here and on every later line"));
    }
    const QString trimmed = text.trimmed();
    // Only whole lines are comments; a '#' inside a value is part of it.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return;
    // The trimmed text is not empty, so text has a first character.
    const bool indented = text[0] == QLatin1Char(' ') || text[0] == QLatin1Char('\t');
    qsizetype start = 0;
    while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    qsizetype wordEnd = start;
    while (wordEnd < text.size() && text[wordEnd] != QLatin1Char(' ') && text[wordEnd] != QLatin1Char('\t'))
        ++wordEnd;
    const QString word = text.mid(start, wordEnd - start);
    // The word's column counted from 1; the error methods take it as it is.
    const int col = int(start) + 1;
    if (indented)
        readField(text, word, wordEnd, lineNo, col);
    else
        readRecord(text, word, wordEnd, lineNo, col);
}

// Clearing m_current first makes field lines after an unknown record or a line-ends line report
// that there is no record, instead of joining an earlier one. line-ends takes crlf or lf but not
// none, once per file. The value error points one past the blank after the keyword: in "line-ends
// cr", wordEnd 9 gives column 11, where "cr" starts.
void Parser::readRecord(const QString &text, const QString &word, qsizetype wordEnd, int lineNo, int col)
{
    m_current = nullptr;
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
        return;
    }
    const Schema *s = schemaNamed(word);
    if (!s) {
        QStringList names;
        for (const Schema *k : m_kind == TContentKind::Menu ? std::span<const Schema *const>(kMenuSchemas)
                                                             : std::span<const Schema *const>(kSkinSchemas))
            names << QLatin1String(k->keyword);
        error(lineNo, col, QStringLiteral("unknown record '%1' in a %2 source (records: %3)")
                               .arg(word, m_kind == TContentKind::Menu ? QStringLiteral("menu") : QStringLiteral("skin"),
                                    names.join(QStringLiteral(", "))));
        return;
    }
    Record r;
    r.schema = s;
    r.sourceLine = lineNo;
    // A record whose value fails is still kept, with an empty value, so its field lines still have
    // a record to join; the failed value has already failed the build.
    if (const auto v = value(text, wordEnd, lineNo))
        r.value = *v;
    m_records.push_back(std::move(r));
    m_current = &m_records.back();
}

// line-end is checked before the field names, so every schema accepts it. Of the fields, only
// description may repeat, and no description may come after description-rest. A field whose value
// fails is left out, and its error is already reported.
void Parser::readField(const QString &text, const QString &word, qsizetype wordEnd, int lineNo, int col)
{
    if (!m_current) {
        error(lineNo, col, QStringLiteral("an indented field line belongs to the record above it, and there is none"));
        return;
    }
    const Schema &s = *m_current->schema;
    if (word == QLatin1String("line-end")) {
        readLineEnd(*m_current, text, wordEnd, lineNo, col);
        return;
    }
    bool repeatable = false;
    if (!knownField(s, word, repeatable)) {
        unknownField(s, word, lineNo, col);
        return;
    }
    if (!repeatable && key(*m_current, word)) {
        error(lineNo, col, QStringLiteral("%1 is given twice").arg(word));
        return;
    }
    if (key(*m_current, QLatin1String(kDescriptionRest)) && word == QLatin1String(kDescription)) {
        error(lineNo, col, QStringLiteral("description-rest is the last line of a description"));
        return;
    }
    if (const auto v = value(text, wordEnd, lineNo)) {
        m_current->keys.emplace_back(word, *v);
        m_current->keyPlaces.emplace_back(lineNo, col);
    }
}

// The record's own line end, which may also be none; it overrides the file's setting for this
// record.
void Parser::readLineEnd(Record &r, const QString &text, qsizetype wordEnd, int lineNo, int col)
{
    const QString v = text.mid(wordEnd).trimmed();
    if (r.end)
        error(lineNo, col, QStringLiteral("line-end is given twice"));
    else if (v == QLatin1String("crlf"))
        r.end = LineEnd::CrLf;
    else if (v == QLatin1String("lf"))
        r.end = LineEnd::Lf;
    else if (v == QLatin1String("none"))
        r.end = LineEnd::None;
    else
        error(lineNo, int(wordEnd) + 2, QStringLiteral("line-end is crlf, lf or none"));
}

// The header field is left out because its value is given on the record's first line. description
// and description-rest count as known for any schema that lists description, even if
// description-rest is not listed itself.
bool Parser::knownField(const Schema &s, const QString &word, bool &repeatable) const
{
    bool known = false;
    repeatable = false;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (int(i) != s.headerField && word == QLatin1String(s.fields[i]))
            known = true;
    }
    if (std::find_if(s.fields.begin(), s.fields.end(), [](const char *f) { return QLatin1String(f) == QLatin1String(kDescription); })
            != s.fields.end()
        && (word == QLatin1String(kDescription) || word == QLatin1String(kDescriptionRest))) {
        known = true;
        repeatable = word == QLatin1String(kDescription);
    }
    return known;
}

// The list matches what knownField accepts, except for description-rest, and it always adds
// line-end.
void Parser::unknownField(const Schema &s, const QString &word, int lineNo, int col)
{
    QStringList names;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (int(i) != s.headerField)
            names << QLatin1String(s.fields[i]);
    }
    names << QStringLiteral("line-end");
    error(lineNo, col, QStringLiteral("%1 has no field '%2' (its fields: %3)")
                           .arg(QLatin1String(s.keyword), word, names.join(QStringLiteral(", "))));
}

// Without a line-ends line, records end in CRLF. Every record is written even after errors, so
// only the result of Parse tells whether binary can be used. A none on a record that is not last
// is reported after that record has already been written.
void Parser::encodeRecords(QByteArray &binary)
{
    const LineEnd fileEnd = m_fileEnd.value_or(LineEnd::CrLf);
    binary.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record &r = m_records[i];
        finish(r);
        checkPlace(r, i);
        binary += encode(r) + lineEndBytes(r.end.value_or(fileEnd));
        if (r.end == LineEnd::None && i + 1 < m_records.size())
            error(r.sourceLine, 0, QStringLiteral("line-end none is only for the file's last line"));
    }
}

} // namespace

// sourceLines is filled whether or not the build succeeds; it is empty when the source is not
// UTF-8.
bool BuildContent(TContentKind kind, const QByteArray &source, const QString &sourceName, QByteArray &binary,
                  TProblems &problems, std::vector<int> *sourceLines)
{
    Parser parser(kind, sourceName, problems);
    const bool ok = parser.Parse(source, binary);
    if (sourceLines)
        *sourceLines = parser.SourceLines();
    return ok;
}

// places is always filled, with one entry per record, even when the build fails.
bool BuildContent(TContentKind kind, const QByteArray &source, const QString &sourceName, QByteArray &binary,
                  TProblems &problems, std::vector<TSourcePlace> &places)
{
    Parser parser(kind, sourceName, problems);
    const bool ok = parser.Parse(source, binary);
    places = parser.SourcePlaces();
    return ok;
}
