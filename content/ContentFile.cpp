/*
 * Reads a content file in 64 KiB chunks from a descriptor, or serves bytes already in memory, and
 * hands out lines with carriage returns dropped, numbers separated by blanks, and fields cut at
 * kFieldEnd. ReadLine, ReadNumber and AtEnd share one buffer and read position. That buffer is
 * refilled through more() and fill() only when it is used up, so any mix of calls continues where
 * the last one stopped. m_nextLine counts the line feeds consumed, and each read copies it into
 * m_line first, so LineNumber names the line where the value just read began.
 */
#include "content/ContentFile.h"

#include "core/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

// Bytes asked of the system at a time.
constexpr qsizetype kChunk = 64 * 1024;

// Appends a piece of a line: carriage returns are dropped, and a byte 1A ends the line's
// content (cut tells the later pieces of the same line).
void appendLinePart(QByteArray &line, const char *p, const char *end, bool &cut)
{
    // Once a 1A byte has been seen, the rest of the line up to its line feed is still consumed by
    // the caller but no longer kept.
    if (cut)
        return;
    if (const auto *sub = static_cast<const char *>(std::memchr(p, '\x1a', size_t(end - p)))) {
        end = sub;
        cut = true;
    }
    const qsizetype old = line.size();
    // The line grows by the whole piece first and then shrinks to what was written: the bytes a,
    // b, CR, 1A, c, d keep only "ab" and set cut.
    line.resize(old + (end - p));
    char *out = line.data() + old;
    for (; p < end; ++p) {
        if (*p != '\r')
            *out++ = *p;
    }
    line.truncate(out - line.constData());
}

} // namespace

TContentFile::TContentFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Opened without waiting, so that a pipe in place of the file cannot hold start-up.
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        throw EInOutError::FromErrno(errno);
    struct stat st{};
    // Only a regular file's size is known up front; a pipe or device is held to the same limit by
    // fill, which counts bytes as they arrive.
    if (fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxContentFileSize) {
        ::close(m_fd);
        m_fd = -1;
        throw std::bad_alloc();
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

TContentFile TContentFile::FromBytes(QByteArray bytes)
{
    TContentFile file;
    file.m_buffer = std::move(bytes);
    return file;
}

TContentFile::~TContentFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TContentFile::TContentFile(TContentFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_buffer(std::move(other.m_buffer))
    , m_pos(std::exchange(other.m_pos, 0))
    , m_read(std::exchange(other.m_read, 0))
    , m_line(other.m_line)
    , m_nextLine(other.m_nextLine)
{
}

bool TContentFile::fill()
{
    if (m_fd < 0)
        return false;
    m_buffer.resize(kChunk);
    m_pos = 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), size_t(kChunk));
        // A read interrupted by a signal is retried and not reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int err = errno;
            m_buffer.clear();
            throw EInOutError::FromErrno(err);
        }
        m_buffer.resize(qsizetype(got));
        // End of file closes the descriptor at once, so later calls return false without a system
        // call; a FromBytes file has no descriptor and ends when its buffer is used up.
        if (got == 0) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        m_read += got;
        if (m_read > kMaxContentFileSize)
            throw std::bad_alloc();
        return true;
    }
}

bool TContentFile::AtEnd()
{
    return !more();
}

QByteArray TContentFile::ReadLine()
{
    // Only the bytes of this line are searched and copied, once, so reading a file costs time
    // in proportion to its size however many lines it has.
    QByteArray line;
    bool cut = false;
    bool ended = false;
    while (more()) {
        const char *data = m_buffer.constData();
        const char *from = data + m_pos;
        const char *end = data + m_buffer.size();
        const auto *lf = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
        appendLinePart(line, from, lf ? lf : end, cut);
        // The line feed is consumed too. Without one, the whole chunk is taken and the loop
        // fetches the next, so a line may span any number of chunks.
        m_pos = lf ? lf - data + 1 : m_buffer.size();
        if (lf) {
            ended = true;
            break;
        }
    }
    // Only a line ending in a line feed advances the count: for "a\nb" the lines are numbered 1
    // and 2, and the empty read after them is also numbered 2.
    m_line = m_nextLine;
    if (ended)
        ++m_nextLine;
    return line;
}

int32_t TContentFile::ReadNumber()
{
    // Line feeds among the skipped bytes still count, so m_line is set only after skipping and
    // names the number's own line.
    while (more() && uint8_t(m_buffer[m_pos]) <= 0x20) {
        if (m_buffer[m_pos] == '\n')
            ++m_nextLine;
        ++m_pos;
    }
    m_line = m_nextLine;
    QByteArray run;
    // Bytes past the 32nd stay in the buffer and start the next read.
    while (run.size() < 32 && more() && uint8_t(m_buffer[m_pos]) > 0x20)
        run += m_buffer[m_pos++];
    if (run.isEmpty())
        return 0;
    int32_t v = 0;
    if (!TryStrToInt(run, v))
        throw EInOutError(kInvalidNumericInput);
    return v;
}

QByteArray DropMarker(const QByteArray &line)
{
    return line.isEmpty() ? line : line.mid(1);
}

int Marker(const QByteArray &line)
{
    return line.isEmpty() ? -1 : int(uint8_t(line[0]));
}

QByteArray TFieldReader::Next()
{
    if (m_exhausted)
        return {};
    // Text after the last terminator is never returned: a, 04, b, 04, c gives "a", then "b", then
    // empty on every later call.
    const qsizetype end = m_rest.indexOf(kFieldEnd, m_pos);
    if (end < 0) {
        m_exhausted = true;
        return {};
    }
    QByteArray field = m_rest.mid(m_pos, end - m_pos);
    m_pos = end + 1;
    return field;
}

QByteArray Field(const QByteArray &rest, int k)
{
    TFieldReader reader(rest);
    QByteArray field;
    // The result is the k-th Next result; a k of 0 or less yields an empty field, as does a k past
    // the last terminator.
    for (int i = 0; i < k; ++i)
        field = reader.Next();
    return field;
}
