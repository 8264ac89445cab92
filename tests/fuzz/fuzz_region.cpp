// The window outline from a mask picture: a picture of any size and pixel format made from
// the bytes, any transparent colour and tolerance. The runs are checked pixel by pixel
// against the plain rule, and the region against the runs; the window's outline, clipped and
// limited, against the region.

#include "FuzzCheck.h"

#include "skin/BitToFrm.h"

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr QImage::Format kFormats[] = {
    QImage::Format_RGB32,  QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888, QImage::Format_RGB16,  QImage::Format_Grayscale8,
    QImage::Format_RGBA8888,
};

bool transparent(QRgb p, int32_t colour, int32_t tolerance)
{
    for (int shift : {0, 8, 16}) {
        // Colour numbers hold red in the low byte; pixels hold blue there.
        const int channel = shift == 0 ? qRed(p) : shift == 8 ? qGreen(p) : qBlue(p);
        const int low = (colour >> shift) & 0xFF;
        const int high = std::min(255, low + ((tolerance >> shift) & 0xFF));
        if (channel < low || channel > high)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 11)
        return 0;
    const QImage::Format format = kFormats[data[0] % std::size(kFormats)];
    const int width = 1 + (data[1] | (data[2] & 1) << 8);  // 1 to 512: several 64-pixel words
    const int height = 1 + data[3] % 64;
    // Plain colour numbers only: system colours depend on the desktop.
    int32_t colour = 0;
    int32_t tolerance = 0;
    std::memcpy(&colour, data + 4, 3);
    std::memcpy(&tolerance, data + 7, 3);
    const bool usual = data[10] & 1; // the program's own black and 100 per channel
    const int windowShape = data[10] >> 1;
    if (usual) {
        colour = 0;
        tolerance = 0x646464;
    }
    data += 11;
    size -= 11;

    QImage image(width, height, format);
    FUZZ_CHECK(!image.isNull());
    // The picture's bytes, repeated to fill it.
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = size ? data[(size_t(y) * size_t(image.bytesPerLine()) + size_t(i)) % size] : 0;
    }

    const std::vector<QRect> runs = ScanOpaqueRuns(image, colour, tolerance);
    // Straight 32-bit words are read as they are, alpha byte ignored; other formats as the
    // screen would show them.
    const QImage rgb = format == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> expected;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width;) {
            if (transparent(row[x], colour, tolerance)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && !transparent(row[x], colour, tolerance))
                ++x;
            expected.emplace_back(x0, y, x - x0, 1);
        }
    }
    FUZZ_CHECK(runs == expected);

    const std::optional<QRegion> region = BitmapToRegion(&image, colour, tolerance);
    FUZZ_CHECK(region.has_value());
    QRegion united;
    for (const QRect &r : expected)
        united += r;
    // The same pixels (a region's rectangles may be split differently).
    FUZZ_CHECK((*region ^ united).isEmpty());
    FUZZ_CHECK(region->boundingRect() == united.boundingRect());

    // The window's outline: clipped to a window of any size, no more rectangles than allowed,
    // and every opaque pixel under the window still inside.
    const QSize window(windowShape & 1 ? width : (width * 3) / 4, windowShape & 2 ? height : height / 2 + 1);
    const qsizetype maxRects = 1 + qsizetype(size % 97) * qsizetype(size % 5);
    const std::optional<QRegion> outline = BitmapToRegion(&image, colour, tolerance, {window, maxRects});
    FUZZ_CHECK(outline.has_value());
    FUZZ_CHECK(outline->rectCount() <= maxRects);
    const QRegion clip(QRect(QPoint(0, 0), window));
    FUZZ_CHECK((*outline - clip).isEmpty());
    FUZZ_CHECK((united.intersected(clip) - *outline).isEmpty());
    if (qsizetype(runs.size()) <= maxRects)
        FUZZ_CHECK((*outline ^ united.intersected(clip)).isEmpty());
    return 0;
}
