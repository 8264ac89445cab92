#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

// A content file read as text, line by line from the file as it is asked for: lines of
// bytes, markers, and fields closed by the byte 04. Bytes are never decoded here. A read that
// fails throws where it happens, so what was read before it has been handed out.
class TContentFile final
{
public:
    // Opens the file; throws EInOutError with the classic code on failure, and
    // std::bad_alloc for a file larger than kMaxContentFileSize.
    explicit TContentFile(const QString &path);
    // A content file whose bytes are already in memory.
    static TContentFile FromBytes(QByteArray bytes);
    ~TContentFile();
    TContentFile(TContentFile &&other) noexcept;
    TContentFile &operator=(TContentFile &&) = delete;
    TContentFile(const TContentFile &) = delete;
    TContentFile &operator=(const TContentFile &) = delete;

    // Next line without its line end; an empty line at and after the end of the file.
    QByteArray ReadLine();
    // A whole number from the file: skips bytes up to 20 hex, converts the following run
    // (at most 32 bytes). 0 at the end of the file; EInOutError(106) when it does not convert.
    int32_t ReadNumber();
    // True once every byte has been read (reads ahead to know).
    bool AtEnd();
    // The number (from 1) of the line where the last line or number read began.
    int LineNumber() const { return m_line; }

private:
    TContentFile() = default;
    // The next piece of the file into the buffer; false at the end of the file.
    bool fill();
    bool more() { return m_pos < m_buffer.size() || fill(); }

    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_read = 0;
    int m_line = 0;
    int m_nextLine = 1;
};

// Real content files are a few hundred kilobytes. A line has no length limit of its own, and
// one line may be the whole file, so a file far beyond that is refused rather than allowed to
// take the machine's memory.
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
    // Keeps its own copy of the line (shared, not copied), so a temporary may be passed.
    explicit TFieldReader(QByteArray rest)
        : m_rest(std::move(rest))
    {
    }
    // The next field; empty once the terminators run out.
    QByteArray Next();

private:
    QByteArray m_rest;
    qsizetype m_pos = 0;
    bool m_exhausted = false;
};

// Field k (from 1) of a line after its marker.
QByteArray Field(const QByteArray &rest, int k);
