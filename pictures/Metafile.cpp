#include "pictures/Metafile.h"

#include "core/Paths.h"
#include "core/SettingNames.h"
#include "core/SysUtils.h"
#include "pictures/Jpeg.h"
#include "pictures/MetafileModule.h"
#include "system/Isolated.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <new>

#include <dlfcn.h>
#include <iconv.h>

namespace {

// Text in a metafile is in the code page of its font's character set; Windows-1250 where the
// set names none (the default and the ANSI set: on these discs' systems the ANSI set of a
// font stands for its Central European one). Symbol fonts keep their byte codes.
const char *codePageOf(unsigned charset)
{
    switch (charset) {
    case 2: return "ISO-8859-1"; // symbol
    case 77: return "MACINTOSH";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "CP936";
    case 136: return "BIG5";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 255: return "CP852"; // OEM
    default: return "CP1250";
    }
}

// The converters are opened once, in the player's own process, before any child is made: a
// child then converts with what it inherited and never loads a converter itself.
class TextConverters
{
public:
    static TextConverters &Instance()
    {
        static TextConverters converters;
        return converters;
    }

    // Unicode text as UTF-8, with XML's special characters written as references, ready to
    // stand between the tags of a text element.
    QByteArray ToXmlText(unsigned charset, const char *text) const
    {
        const QByteArray utf8 = convert(m_byCharset[charset & 0xFF], text);
        QByteArray xml;
        xml.reserve(utf8.size() + 16);
        for (const char c : utf8) {
            switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            default:
                // Control characters are not allowed in XML text.
                xml += uchar(c) < 0x20 ? ' ' : c;
            }
        }
        return xml;
    }

private:
    TextConverters()
    {
        // One converter per code page, shared by the sets that use it.
        std::map<QByteArray, iconv_t> opened;
        for (unsigned charset = 0; charset < 256; ++charset) {
            const QByteArray codePage = codePageOf(charset);
            auto found = opened.find(codePage);
            if (found == opened.end())
                found = opened.emplace(codePage, iconv_open("UTF-8", codePage.constData())).first;
            m_byCharset[charset] = found->second != iconv_t(-1) ? found->second : opened["CP1250"];
        }
        // The enhanced-metafile converter opens this one itself; with it loaded here, the
        // child only finds it again.
        const iconv_t wide = iconv_open("UTF-8", "UTF-16LE");
        if (wide != iconv_t(-1))
            iconv_close(wide);
    }

    static QByteArray convert(iconv_t cd, const char *text)
    {
        const qsizetype length = qsizetype(std::strlen(text));
        if (cd == iconv_t(-1))
            return QByteArray(text, length);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out(length * 4 + 16, '\0');
        char *src = const_cast<char *>(text);
        size_t srcLeft = size_t(length);
        char *dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) || errno == E2BIG)
                break;
            // A byte the code page leaves undefined, or a character cut off at the end.
            ++src;
            --srcLeft;
            if (dstLeft > 0) {
                *dst++ = '?';
                --dstLeft;
            }
        }
        out.truncate(dst - out.data());
        return out;
    }

    std::array<iconv_t, 256> m_byCharset {};
};

// The size in pixels before a drawing or a picture of the module's (MetafileModule.h).
constexpr qsizetype kHeaderBytes = 8;

} // namespace

extern "C" char *MetafileTextToXml(unsigned charset, const char *text)
{
    try {
        const QByteArray xml = TextConverters::Instance().ToXmlText(charset, text);
        char *copy = static_cast<char *>(std::malloc(size_t(xml.size()) + 1));
        if (copy)
            std::memcpy(copy, xml.constData(), size_t(xml.size()) + 1);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

QString MetafileModulePath()
{
    const QString asked = qEnvironmentVariable(SettingName::kMetafile);
    if (!asked.isEmpty())
        return asked;
    const QString packed = SupportDir() + QLatin1String(kMetafileModule);
    if (QFileInfo(packed).isFile())
        return packed;
    return ExecutableDir() + QLatin1String(kMetafileModule);
}

namespace {

struct TMetafileModule
{
    VornelleMetafileToSvgFunction toSvg = nullptr;
    VornelleDrawSvgFunction drawSvg = nullptr;
};

// The module, loaded with the first metafile (a start of the player maps none of its
// libraries) and kept; one that cannot be loaded is tried again with the next metafile.
TMetafileModule loadModule(const QString &path)
{
    static std::mutex lock;
    static std::map<QString, TMetafileModule> loaded;
    const std::lock_guard guard(lock);
    if (const auto it = loaded.find(path); it != loaded.end())
        return it->second;
    const auto refuse = [] {
        const char *why = dlerror();
        throw EInvalidGraphic(QByteArray("Cannot draw metafiles: ") + (why ? why : kMetafileModule));
    };
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        refuse();
    TMetafileModule module;
    module.toSvg = reinterpret_cast<VornelleMetafileToSvgFunction>(dlsym(handle, kMetafileToSvgEntry));
    module.drawSvg = module.toSvg ? reinterpret_cast<VornelleDrawSvgFunction>(dlsym(handle, kDrawSvgEntry)) : nullptr;
    if (!module.drawSvg) {
        try {
            refuse();
        } catch (...) {
            dlclose(handle);
            throw;
        }
    }
    return loaded[path] = module;
}

// A picture as the module sends it: the size, then the pixels.
QImage pictureOf(const char *answer, size_t size)
{
    if (size < size_t(kHeaderBytes))
        throw EInvalidGraphic("Invalid metafile");
    const qint32 width = qFromLittleEndian<qint32>(answer);
    const qint32 height = qFromLittleEndian<qint32>(answer + 4);
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPicturePixels
        || qint64(size) != kHeaderBytes + qint64(width) * height * 4)
        throw EInvalidGraphic("Invalid metafile");
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EInvalidGraphic("Out of memory for picture");
    const qsizetype row = qsizetype(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), answer + kHeaderBytes + row * y, size_t(row));
    return image;
}

} // namespace

// The decoding runs in a child process: a crash, a hang or a flood of memory there is one
// refused picture. The drawing it makes (SVG) is drawn here, with Qt's threads at hand.
QImage RenderMetafile(VornelleMetafileKind kind, const QByteArray &data, const QString &modulePath)
{
    TextConverters::Instance();
    const TMetafileModule module = loadModule(modulePath);
    TIsolationLimits limits;
    limits.MaxOutputBytes = kHeaderBytes + 4 * kMaxPicturePixels;
    const TIsolatedResult result = RunIsolated([&] {
        char *answer = nullptr;
        size_t size = 0;
        const bool decoded = module.toSvg(kind, data.constData(), size_t(data.size()), MetafileTextToXml, &answer, &size) != 0;
        if (!answer)
            throw std::bad_alloc();
        // Not copied and never freed: the child ends once it is sent.
        const QByteArray bytes = QByteArray::fromRawData(answer, qsizetype(size));
        if (!decoded)
            throw EInvalidGraphic(bytes);
        return bytes;
    }, limits);
    if (result.Status == TIsolatedResult::Refused && !result.Output.isEmpty())
        throw EInvalidGraphic(result.Output);
    if (result.Status != TIsolatedResult::Done || result.Output.size() < kHeaderBytes)
        throw EInvalidGraphic("Invalid metafile");
    const qint32 width = qFromLittleEndian<qint32>(result.Output.constData());
    const qint32 height = qFromLittleEndian<qint32>(result.Output.constData() + 4);
    const QByteArray svg = result.Output.mid(kHeaderBytes);
    char *answer = nullptr;
    size_t size = 0;
    const bool drawn = module.drawSvg(svg.constData(), size_t(svg.size()), width, height, &answer, &size) != 0;
    if (!answer)
        throw std::bad_alloc();
    const std::unique_ptr<char, decltype(&std::free)> owned(answer, &std::free);
    if (!drawn)
        throw EInvalidGraphic(QByteArray(answer, qsizetype(size)));
    return pictureOf(answer, size);
}

QImage RenderWmf(const QByteArray &data)
{
    return RenderMetafile(VornelleWmf, data, MetafileModulePath());
}

QImage RenderEmf(const QByteArray &data)
{
    return RenderMetafile(VornelleEmf, data, MetafileModulePath());
}
