#include "pictures/MetafileDraw.h"

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>
#include <libwmf/svg.h>

namespace {

constexpr double kPixelsPerInch = 96.0;

void checkSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic("Invalid metafile: empty picture");
    if (qint64(width) * height > kMaxPicturePixels)
        throw EInvalidGraphic("Picture too large");
}

// Both kinds are turned into vector drawings first; one renderer draws them.
QImage renderSvg(const QByteArray &svg, int width, int height)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw EInvalidGraphic("Invalid metafile");
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EInvalidGraphic("Out of memory for picture");
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

// A new device context fills with the white stock brush; the converter starts with black.
// Selecting the white brush right after the header gives files that rely on the default
// their intended look.
QByteArray withWhiteBrush(const QByteArray &data)
{
    const quint32 headerSize = qFromLittleEndian<quint32>(data.constData() + 4);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > quint32(data.size()))
        return data;
    QByteArray select(12, '\0');
    qToLittleEndian<quint32>(37, select.data());          // select object
    qToLittleEndian<quint32>(12, select.data() + 4);
    qToLittleEndian<quint32>(0x80000000, select.data() + 8); // stock object 0: white brush
    QByteArray bytes = data.left(headerSize) + select + data.mid(headerSize);
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(bytes.constData() + 48) + 12, bytes.data() + 48);
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(bytes.constData() + 52) + 1, bytes.data() + 52);
    return bytes;
}

// The SVG device writes a text's bytes as they are; it is given the text converted instead,
// by the converter of the session being played.
void (*g_svgDrawText)(wmfAPI *, wmfDrawText_t *) = nullptr;
VornelleTextToXml g_textToXml = nullptr;

void drawTextAsXml(wmfAPI *api, wmfDrawText_t *text)
{
    const wmfFont *font = text->dc ? WMF_DC_FONT(text->dc) : nullptr;
    const unsigned charset = font ? WMF_FONT_CHARSET(font) : 1;
    char *xml = g_textToXml ? g_textToXml(charset, text->str ? text->str : "") : nullptr;
    // Nothing may be thrown through libwmf: a text without memory for it is left out.
    if (!xml)
        return;
    wmfDrawText_t converted = *text;
    converted.str = xml;
    if (g_svgDrawText)
        g_svgDrawText(api, &converted);
    std::free(xml);
}

// The decoding libraries trust the sizes a file states. The few that they allocate or read
// by without a check are checked here first.
void checkWmfHeader(const QByteArray &data)
{
    const qsizetype start = data.size() >= 22 && qFromLittleEndian<quint32>(data.constData()) == 0x9AC6CDD7 ? 22 : 0;
    if (data.size() < start + 18)
        throw EInvalidGraphic("Invalid metafile");
    // The largest record, in 16-bit words: the decoder allocates a buffer of that size.
    const qint64 maxRecord = qFromLittleEndian<quint32>(data.constData() + start + 12);
    if (maxRecord * 2 > data.size())
        throw EInvalidGraphic("Invalid metafile");
}

// Every record lies within the file.
void checkEmfRecords(const QByteArray &data)
{
    const auto u32 = [&](qsizetype at) { return qint64(qFromLittleEndian<quint32>(data.constData() + at)); };
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        const qint64 type = u32(at);
        const qint64 size = u32(at + 4);
        if (size < 8 || size % 4 != 0 || at + size > data.size())
            throw EInvalidGraphic("Invalid metafile");
        at += size;
        if (type == 14) // end of file
            return;
    }
    throw EInvalidGraphic("Invalid metafile");
}

// Owns one libwmf session.
class WmfSession
{
public:
    explicit WmfSession(VornelleTextToXml textToXml)
    {
        g_textToXml = textToXml;
        wmfAPI_Options options {};
        options.function = wmf_svg_function;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&m_api, flags, &options) != wmf_E_None) {
            if (m_api)
                wmf_api_destroy(m_api);
            m_api = nullptr;
            return;
        }
        auto *functions = static_cast<wmfFunctionReference *>(m_api->function_reference);
        if (functions->draw_text != drawTextAsXml) {
            g_svgDrawText = functions->draw_text;
            functions->draw_text = drawTextAsXml;
        }
    }
    ~WmfSession()
    {
        if (m_api)
            wmf_api_destroy(m_api);
    }
    WmfSession(const WmfSession &) = delete;
    WmfSession &operator=(const WmfSession &) = delete;

    wmfAPI *Api() const { return m_api; }

private:
    wmfAPI *m_api = nullptr;
};

} // namespace

TMetafileDrawing WmfToSvg(const QByteArray &data, VornelleTextToXml textToXml)
{
    checkWmfHeader(data);
    WmfSession session(textToXml);
    wmfAPI *api = session.Api();
    if (!api)
        throw EInvalidGraphic("Out of system resources");
    // libwmf reads from the buffer without changing it.
    QByteArray bytes = data;
    wmfD_Rect bbox {};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(bytes.data()), long(bytes.size())) != wmf_E_None
        || wmf_scan(api, 0, &bbox) != wmf_E_None)
        throw EInvalidGraphic("Invalid metafile");
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api, &width, &height, kPixelsPerInch, kPixelsPerInch) != wmf_E_None)
        throw EInvalidGraphic("Invalid metafile");
    checkSize(int(std::min(width, 1u << 30)), int(std::min(height, 1u << 30)));

    wmf_svg_t *device = WMF_SVG_GetData(api);
    device->out = wmf_stream_create(api, nullptr);
    device->Description = const_cast<char *>("");
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    const wmf_error_t played = wmf_play(api, 0, &bbox);
    char *out = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api, device->out, &out, &length);
    const QByteArray svg(out, out ? qsizetype(length) : 0);
    // The stream's memory belongs to the session and goes with it.
    if (played != wmf_E_None || svg.isEmpty())
        throw EInvalidGraphic("Invalid metafile");
    return {svg, int(width), int(height)};
}

TMetafileDrawing EmfToSvg(const QByteArray &data)
{
    // The header record: type 1, the frame in hundredths of a millimetre at offset 24, the
    // signature " EMF" at offset 40.
    if (data.size() < 88)
        throw EInvalidGraphic("Invalid metafile");
    // Read from a copy of the header, so that no read can reach past it.
    std::array<char, 88> header;
    std::memcpy(header.data(), data.constData(), header.size());
    if (qFromLittleEndian<quint32>(header.data()) != 1 || qFromLittleEndian<quint32>(header.data() + 40) != 0x464D4520)
        throw EInvalidGraphic("Invalid metafile");
    checkEmfRecords(data);
    const auto at = [&](int offset) { return double(qFromLittleEndian<qint32>(header.data() + offset)); };
    const double frameWidth = at(32) - at(24);
    const double frameHeight = at(36) - at(28);
    const double width = std::round(frameWidth * kPixelsPerInch / 2540.0);
    const double height = std::round(frameHeight * kPixelsPerInch / 2540.0);
    if (!(width > 0 && height > 0 && width < 1e6 && height < 1e6))
        throw EInvalidGraphic("Invalid metafile: empty picture");
    checkSize(int(width), int(height));

    generatorOptions options {};
    options.nameSpace = const_cast<char *>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = width;
    options.imgHeight = height;
    QByteArray bytes = withWhiteBrush(data);
    // The header's description is only a title, and the converter reads it unchecked.
    qToLittleEndian<quint32>(0, bytes.data() + 60);
    qToLittleEndian<quint32>(0, bytes.data() + 64);
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(bytes.data(), size_t(bytes.size()), &out, &length, &options);
    const QByteArray svg(out, out ? qsizetype(length) : 0);
    std::free(out);
    if (!ok || svg.isEmpty())
        throw EInvalidGraphic("Invalid metafile");
    return {svg, int(width), int(height)};
}

QImage RenderMetafileDrawing(const TMetafileDrawing &drawing)
{
    checkSize(drawing.Width, drawing.Height);
    return renderSvg(drawing.Svg, drawing.Width, drawing.Height);
}
