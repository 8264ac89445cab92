#include "skin/BitToFrm.h"

#include "platform/Graphics.h"

#include <algorithm>
#include <array>

namespace {

// Rectangles made into a region at a time: large enough that building the region costs
// little per rectangle, small enough that the buffer stays in cache.
constexpr int kBatchSize = 2000;

// The transparent range of one pixel word (0xXXRRGGBB), per channel as low and width, so
// that "low <= v <= high" is the single unsigned test "v - low <= width".
struct TransparentRange
{
    uint32_t low[3];   // blue, green, red: the order of the channels in the word
    uint32_t width[3];

    TransparentRange(int32_t transparentColor, int32_t tolerance)
    {
        const QColor colour = ColorFromTColor(transparentColor);
        const QColor spread = ColorFromTColor(tolerance);
        const int lows[3] = {colour.blue(), colour.green(), colour.red()};
        const int adds[3] = {spread.blue(), spread.green(), spread.red()};
        for (int c = 0; c < 3; ++c) {
            low[c] = uint32_t(lows[c]);
            width[c] = uint32_t(std::min(255, lows[c] + adds[c]) - lows[c]);
        }
    }

    bool opaque(QRgb pixel) const
    {
        return ((pixel & 0xFF) - low[0]) > width[0]
            || (((pixel >> 8) & 0xFF) - low[1]) > width[1]
            || (((pixel >> 16) & 0xFF) - low[2]) > width[2];
    }
};

// The picture as 32-bit words 0xXXRRGGBB; the top byte is never looked at, so a picture with
// straight alpha is read as it is.
QImage asPixelWords(const QImage &bitmap)
{
    if (bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32)
        return bitmap;
    return bitmap.convertToFormat(QImage::Format_RGB32);
}

// Calls add(x0, y, x1) for every maximal run [x0, x1) of opaque pixels, top row first.
template <typename Add>
void scanRuns(const QImage &bitmap, const TransparentRange &range, Add &&add)
{
    const QImage words = asPixelWords(bitmap);
    const int width = words.width();
    const int height = words.height();
    const uchar *row = words.constBits();
    const qsizetype pitch = words.bytesPerLine();
    for (int y = 0; y < height; ++y, row += pitch) {
        const auto *pixels = reinterpret_cast<const QRgb *>(row);
        int x = 0;
        while (x < width) {
            while (x < width && !range.opaque(pixels[x]))
                ++x;
            const int x0 = x;
            while (x < width && range.opaque(pixels[x]))
                ++x;
            if (x > x0)
                add(x0, y, x);
        }
    }
}

} // namespace

std::vector<QRect> ScanOpaqueRuns(const QImage &bitmap, int32_t transparentColor, int32_t tolerance)
{
    std::vector<QRect> runs;
    if (bitmap.isNull())
        return runs;
    scanRuns(bitmap, TransparentRange(transparentColor, tolerance),
             [&runs](int x0, int y, int x1) { runs.emplace_back(x0, y, x1 - x0, 1); });
    return runs;
}

std::optional<QRegion> BitmapToRegion(const QImage *bitmap, int32_t transparentColor, int32_t tolerance)
{
    if (!bitmap || bitmap->isNull())
        return std::nullopt;

    // The runs of one row are sorted and never touch, and every run is one row high: the
    // banded form a region keeps, so a batch becomes a region without any combining.
    QRegion result;
    std::array<QRect, kBatchSize> batch;
    int count = 0;
    const auto flush = [&] {
        QRegion part;
        part.setRects(batch.data(), count);
        result |= part;
        count = 0;
    };
    scanRuns(*bitmap, TransparentRange(transparentColor, tolerance), [&](int x0, int y, int x1) {
        batch[size_t(count++)] = QRect(x0, y, x1 - x0, 1);
        if (count == kBatchSize)
            flush();
    });
    if (count > 0)
        flush();
    return result;
}
