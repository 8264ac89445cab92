#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Largest picture accepted, in pixels (8192 x 8192, 256 MiB once decoded); a header that
// claims more is refused before any pixel memory is allocated.
inline constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;

// Decodes a JPEG file straight into a screen-ready 32-bit image (QImage::Format_RGB32).
// Grayscale, progressive, CMYK and YCCK files are accepted. Throws EInvalidGraphic with a
// readable message for a missing, damaged, truncated or oversized file; never ends the process.
QImage DecodeJpegFile(const QString &path);
QImage DecodeJpeg(const QByteArray &data);
