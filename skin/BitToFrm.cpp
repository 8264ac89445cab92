#include "skin/BitToFrm.h"

#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Rectangles made into a region at a time: large enough that building the region costs
// little per rectangle, small enough that the buffer stays in cache.
constexpr int kBatchSize = 2000;

// The transparent range as two pixel words 0xXXRRGGBB: a pixel is transparent when each of its
// colour bytes lies between the bytes of low and high. The top byte of the range is 0 to 255,
// so the top byte of a pixel never matters.
struct TransparentRange
{
    uint32_t low = 0;
    uint32_t high = 0;

    TransparentRange(int32_t transparentColor, int32_t tolerance)
    {
        const QColor colour = ColorFromTColor(transparentColor);
        const QColor spread = ColorFromTColor(tolerance);
        const auto top = [](int low, int add) { return uint32_t(std::min(255, low + add)); };
        low = qRgba(colour.red(), colour.green(), colour.blue(), 0);
        high = qRgba(int(top(colour.red(), spread.red())), int(top(colour.green(), spread.green())),
                     int(top(colour.blue(), spread.blue())), 255);
    }

    bool opaque(QRgb pixel) const
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t v = (pixel >> shift) & 0xFF;
            if (v < ((low >> shift) & 0xFF) || v > ((high >> shift) & 0xFF))
                return true;
        }
        return false;
    }
};

// One bit per pixel of a row, 1 for opaque; the bits past the row's end are 0.
void classifyRow(const QRgb *pixels, int width, const TransparentRange &range, uint64_t *bits)
{
    int x = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte is inside its range exactly when both saturated
    // differences, low - v and v - high, are 0.
    const __m128i low = _mm_set1_epi32(int(range.low));
    const __m128i high = _mm_set1_epi32(int(range.high));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 64 <= width; x += 64) {
        uint64_t word = 0;
        for (int k = 0; k < 64; k += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + x + k));
            const __m128i outside = _mm_or_si128(_mm_subs_epu8(low, v), _mm_subs_epu8(v, high));
            const __m128i transparent = _mm_cmpeq_epi32(outside, zero);
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(transparent));
            word |= uint64_t(~mask & 0xF) << k;
        }
        bits[x >> 6] = word;
    }
#endif
    const int words = (width + 63) >> 6;
    std::fill(bits + (x >> 6), bits + words, uint64_t(0));
    for (; x < width; ++x) {
        if (range.opaque(pixels[x]))
            bits[x >> 6] |= uint64_t(1) << (x & 63);
    }
}

// The first pixel from x on whose bit is `set`, or width when there is none.
int nextBit(const uint64_t *bits, int x, int width, bool set)
{
    const int words = (width + 63) >> 6;
    int w = x >> 6;
    if (w >= words)
        return width;
    uint64_t word = (set ? bits[w] : ~bits[w]) & (~uint64_t(0) << (x & 63));
    while (word == 0) {
        if (++w >= words)
            return width;
        word = set ? bits[w] : ~bits[w];
    }
    return std::min(width, (w << 6) + std::countr_zero(word));
}

// The picture as 32-bit words 0xXXRRGGBB; the top byte is never looked at, so a picture with
// straight alpha is read as it is.
QImage asPixelWords(const QImage &bitmap)
{
    if (bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32)
        return bitmap;
    return bitmap.convertToFormat(QImage::Format_RGB32);
}

// Calls add(x0, y, x1) for every maximal run [x0, x1) of opaque pixels, top row first. Each
// pixel is read once; runs are then found a word of 64 pixels at a time.
template <typename Add>
void scanRuns(const QImage &bitmap, const TransparentRange &range, Add &&add)
{
    const QImage words = asPixelWords(bitmap);
    const int width = words.width();
    const int height = words.height();
    const uchar *row = words.constBits();
    const qsizetype pitch = words.bytesPerLine();
    std::vector<uint64_t> bits(size_t((width + 63) >> 6));
    for (int y = 0; y < height; ++y, row += pitch) {
        classifyRow(reinterpret_cast<const QRgb *>(row), width, range, bits.data());
        int x = nextBit(bits.data(), 0, width, true);
        while (x < width) {
            const int end = nextBit(bits.data(), x, width, false);
            add(x, y, end);
            x = nextBit(bits.data(), end, width, true);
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
        // Batches come top to bottom, so each one extends the result below: += appends
        // there, where |= would rebuild the whole region every time.
        result += part;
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
