#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Largest picture accepted, in pixels (8192 x 8192, 256 MiB once decoded); a header that
// claims more is refused before any pixel memory is allocated.
inline constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;

// The work a JPEG file asks of the decoder, counted from its markers without decoding:
// its scans, and the samples they cover together (each scan passes over every sample of the
// components it names; a progressive file holds many scans, a baseline one one to four).
struct JpegScanCost
{
    int scans = 0;
    qint64 samples = 0;
    int width = 0; // as the frame header says
    int height = 0;
};
JpegScanCost CountJpegScans(const uchar *data, qsizetype size);

// Every scan costs at least this many samples' worth of work, however small the picture.
inline constexpr qint64 kJpegScanSetupSamples = 65536;
// The most work accepted: 32 passes over the samples of the largest picture. The scan scripts
// encoders write (ten to fourteen scans) make 8 such passes over a colour picture with
// half-size colour planes, 14 with full-size planes, 18 for RGB stored as it is; hundreds of
// scans over a large picture are refused, and a small picture may have proportionally more.
inline constexpr qint64 kMaxJpegScanSamples = 32 * kMaxPicturePixels;

// Decodes a JPEG file straight into a screen-ready 32-bit image (QImage::Format_RGB32).
// Grayscale, progressive, CMYK and YCCK files are accepted. Throws EInvalidGraphic with a
// readable message for a missing, damaged, truncated or oversized file, and for a file whose
// scans ask for more work than kMaxJpegScanSamples; never ends the process.
QImage DecodeJpegFile(const QString &path);
QImage DecodeJpeg(const QByteArray &data);
