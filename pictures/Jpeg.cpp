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

namespace {

// The frame's components: identifier and share of the picture's samples (h x v of the
// largest h x v), as the frame header gives them.
struct JpegComponent
{
    int id;
    int h;
    int v;
};

struct JpegFrame
{
    JpegComponent components[256];
    int componentCount = 0;
    int maxH = 1, maxV = 1;
    int width = 0;
    int height = 0;
};

int be16(const uchar *at)
{
    return int(at[0]) << 8 | at[1];
}

// The next marker's code, past any stray bytes and fill bytes, as the decoder finds it, with
// `at` moved past it; -1 when the data ends first.
int nextMarker(const uchar *data, qsizetype size, qsizetype &at)
{
    const void *ff = std::memchr(data + at, 0xFF, size_t(size - at));
    if (!ff)
        return -1;
    at = static_cast<const uchar *>(ff) - data;
    while (at < size && data[at] == 0xFF)
        ++at;
    if (at >= size)
        return -1;
    return data[at++];
}

// A start of frame (any coding), not the tables that share its range of codes.
bool isFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The frame header's body (`length` as its marker gives it, at least 8): the picture's size
// and its components.
JpegFrame readFrame(const uchar *body, int length)
{
    JpegFrame frame;
    frame.height = be16(body + 1);
    frame.width = be16(body + 3);
    frame.componentCount = std::min<int>(body[5], (length - 8) / 3);
    for (int i = 0; i < frame.componentCount; ++i) {
        const uchar *c = body + 6 + 3 * i;
        frame.components[i] = {c[0], std::max(1, c[1] >> 4), std::max(1, c[1] & 15)};
        frame.maxH = std::max(frame.maxH, frame.components[i].h);
        frame.maxV = std::max(frame.maxV, frame.components[i].v);
    }
    return frame;
}

// A scan's cost: the samples of the components its header names, each scan costing at least
// a fixed amount for its setup.
qint64 scanSamples(const uchar *body, int length, const JpegFrame &frame)
{
    const qint64 pixels = qint64(frame.width) * frame.height;
    qint64 samples = 0;
    const int inScan = length >= 3 ? body[0] : 0;
    for (int i = 0; i < inScan && 1 + 2 * i < length - 2; ++i) {
        const int id = body[1 + 2 * i];
        for (int k = 0; k < frame.componentCount; ++k) {
            const JpegComponent &component = frame.components[k];
            if (component.id == id) {
                samples += pixels * component.h * component.v / (frame.maxH * frame.maxV);
                break;
            }
        }
    }
    return std::max(samples, kJpegScanSetupSamples);
}

// Past a scan's coded data, from `at`: it runs to the next marker that is neither a stuffed
// zero nor a restart marker (returned at the marker's first 0xFF), or to the end.
qsizetype skipScanData(const uchar *data, qsizetype size, qsizetype at)
{
    while (at < size) {
        const void *next = std::memchr(data + at, 0xFF, size_t(size - at));
        if (!next)
            return size;
        at = static_cast<const uchar *>(next) - data;
        qsizetype after = at + 1;
        while (after < size && data[after] == 0xFF)
            ++after;
        if (after >= size)
            return size;
        const uchar code = data[after];
        if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7))
            return at;
        at = after + 1;
    }
    return at;
}

} // namespace

JpegScanCost CountJpegScans(const uchar *data, qsizetype size)
{
    JpegScanCost cost;
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return cost;
    JpegFrame frame;
    qsizetype at = 2;
    while (at < size) {
        const int marker = nextMarker(data, size, at);
        if (marker < 0 || marker == 0xD9) // the data's end, or the end of picture
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length of its own
        if (size - at < 2)
            break;
        const int length = be16(data + at);
        if (length < 2 || size - at < length)
            break;
        const uchar *body = data + at + 2;
        if (isFrame(marker) && length >= 8) {
            frame = readFrame(body, length);
            cost.width = frame.width;
            cost.height = frame.height;
        }
        at += length;
        if (marker != 0xDA)
            continue;
        ++cost.scans;
        cost.samples += scanSamples(body, length, frame);
        at = skipScanData(data, size, at);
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
