// The metafile module's entry (MetafileModule.h): MetafileDraw's work behind a C call.

#include "pictures/MetafileDraw.h"

#include "core/SysUtils.h"
#include "pictures/MetafileModule.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace {

// Copies the message into a malloc()ed, NUL-terminated buffer that the caller frees, and sets
// *size to its length without the terminator. On a failed allocation it returns NULL and leaves
// *size at the 0 the entries set beforehand.
char *copyOf(const QByteArray &text, size_t *size)
{
    char *copy = static_cast<char *>(std::malloc(size_t(text.size()) + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.constData(), size_t(text.size()));
    copy[text.size()] = '\0';
    *size = size_t(text.size());
    return copy;
}

} // namespace

// The module's two symbols; nothing is thrown out of them.
extern "C" __attribute__((visibility("default"))) int VornelleMetafileToSvg(int kind, const char *data, size_t size,
                                                                          VornelleTextToXml textToXml, char **answer,
                                                                          size_t *answerSize)
{
    *answer = nullptr;
    *answerSize = 0;
    try {
        // fromRawData wraps the caller's bytes without copying them, so they must stay valid for
        // the whole call.
        const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
        // Any kind other than VornelleWmf is decoded as EMF.
        const TMetafileDrawing drawing = kind == VornelleWmf ? WmfToSvg(bytes, textToXml) : EmfToSvg(bytes);
        // The answer is width and height in 4 bytes each, then the SVG: a 100 × 50 drawing with
        // 2000 bytes of SVG gives 2008 bytes.
        char *out = static_cast<char *>(std::malloc(8 + size_t(drawing.Svg.size())));
        // Returning here leaves *answer NULL, the failure that has no reason text.
        if (!out)
            return 0;
        qToLittleEndian<qint32>(drawing.Width, out);
        qToLittleEndian<qint32>(drawing.Height, out + 4);
        std::memcpy(out + 8, drawing.Svg.constData(), size_t(drawing.Svg.size()));
        *answer = out;
        *answerSize = 8 + size_t(drawing.Svg.size());
        return 1;
    } catch (const Exception &e) {
        *answer = copyOf(e.Message(), answerSize);
    } catch (...) {
        // Out of memory and the like: no text either.
    }
    // This is reached only after an exception, with *answer holding the message copy or NULL.
    return 0;
}

extern "C" __attribute__((visibility("default"))) int VornelleDrawSvg(const char *svg, size_t size, int width,
                                                                    int height, char **answer, size_t *answerSize)
{
    *answer = nullptr;
    *answerSize = 0;
    try {
        const QImage image = RenderMetafileDrawing({QByteArray(svg, qsizetype(size)), width, height});
        // Format_RGB32 has 4 bytes per pixel. The rows are copied one scan line at a time, so the
        // answer carries no padding.
        const size_t row = size_t(image.width()) * 4;
        // A 100 × 50 picture gives 8 + 400 × 50 = 20008 bytes.
        char *picture = static_cast<char *>(std::malloc(8 + row * size_t(image.height())));
        if (!picture)
            return 0;
        qToLittleEndian<qint32>(image.width(), picture);
        qToLittleEndian<qint32>(image.height(), picture + 4);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(picture + 8 + row * size_t(y), image.constScanLine(y), row);
        *answer = picture;
        *answerSize = 8 + row * size_t(image.height());
        return 1;
    } catch (const Exception &e) {
        *answer = copyOf(e.Message(), answerSize);
    } catch (...) {
    }
    return 0;
}
