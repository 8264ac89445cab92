#include "platform/Jpeg.h"

#include "content/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's own working memory. A progressive file keeps every coefficient of the picture,
// 2 bytes per sample: three full-resolution components of the largest picture fit, with room
// for the decoder's row buffers and tables.
constexpr long kMaxDecoderMemory = long(kMaxPicturePixels) * 3 * 2 + 32L * 1024 * 1024;

// A progressive file may hold any number of scans, each one a pass over the whole picture;
// real encoders write about ten.
constexpr int kMaxScans = 500;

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

void onProgress(j_common_ptr cinfo)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (info->input_scan_number > kMaxScans) {
        auto *decoder = static_cast<Decoder *>(cinfo->client_data);
        std::snprintf(decoder->message, sizeof decoder->message,
                      "JPEG error: more than %d scans", kMaxScans);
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

// Returns false with decoder.message filled when libjpeg or a limit refuses the data.
bool decode(Decoder &d, const uchar *data, unsigned long size)
{
    if (setjmp(d.jump))
        return false;

    jpeg_mem_src(&d.info, data, size);
    jpeg_read_header(&d.info, TRUE);

    const qint64 pixels = qint64(d.info.image_width) * d.info.image_height;
    if (pixels > kMaxPicturePixels) {
        std::snprintf(d.message, sizeof d.message,
                      "JPEG picture too large: %u x %u pixels (at most %lld allowed)",
                      d.info.image_width, d.info.image_height,
                      static_cast<long long>(kMaxPicturePixels));
        return false;
    }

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
    const QByteArray whole = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInvalidGraphic("Cannot read file ", path);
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
