/*
 * Shared record helpers: line end names and bytes, key lookup, and encode, which gives a record's
 * content line. recordOf in the dump relies on encode to check that a record gives its line back.
 */
#include "author/SourceRecords.h"

#include "content/ContentFile.h"

namespace SourceRecords {

bool isItemDefaultField(const Schema &s, const QString &name)
{
    // Only an item's target and screenshot may be left out; encode writes kNone in their place.
    return &s == &kItem && (name == QLatin1String("target") || name == QLatin1String("screenshot"));
}

const char *lineEndName(LineEnd e)
{
    switch (e) {
    case LineEnd::CrLf: return "crlf";
    case LineEnd::Lf: return "lf";
    case LineEnd::None: return "none";
    }
    return "crlf";
}

QByteArray lineEndBytes(LineEnd e)
{
    switch (e) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::None: return {};
    }
    return {};
}

const QByteArray *key(const Record &r, const QString &name)
{
    // Returns the first key with that name, so for repeated description keys it only tells that
    // one exists.
    for (const auto &[k, v] : r.keys) {
        if (k == name)
            return &v;
    }
    return nullptr;
}

QByteArray encode(const Record &r)
{
    QByteArray line;
    if (r.schema->marker >= 0)
        line += char(r.schema->marker);
    if (r.schema->fields.empty())
        return line + r.value;
    for (size_t i = 0; i < r.schema->fields.size(); ++i) {
        const QString name = QLatin1String(r.schema->fields[i]);
        if (int(i) == r.schema->headerField) {
            line += r.value;
        } else if (name == QLatin1String(kDescription)) {
            // Joins all description keys in stored order, each followed by a line end, and writes
            // description-rest bare. Keys a, b and rest c give a, line end, b, line end, c.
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
        line += kFieldEnd;
    }
    return line;
}

} // namespace SourceRecords
