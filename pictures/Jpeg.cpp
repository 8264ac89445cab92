#include "pictures/Jpeg.h"

#include "core/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's own working memory. A progressive file keeps every coefficient of the picture,
// 2 bytes per sample: three full-resolution components of the largest picture fit, with room
// for the decoder's row buffers and tables.
constexpr long kMaxDecoderMemory = long(kMaxPicturePixels) * 3 * 2 + 32L * 1024 * 1024;


// The byte order of QImage::Format_RGB32 in memory: one 32-bit word 0xffRRGGBB per pixel.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kScreenColorSpace = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kScreenColorSpace = JCS_EXT_XRGB;
#endif

// Everything one decode needs, so that a longjmp out of libjpeg skips no destructor: the
// decoding routine keeps no C++ object of its own and the caller throws afterwards.
struct Decoder
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    // Scans counted in the bytes before decoding; the decoder is held to that count.
    int countedScans = 0;
    char message[JMSG_LENGTH_MAX + 64] = {};
    QImage image;

    Decoder();
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
};

[[noreturn]] void fail(j_common_ptr cinfo)
{
    auto *decoder = static_cast<Decoder *>(cinfo->client_data);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(decoder->message, sizeof decoder->message, "JPEG error #%d: %s",
                  cinfo->err->msg_code, text);
    std::longjmp(decoder->jump, 1);
}

// Warnings about damaged data are let through (the decoder repairs what it can), except the
// end of the data before the end of the picture: a truncated file is refused rather than
// shown with its missing part filled in grey.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        fail(cinfo);
    if (level < 0)
        ++cinfo->err->num_warnings;
}

void silent(j_common_ptr) {}

// The budget was checked on the scans found in the bytes; should the decoder find more than
// that count (data the count read otherwise), it stops there rather than work on unchecked.
void onProgress(j_common_ptr cinfo)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto *decoder = static_cast<Decoder *>(cinfo->client_data);
    if (info->input_scan_number > decoder->countedScans) {
        std::snprintf(decoder->message, sizeof decoder->message,
                      "JPEG error: more scans than the file's markers show (%d)",
                      decoder->countedScans);
        std::longjmp(decoder->jump, 1);
    }
}

Decoder::Decoder()
{
    info.err = jpeg_std_error(&error);
    error.error_exit = fail;
    error.emit_message = onMessage;
    error.output_message = silent;
    info.client_data = this;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = onProgress;
    info.progress = &progress;
}

// Four ink values per pixel, written by the decoder where the screen pixel goes; each pixel
// is turned into its RGB word in place. Files with an Adobe marker store inverted ink (255 is
// no ink), as every common writer of CMYK does.
void cmykToScreen(uchar *row, JDIMENSION width, bool inverted)
{
    auto *out = reinterpret_cast<QRgb *>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const uchar *p = row + 4 * x;
        uint c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(int(c * k / 255), int(m * k / 255), int(y * k / 255));
    }
}

bool tooLarge(Decoder &d, unsigned width, unsigned height)
{
    std::snprintf(d.message, sizeof d.message,
                  "JPEG picture too large: %u x %u pixels (at most %lld allowed)", width, height,
                  static_cast<long long>(kMaxPicturePixels));
    return false;
}

// Returns false with decoder.message filled when libjpeg or a limit refuses the data.
bool decode(Decoder &d, const uchar *data, unsigned long size)
{
    // Before any decoding: the work the scans ask for, counted from the markers.
    const JpegScanCost cost = CountJpegScans(data, qsizetype(size));
    if (qint64(cost.width) * cost.height > kMaxPicturePixels)
        return tooLarge(d, cost.width, cost.height);
    if (cost.samples > kMaxJpegScanSamples) {
        std::snprintf(d.message, sizeof d.message,
                      "JPEG error: %d scans of %lld samples are more work than allowed (%lld)",
                      cost.scans, static_cast<long long>(cost.samples),
                      static_cast<long long>(kMaxJpegScanSamples));
        return false;
    }
    d.countedScans = cost.scans;

    if (setjmp(d.jump))
        return false;

    jpeg_mem_src(&d.info, data, size);
    jpeg_read_header(&d.info, TRUE);

    const qint64 pixels = qint64(d.info.image_width) * d.info.image_height;
    if (pixels > kMaxPicturePixels)
        return tooLarge(d, d.info.image_width, d.info.image_height);

    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : kScreenColorSpace;
    jpeg_start_decompress(&d.info);

    const JDIMENSION width = d.info.output_width;
    const JDIMENSION height = d.info.output_height;
    d.image = QImage(int(width), int(height), QImage::Format_RGB32);
    if (d.image.isNull()) {
        std::snprintf(d.message, sizeof d.message,
                      "Not enough memory for a JPEG picture of %u x %u pixels", width, height);
        return false;
    }
    uchar *const bits = d.image.bits();
    const qsizetype pitch = d.image.bytesPerLine();
    const bool inverted = d.info.saw_Adobe_marker;

    constexpr JDIMENSION kRowsPerCall = 4;
    JSAMPROW rows[kRowsPerCall];
    while (d.info.output_scanline < height) {
        const JDIMENSION first = d.info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (first + i) * pitch;
        const JDIMENSION got = jpeg_read_scanlines(&d.info, rows, count);
        if (cmyk) {
            for (JDIMENSION i = 0; i < got; ++i)
                cmykToScreen(rows[i], width, inverted);
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

JpegScanCost CountJpegScans(const uchar *data, qsizetype size)
{
    JpegScanCost cost;
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return cost;
    // The frame's components: identifier and share of the picture's samples (h x v of the
    // largest h x v), as the frame header gives them.
    struct Component
    {
        int id;
        int h;
        int v;
    };
    Component components[256];
    int componentCount = 0;
    int maxH = 1, maxV = 1;
    qint64 pixels = 0;
    auto be16 = [data](qsizetype at) { return int(data[at]) << 8 | data[at + 1]; };

    qsizetype at = 2;
    while (at < size) {
        // The next marker, past any stray bytes and fill bytes, as the decoder finds it.
        const void *ff = std::memchr(data + at, 0xFF, size_t(size - at));
        if (!ff)
            break;
        at = static_cast<const uchar *>(ff) - data;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            break;
        const uchar marker = data[at++];
        if (marker == 0xD9) // end of picture
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length of its own
        if (size - at < 2)
            break;
        const int length = be16(at);
        if (length < 2 || size - at < length)
            break;
        const qsizetype body = at + 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                           && marker != 0xCC;
        if (frame && length >= 8) {
            const int height = be16(body + 1);
            const int width = be16(body + 3);
            pixels = qint64(width) * height;
            cost.width = width;
            cost.height = height;
            componentCount = std::min<int>(data[body + 5], (length - 8) / 3);
            maxH = maxV = 1;
            for (int i = 0; i < componentCount; ++i) {
                const uchar *c = data + body + 6 + 3 * i;
                components[i] = {c[0], std::max(1, c[1] >> 4), std::max(1, c[1] & 15)};
                maxH = std::max(maxH, components[i].h);
                maxV = std::max(maxV, components[i].v);
            }
        }
        at += length;
        if (marker != 0xDA)
            continue;

        // A scan: the samples of the components it names, each scan costing at least a
        // fixed amount for its setup.
        ++cost.scans;
        qint64 samples = 0;
        const int inScan = length >= 3 ? data[body] : 0;
        for (int i = 0; i < inScan && 1 + 2 * i < length - 2; ++i) {
            const int id = data[body + 1 + 2 * i];
            for (int k = 0; k < componentCount; ++k) {
                if (components[k].id == id) {
                    samples += pixels * components[k].h * components[k].v / (maxH * maxV);
                    break;
                }
            }
        }
        cost.samples += std::max(samples, kJpegScanSetupSamples);
        // The scan's coded data runs to the next marker that is neither a stuffed zero nor
        // a restart marker.
        while (at < size) {
            const void *next = std::memchr(data + at, 0xFF, size_t(size - at));
            if (!next) {
                at = size;
                break;
            }
            at = static_cast<const uchar *>(next) - data;
            qsizetype after = at + 1;
            while (after < size && data[after] == 0xFF)
                ++after;
            if (after >= size) {
                at = size;
                break;
            }
            const uchar code = data[after];
            if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7))
                break; // at the marker's first 0xFF
            at = after + 1;
        }
    }
    return cost;
}

QImage DecodeJpegFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic("Cannot open file ", path);
    // Read whole rather than mapped: a disc taken out while a mapped file is decoded would
    // end the program with a bus error instead of a read error.
    // No picture the program accepts needs more than this many bytes of file.
    constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
    if (file.size() > kMaxFileBytes)
        throw EInvalidGraphic("JPEG file too large (", path, ")");
    TReadResult read = ReadFileBytes(path, kMaxFileBytes);
    if (!read.ok())
        throw EInvalidGraphic("Cannot read file ", path, ": " + read.error().message);
    const QByteArray whole = std::move(read).value();
    const auto *data = reinterpret_cast<const uchar *>(whole.constData());
    const qint64 size = whole.size();
    Decoder decoder;
    if (!decode(decoder, data, static_cast<unsigned long>(size)))
        throw EInvalidGraphic(QByteArray(decoder.message) + " (", path, ")");
    return std::move(decoder.image);
}

QImage DecodeJpeg(const QByteArray &data)
{
    Decoder decoder;
    if (!decode(decoder, reinterpret_cast<const uchar *>(data.constData()),
                static_cast<unsigned long>(data.size())))
        throw EInvalidGraphic(QByteArray(decoder.message));
    return std::move(decoder.image);
}
