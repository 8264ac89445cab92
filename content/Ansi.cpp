#include "content/Ansi.h"

#include "core/SysUtils.h"

#include <QFile>

#include <iconv.h>

#include <cerrno>

namespace {

QByteArray convert(const char *to, const char *from, const QByteArray &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return in;
    QByteArray out;
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // A byte the code page leaves undefined: show a replacement and go on.
        ++src;
        --srcLeft;
        if (dstLeft < 3)
            continue;
        *dst++ = '?';
        --dstLeft;
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

} // namespace

QString FromAnsi(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP1250", bytes));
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
    return convert("CP1250//TRANSLIT", "UTF-8", text.toUtf8());
}

QString MessageText(const Exception &e)
{
    const QByteArray &m = e.Message();
    const qsizetype start = e.LocalStart();
    const qsizetype end = start + e.LocalLength();
    return FromAnsi(m.left(start)) + QFile::decodeName(m.mid(start, end - start)) + FromAnsi(m.mid(end));
}
