#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A content file read as text: lines of bytes, markers, and fields closed by the byte 04.
// Bytes are never decoded here.
class TContentFile final
{
public:
    // Reads the whole file; throws EInOutError with the classic code on failure, and
    // std::bad_alloc for a file larger than kMaxContentFileSize.
    explicit TContentFile(const QString &path);
    // A content file whose bytes are already in memory.
    static TContentFile FromBytes(QByteArray bytes);

    // Next line without its line end; an empty line at and after the end of the file.
    QByteArray ReadLine();
    // A whole number from the file: skips bytes up to 20 hex, converts the following run
    // (at most 32 bytes). 0 at the end of the file; EInOutError(106) when it does not convert.
    int32_t ReadNumber();
    bool AtEnd() const { return m_pos >= m_data.size(); }
    // The number (from 1) of the line where the last line or number read began.
    int LineNumber() const { return m_line; }
    // How many of the lines still to be read start with the marker (an upper bound of the
    // lines of that kind before an end line), for sizing arrays once.
    qsizetype CountMarkedLines(char marker) const;

private:
    TContentFile() = default;

    QByteArray m_data;
    qsizetype m_pos = 0;
    int m_line = 0;
    int m_nextLine = 1;
};

// Real content files are a few hundred kilobytes; a file is held whole while it is read, so
// anything far beyond that is refused rather than allowed to take the machine's memory.
inline constexpr qint64 kMaxContentFileSize = qint64(256) * 1024 * 1024;

inline constexpr char kFieldEnd = '\x04';
inline constexpr char kLineEnd = '\x05';

// The line without its first byte (empty for an empty line).
QByteArray DropMarker(const QByteArray &line);
// The line's first byte, or -1 when the line is empty.
int Marker(const QByteArray &line);

// Cuts the fields of a line (after its marker) one after another.
class TFieldReader final
{
public:
    explicit TFieldReader(const QByteArray &rest)
        : m_rest(rest)
    {
    }
    // The next field; empty once the terminators run out.
    QByteArray Next();

private:
    const QByteArray &m_rest;
    qsizetype m_pos = 0;
    bool m_exhausted = false;
};

// Field k (from 1) of a line after its marker.
QByteArray Field(const QByteArray &rest, int k);
