#include "content/ContentFile.h"

#include "content/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include <sys/stat.h>


TContentFile::TContentFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    errno = 0;
    FILE *f = std::fopen(name.constData(), "rb");
    if (!f)
        throw EInOutError::FromErrno(errno);
    struct stat st{};
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxContentFileSize) {
        std::fclose(f);
        throw std::bad_alloc();
    }
    if (S_ISREG(st.st_mode))
        m_data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        if (m_data.size() > kMaxContentFileSize) {
            std::fclose(f);
            throw std::bad_alloc();
        }
        const size_t got = std::fread(buffer, 1, sizeof buffer, f);
        m_data.append(buffer, qsizetype(got));
        if (got < sizeof buffer) {
            const int err = std::ferror(f) ? errno : 0;
            std::fclose(f);
            if (err)
                throw EInOutError::FromErrno(err);
            break;
        }
    }
}

TContentFile TContentFile::FromBytes(QByteArray bytes)
{
    TContentFile file;
    file.m_data = std::move(bytes);
    return file;
}

QByteArray TContentFile::ReadLine()
{
    // Only the bytes of this line are searched, so reading a file costs time in proportion
    // to its size however many lines it has.
    const char *data = m_data.constData();
    const qsizetype n = m_data.size();
    const auto *lf = static_cast<const char *>(std::memchr(data + m_pos, '\n', size_t(n - m_pos)));
    const qsizetype end = lf ? lf - data : n;
    const auto *sub = static_cast<const char *>(std::memchr(data + m_pos, '\x1a', size_t(end - m_pos)));
    const qsizetype stop = sub ? sub - data : end;

    QByteArray line(stop - m_pos, Qt::Uninitialized);
    char *out = line.data();
    for (qsizetype i = m_pos; i < stop; ++i) {
        if (data[i] != '\r')
            *out++ = data[i];
    }
    line.truncate(out - line.constData());
    m_pos = lf ? end + 1 : n;
    m_line = m_nextLine;
    if (lf)
        ++m_nextLine;
    return line;
}

int32_t TContentFile::ReadNumber()
{
    const qsizetype n = m_data.size();
    while (m_pos < n && uint8_t(m_data[m_pos]) <= 0x20) {
        if (m_data[m_pos] == '\n')
            ++m_nextLine;
        ++m_pos;
    }
    m_line = m_nextLine;
    if (m_pos >= n)
        return 0;
    const qsizetype start = m_pos;
    while (m_pos < n && m_pos - start < 32 && uint8_t(m_data[m_pos]) > 0x20)
        ++m_pos;
    int32_t v = 0;
    if (!TryStrToInt(m_data.mid(start, m_pos - start), v))
        throw EInOutError(kInvalidNumericInput);
    return v;
}

qsizetype TContentFile::CountMarkedLines(char marker) const
{
    const char *data = m_data.constData();
    const char *end = data + m_data.size();
    qsizetype count = 0;
    for (const char *p = data + m_pos; p < end;) {
        if (*p == marker)
            ++count;
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            break;
        p = lf + 1;
    }
    return count;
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
    for (int i = 0; i < k; ++i)
        field = reader.Next();
    return field;
}
