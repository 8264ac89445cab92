#include "content/Ansi.h"

#include "core/SysUtils.h"

#include <QFile>

#include <array>

namespace {

// Windows-1250 from 0x80 on (below it is ASCII); 0 marks the five bytes the code page leaves
// undefined. Our own table, so that no system converter decides what a disc's text says.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

} // namespace

QChar AnsiChar(uint8_t byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(kHigh[byte - 0x80]);
}

int AnsiByte(char32_t ch)
{
    if (ch < 0x80)
        return int(ch);
    // Text going back to the code page is short and rare (sources, messages): the table read
    // backwards is enough.
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == ch)
            return int(0x80 + i);
    }
    return -1;
}

bool EncodeAnsi(const QString &text, QByteArray &out, qsizetype &badIndex)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const int b = c.isSurrogate() ? -1 : AnsiByte(c.unicode());
        if (b < 0) {
            badIndex = i;
            return false;
        }
        out.append(char(b));
    }
    return true;
}

QString FromAnsi(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const QChar c = AnsiChar(uint8_t(byte));
        // A byte the code page leaves undefined shows as a replacement.
        *out++ = c.isNull() && byte != 0 ? QLatin1Char('?') : c;
    }
    return text;
}

QString FromAnsiLine(const QByteArray &bytes)
{
    constexpr qsizetype kMaxLine = 1000;
    if (bytes.size() <= kMaxLine)
        return FromAnsi(bytes);
    return FromAnsi(bytes.left(kMaxLine)) + QStringLiteral("…");
}

QByteArray ToAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character the code page cannot hold (one code point, also when it takes two
        // UTF-16 units) becomes a replacement.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const int b = c.isSurrogate() ? -1 : AnsiByte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QString MessageText(const Exception &e)
{
    const QByteArray &m = e.Message();
    const qsizetype start = e.LocalStart();
    const qsizetype end = start + e.LocalLength();
    return FromAnsi(m.left(start)) + QFile::decodeName(m.mid(start, end - start)) + FromAnsi(m.mid(end));
}
