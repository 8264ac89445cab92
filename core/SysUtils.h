#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

// Errors carry their message as bytes in the content's code page (Windows-1250), since a
// message may quote a field of a content file; it is decoded only when it is shown. A message
// may also quote a text of this system, a file name most often: that part stays as the file
// system names it (its bytes, UTF-8 here) and is decoded as such.
class Exception : public std::exception
{
public:
    explicit Exception(QByteArray message);
    // before and after in the content's code page, local a text of this system.
    Exception(const QByteArray &before, const QString &local, const QByteArray &after = {});
    // The whole message's bytes, the quoted local text as the file system's bytes.
    const QByteArray &Message() const { return m_message; }
    // Where the quoted local text lies in Message() (length 0 when there is none).
    qsizetype LocalStart() const { return m_localStart; }
    qsizetype LocalLength() const { return m_localLength; }
    const char *what() const noexcept override { return m_message.constData(); }

private:
    QByteArray m_message;
    qsizetype m_localStart = 0;
    qsizetype m_localLength = 0;
};

// A text that does not convert to a number or a yes/no value.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A failed open or read of a file, identified by the classic I/O error code.
class EInOutError : public Exception
{
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return m_code; }
    static QByteArray MessageFor(int code);
    // From a system error number: the classic code where there is one, otherwise the number
    // itself as "I/O error %d" (never mistaken for one of the classic codes).
    static EInOutError FromErrno(int err);

private:
    EInOutError(int code, QByteArray message);

    int m_code;
};

// An index outside a list ("Invalid index").
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// A picture that cannot be loaded: unknown kind, damaged or refused file.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

// The I/O code of the number reader's failure.
inline constexpr int kInvalidNumericInput = 106;

// Whole number from text: spaces, one sign, decimal digits or a hex prefix ($, x, X, 0x, 0X)
// with at most 8 significant digits. Throws EConvertError otherwise.
int32_t StrToInt(const QByteArray &text);
// The same grammar without the exception.
bool TryStrToInt(const QByteArray &text, int32_t &value);
// Yes/no from text: a number (non-zero is yes) or True/False in any letter case.
bool StrToBool(const QByteArray &text);

// Narrow fields keep the low bits of the converted number.
inline uint16_t ToWord(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }
inline uint8_t ToByte(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v)); }

// Path pieces of content paths, where both '\' and '/' separate folders.
QString ExtractFilePath(const QString &path);
QString ExtractFileDir(const QString &path);
// Appends the native folder separator unless the path already ends with one.
QString IncludeTrailingPathDelimiter(const QString &path);

// Why a read gave no bytes to use: the system's error number (0 when the bytes were read but
// are refused) and its words, as the system says them.
struct TReadError
{
    int code = 0;
    QByteArray message;
};

// What a read gave: its bytes, or the error that stopped it. A failed read keeps the bytes
// that came before the error (bytesRead()), for a reader that keeps what it read; value() is
// only for a read that succeeded.
class TReadResult final
{
public:
    explicit TReadResult(QByteArray value);
    TReadResult(TReadError error, QByteArray before);

    bool ok() const { return !m_error; }
    const QByteArray &value() const &;
    QByteArray value() &&;
    const TReadError &error() const;
    const QByteArray &bytesRead() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::optional<TReadError> m_error;
};

// A file's bytes, read to its end (or to `limit` bytes) through short reads; an error that
// a library's reader would take for the file's end (a sector of a disc that cannot be read)
// is given back instead, with what came before it.
TReadResult ReadFileBytes(const QString &path, qint64 limit);
