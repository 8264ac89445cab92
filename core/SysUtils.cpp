/*
 * Gives error messages as bytes and records where a quoted local name sits in them, so that span
 * can be decoded apart, and maps system error numbers to the classic I/O codes of EInOutError.
 * Whole numbers and yes/no values are parsed by hand to a fixed grammar; only a yes/no number uses
 * the system's decimal separator. Content paths are split at either slash. ReadFileBytes reads
 * through the system calls in chunks and returns a TReadResult that keeps the bytes read before
 * any error.
 */
#include "core/SysUtils.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

Exception::Exception(QByteArray message)
    : m_message(std::move(message))
{
}

// Records the span of the encoded name: with before "Cannot open '" (13 bytes) and a 5-byte name,
// LocalStart is 13 and LocalLength 5.
Exception::Exception(const QByteArray &before, const QString &local, const QByteArray &after)
{
    const QByteArray name = QFile::encodeName(local);
    m_message = before + name + after;
    m_localStart = before.size();
    m_localLength = name.size();
}

QByteArray EInOutError::MessageFor(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + QByteArray::number(code);
    }
}

EInOutError::EInOutError(int code)
    : Exception(MessageFor(code))
    , m_code(code)
{
}

EInOutError::EInOutError(int code, QByteArray message)
    : Exception(std::move(message))
    , m_code(code)
{
}

EInOutError EInOutError::FromErrno(int err)
{
    switch (err) {
    case ENOENT: return EInOutError(2);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return EInOutError(3);
    case EMFILE:
    case ENFILE: return EInOutError(4);
    case EACCES:
    case EPERM:
    case EISDIR: return EInOutError(5);
    case ENOSPC: return EInOutError(101);
    case EIO: return EInOutError(23); // a data error of the medium, as a scratched disc gives
    // The message is built here, not by MessageFor: a system number equal to a classic code, say
    // 100, would otherwise get that code's words.
    default: return EInOutError(err, "I/O error " + QByteArray::number(err));
    }
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char decimalSeparator()
{
    // The regional settings are read once: asking the system on every field is slow.
    static const char separator = [] {
        const QString point = QLocale::system().decimalPoint();
        // A separator that is not one ASCII character cannot be compared with a byte, so '.' is
        // used then.
        return point.size() == 1 && point.at(0).unicode() < 0x80 ? char(point.at(0).unicode()) : '.';
    }();
    return separator;
}

// Optional spaces, sign, digits with one decimal separator, exponent, spaces. Sets nonZero.
bool parseFloat(const QByteArray &t, bool &nonZero)
{
    const char sep = decimalSeparator();
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && t[i] == ' ')
        ++i;
    if (i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    bool any = false;
    bool sawSep = false;
    // nonZero records a digit other than '0', so "0.00" gives false and "0.5" true; exponent
    // digits never count.
    nonZero = false;
    while (i < n) {
        if (isDigit(t[i])) {
            any = true;
            nonZero = nonZero || t[i] != '0';
        } else if (t[i] == sep && !sawSep) {
            sawSep = true;
        } else {
            break;
        }
        ++i;
    }
    // A lone separator such as "." passes, as zero; empty text or a lone sign fails.
    if (!any && !sawSep)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        const qsizetype digits = i;
        while (i < n && isDigit(t[i]))
            ++i;
        // An exponent marker needs a digit after it: "1e" and "1e+" fail.
        if (i == digits)
            return false;
    }
    while (i < n && t[i] == ' ')
        ++i;
    return i == n;
}

} // namespace

bool TryStrToInt(const QByteArray &t, int32_t &value)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Only leading spaces are skipped here: "12 " fails at the space in the digit loop.
    while (i < n && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    bool hex = false;
    // The sign comes before the prefix: "$1F", "x1F" and "0x1F" give 31, "-$10" gives -16.
    if (i < n && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, or a sign or prefix with nothing after it, fails.
    if (i == n)
        return false;
    if (hex) {
        uint32_t v = 0;
        int significant = 0;
        for (; i < n; ++i) {
            if (!isHexDigit(t[i]))
                return false;
            // Leading zeros are not counted: "$000000001" has one significant digit, while nine
            // digits not led by zero fail.
            if (significant > 0 || t[i] != '0')
                ++significant;
            if (significant > 8)
                return false;
            v = (v << 4) | uint32_t(hexValue(t[i]));
        }
        // The sign is applied in unsigned arithmetic and the bits kept: "$FFFFFFFF" and "-$1" both
        // give -1.
        value = int32_t(negative ? 0u - v : v);
        return true;
    }
    int64_t v = 0;
    for (; i < n; ++i) {
        if (!isDigit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
        // The bound admits 2147483648 for "-2147483648" and stops longer runs early, so v cannot
        // overflow.
        if (v > int64_t(2147483648))
            return false;
    }
    if (negative)
        v = -v;
    // A positive 2147483648 is refused here, once the sign is known.
    if (v > 2147483647 || v < -int64_t(2147483648))
        return false;
    value = int32_t(v);
    return true;
}

int32_t StrToInt(const QByteArray &text)
{
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

bool StrToBool(const QByteArray &text)
{
    bool nonZero = false;
    // A number is tried first, so "0.0" gives false and "-3e2" true; the words are only tried
    // after.
    if (parseFloat(text, nonZero))
        return nonZero;
    if (text.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError("'" + text + "' is not a valid boolean value");
}

namespace {
qsizetype lastDelimiter(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}
bool isDelimiter(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }
} // namespace

QString ExtractFilePath(const QString &path)
{
    // With no separator the index is -1 and the result is empty; "a\b/c" gives "a\b/".
    return path.left(lastDelimiter(path) + 1);
}

QString ExtractFileDir(const QString &path)
{
    const qsizetype i = lastDelimiter(path);
    // A root keeps its separator: "/x" gives "/", "a\\x" keeps the double separator's first.
    if (i > 0 && !isDelimiter(path.at(i - 1)))
        return path.left(i);
    return path.left(i + 1);
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

TReadResult::TReadResult(QByteArray value)
    : m_bytes(std::move(value))
{
}

TReadResult::TReadResult(TReadError error, QByteArray before)
    : m_bytes(std::move(before))
    , m_error(std::move(error))
{
}

const QByteArray &TReadResult::value() const &
{
    Q_ASSERT(ok());
    return m_bytes;
}

QByteArray TReadResult::value() &&
{
    Q_ASSERT(ok());
    return std::move(m_bytes);
}

const TReadError &TReadResult::error() const
{
    Q_ASSERT(!ok());
    return *m_error;
}

namespace {
TReadResult failedRead(int error, QByteArray before)
{
    return TReadResult(TReadError{error, QByteArray(std::strerror(error))}, std::move(before));
}
} // namespace

TReadResult ReadFileBytes(const QString &path, qint64 limit)
{
    QByteArray bytes;
    // Not blocking on open: a pipe or a device in a file's place answers at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failedRead(errno, bytes);
    constexpr qint64 kChunk = 256 * 1024;
    int error = 0;
    // Each read asks for at most 256 KiB and the buffer is cut back to what arrived: with a limit
    // of 600 KiB the reads ask 256, 256 and 88 KiB.
    while (bytes.size() < limit) {
        const qint64 want = qMin(kChunk, limit - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + want);
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(want));
        // Zero bytes is the file's end; a read broken by a signal is retried; any other failure
        // keeps its errno and ends the loop.
        if (got <= 0) {
            bytes.resize(at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = errno;
            break;
        }
        bytes.resize(at + got);
    }
    ::close(fd);
    // The descriptor is already closed here, whether the read ended at the file's end, at the
    // limit or on an error.
    if (error != 0)
        return failedRead(error, std::move(bytes));
    return TReadResult(std::move(bytes));
}
