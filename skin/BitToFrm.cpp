#include "skin/BitToFrm.h"

#include "skin/Graphics.h"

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

// Opaque pixels as bits, one row of words per row of the picture. After k halvings each bit
// stands for a block of 2^k x 2^k pixels and is set when any pixel of the block is opaque.
struct BitRows
{
    int width = 0; // bits per row
    int height = 0;
    int words = 0; // words per row; the bits past a row's end are 0
    std::vector<uint64_t> bits;

    BitRows(int w, int h)
        : width(w)
        , height(h)
        , words((w + 63) >> 6)
        , bits(size_t(words) * size_t(h), 0)
    {
    }
    uint64_t *row(int y) { return bits.data() + size_t(y) * size_t(words); }
    const uint64_t *row(int y) const { return bits.data() + size_t(y) * size_t(words); }
};

// The runs of a row: a run starts at every set bit whose left neighbour is clear.
qsizetype runsInRow(const uint64_t *row, int words)
{
    qsizetype n = 0;
    uint64_t carry = 0;
    for (int w = 0; w < words; ++w) {
        const uint64_t b = row[w];
        n += std::popcount(b & ~((b << 1) | carry));
        carry = b >> 63;
    }
    return n;
}

qsizetype runsIn(const BitRows &rows)
{
    qsizetype n = 0;
    for (int y = 0; y < rows.height; ++y)
        n += runsInRow(rows.row(y), rows.words);
    return n;
}

// The even bits of a word, packed into its low 32 bits.
uint64_t evenBits(uint64_t v)
{
    v &= 0x5555555555555555u;
    v = (v | (v >> 1)) & 0x3333333333333333u;
    v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v | (v >> 4)) & 0x00FF00FF00FF00FFu;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
    v = (v | (v >> 16)) & 0x00000000FFFFFFFFu;
    return v;
}

// Blocks of 2 x 2 bits become one bit, set when any of the four is.
BitRows halve(const BitRows &in)
{
    BitRows out((in.width + 1) / 2, (in.height + 1) / 2);
    for (int y = 0; y < out.height; ++y) {
        const uint64_t *a = in.row(2 * y);
        const uint64_t *b = 2 * y + 1 < in.height ? in.row(2 * y + 1) : nullptr;
        uint64_t *o = out.row(y);
        for (int w = 0; w < in.words; ++w) {
            uint64_t v = a[w] | (b ? b[w] : 0);
            v |= v >> 1; // pairs never straddle a word
            o[w >> 1] |= evenBits(v) << ((w & 1) * 32);
        }
    }
    return out;
}

// Adds rectangles to a region a batch at a time, top to bottom; every rectangle of one
// call to add() must lie below or beside, never above, those added before.
class RegionBatches
{
public:
    void add(const QRect &r)
    {
        m_batch[size_t(m_count++)] = r;
        if (m_count == kBatchSize)
            flush();
    }
    QRegion take()
    {
        if (m_count > 0)
            flush();
        return std::move(m_result);
    }

private:
    void flush()
    {
        QRegion part;
        part.setRects(m_batch.data(), m_count);
        // Batches come top to bottom, so each one extends the result below: += appends
        // there, where |= would rebuild the whole region every time.
        m_result += part;
        m_count = 0;
    }

    QRegion m_result;
    std::array<QRect, kBatchSize> m_batch;
    int m_count = 0;
};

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
    RegionBatches batches;
    scanRuns(*bitmap, TransparentRange(transparentColor, tolerance),
             [&](int x0, int y, int x1) { batches.add(QRect(x0, y, x1 - x0, 1)); });
    return batches.take();
}

std::optional<QRegion> BitmapToRegion(const QImage *bitmap, int32_t transparentColor, int32_t tolerance,
                                      const TOutlineLimit &limit)
{
    if (!bitmap || bitmap->isNull())
        return std::nullopt;
    const int width = std::clamp(limit.Clip.width(), 0, bitmap->width());
    const int height = std::clamp(limit.Clip.height(), 0, bitmap->height());
    if (width == 0 || height == 0)
        return QRegion();

    // Only the part under the window is read.
    const QImage part = width < bitmap->width() || height < bitmap->height()
                            ? bitmap->copy(0, 0, width, height)
                            : *bitmap;
    const QImage words = asPixelWords(part);
    const TransparentRange range(transparentColor, tolerance);
    BitRows rows(width, height);
    for (int y = 0; y < height; ++y)
        classifyRow(reinterpret_cast<const QRgb *>(words.constScanLine(y)), width, range, rows.row(y));

    // The finest outline that fits.
    const qsizetype maxRects = std::max<qsizetype>(1, limit.MaxRects);
    int scale = 1;
    if (limit.WhenFiner == TOutlineLimit::Refuse && runsIn(rows) > maxRects)
        return std::nullopt;
    while (runsIn(rows) > maxRects) {
        rows = halve(rows);
        scale *= 2;
    }

    RegionBatches batches;
    for (int y = 0; y < rows.height; ++y) {
        const uint64_t *bits = rows.row(y);
        const int top = y * scale;
        const int bottom = std::min(top + scale, height);
        int x = nextBit(bits, 0, rows.width, true);
        while (x < rows.width) {
            const int end = nextBit(bits, x, rows.width, false);
            const int left = x * scale;
            batches.add(QRect(left, top, std::min(end * scale, width) - left, bottom - top));
            x = nextBit(bits, end, rows.width, true);
        }
    }
    return batches.take();
}
