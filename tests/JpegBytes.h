#pragma once

// JPEG files made with libjpeg itself, and the changes made to them to show a reader's
// limits: a frame header that claims another size, a last scan repeated. Shared by the JPEG
// reader's tests, the hostile-disc tests and the hostile-file benchmark, so that each makes
// its pictures one way.

#include "pictures/Jpeg.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

struct JpegEncoding
{
    J_COLOR_SPACE input = JCS_RGB;       // layout of the samples handed to the encoder
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // colour space written to the file; default if unknown
    bool progressive = false;            // the encoder's standard progressive scan script
    bool adobeMarker = true;             // only looked at for 4 components
    int quality = 95;
    bool fullChroma = false;             // colour planes at full size (3 components only)
};

// Writes a width x height picture; fill(x, y, samples) sets the components of one pixel (1
// for grey, 3 for RGB, 4 for CMYK input).
template <typename Fill>
QByteArray EncodeJpeg(int width, int height, const JpegEncoding &e, Fill fill)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);

    const int components = e.input == JCS_GRAYSCALE ? 1 : e.input == JCS_CMYK ? 4 : 3;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = e.input;
    jpeg_set_defaults(&info);
    if (e.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, e.stored);
    if (components == 4)
        info.write_Adobe_marker = e.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, e.quality, TRUE);
    if (e.fullChroma && components == 3)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (e.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);

    std::vector<JSAMPLE> row(size_t(width) * components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x)
            fill(x, y, row.data() + size_t(x) * components);
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// Offset of the first marker 0xFF <code> after the start of image, or -1.
inline qsizetype FindJpegMarker(const QByteArray &bytes, uchar code)
{
    for (qsizetype i = 2; i + 1 < bytes.size(); ++i) {
        if (uchar(bytes[i]) == 0xFF && uchar(bytes[i + 1]) == code)
            return i;
    }
    return -1;
}

// The file with its frame header (baseline 0xC0 or progressive 0xC2, whichever the file has)
// claiming another size; the scans then cover that many samples, as far as counting from the
// markers goes.
inline QByteArray JpegClaiming(QByteArray bytes, int width, int height)
{
    qsizetype sof = FindJpegMarker(bytes, 0xC0);
    if (sof < 0)
        sof = FindJpegMarker(bytes, 0xC2);
    if (sof < 0) {
        std::fprintf(stderr, "JpegClaiming: the file has no frame header\n");
        std::abort();
    }
    // marker (2), length (2), precision (1), height (2), width (2)
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// The file with its last scan repeated until it holds the given number of scans. The decoder
// takes a repeated scan with a warning and decodes it all the same.
inline QByteArray JpegWithScans(const QByteArray &bytes, int scans)
{
    const qsizetype lastScan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const int have = CountJpegScans(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()).scans;
    return bytes.left(end) + bytes.mid(lastScan, end - lastScan).repeated(std::max(0, scans - have)) + bytes.mid(end);
}
