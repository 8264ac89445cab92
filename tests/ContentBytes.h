#pragma once

// Content files written byte by byte, for the discs that are too large, too damaged or too
// different from one table row to the next to keep as a fixture folder. Readable discs are
// fixture folders (tests/fixtures/discs/<case>/src, built by vornelle-disc); these are the
// bytes docs/disc-format.md describes: a line's marker byte, its fields each closed by 04,
// CR LF line ends, description lines closed by 05, text in Windows-1250.

#include <QByteArray>
#include <QList>

namespace ContentBytes {

inline const QByteArray kMenuEnd = "\x03\r\n";

// The menu's first three lines: the version, the number and the title.
inline QByteArray MenuHead(const QByteArray &title)
{
    return "3.0\r\n1\r\n\x01" + title + "\r\n";
}

// A record: the marker and each field closed by 04, without the line end.
inline QByteArray Record(char marker, const QList<QByteArray> &fields)
{
    QByteArray line(1, marker);
    for (const QByteArray &field : fields)
        line += field + '\x04';
    return line;
}

// A menu item's line; the description's lines each end with 05.
inline QByteArray Item(const QByteArray &level, const QByteArray &caption = "Item", const QByteArray &target = "BRAK",
                       const QByteArray &shot = "BRAK", const QByteArray &description = "Opis\x05")
{
    return Record('\x02', {level, caption, target, shot, description}) + "\r\n";
}

// A music line of the menu: a content path.
inline QByteArray Music(const QByteArray &path)
{
    return "\x06" + path + "\r\n";
}

// A skin line of numbers: the window (corner, height, width) or a box (top, left, height,
// width).
inline QByteArray Numbers(const QList<qint64> &values)
{
    QList<QByteArray> fields;
    for (qint64 v : values)
        fields << QByteArray::number(v);
    return Record('\x01', fields);
}

// A skin button's line.
inline QByteArray Button(const QByteArray &name, qint64 top, qint64 left, qint64 height, qint64 width, int transparent,
                         int action, int hover, int click, const QByteArray &target)
{
    return Record('\x02', {name, QByteArray::number(top), QByteArray::number(left), QByteArray::number(height),
                           QByteArray::number(width), QByteArray::number(transparent), QByteArray::number(action),
                           QByteArray::number(hover), QByteArray::number(click), target})
           + "\r\n";
}

// Bytes that are no file at all, the same for the same seed.
inline QByteArray Garbage(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

} // namespace ContentBytes
