/*
 * Builds a two-way table between the 256 Windows-1250 bytes and their characters once, on first
 * use, by running each byte through FromAnsi. Single-byte and single-character lookups are then
 * answered from that table. EncodeAnsi encodes a whole text through the character-to-byte lookup
 * and stops at the first character that has no byte.
 */
#include "author/Cp1250.h"

#include "content/Ansi.h"

#include <QHash>

#include <array>

namespace {

struct Table
{
    std::array<QChar, 256> chars{};
    QHash<char32_t, uint8_t> bytes;

    Table()
    {
        // A byte that does not convert to exactly one character, or converts to '?' without being
        // '?' itself, gets no entry: its chars slot stays a null QChar and it has no bytes key.
        for (int b = 0; b < 256; ++b) {
            const QString s = FromAnsi(QByteArray(1, char(b)));
            // The converter shows an undefined byte as '?'.
            if (s.size() != 1 || (s[0] == QLatin1Char('?') && b != '?'))
                continue;
            chars[size_t(b)] = s[0];
            bytes.insert(s[0].unicode(), uint8_t(b));
        }
    }
};

const Table &table()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation happen only once even when several threads call at the same time.
    static const Table t;
    return t;
}

} // namespace

QChar AnsiChar(uint8_t byte)
{
    return table().chars[byte];
}

int AnsiByte(char32_t ch)
{
    const auto &bytes = table().bytes;
    const auto it = bytes.constFind(ch);
    return it == bytes.constEnd() ? -1 : int(*it);
}

bool EncodeAnsi(const QString &text, QByteArray &out, qsizetype &badIndex)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate half never gets a byte, so a character outside the Basic Multilingual Plane
        // fails at its first UTF-16 unit.
        const int b = c.isSurrogate() ? -1 : AnsiByte(c.unicode());
        if (b < 0) {
            badIndex = i;
            return false;
        }
        out.append(char(b));
    }
    return true;
}
