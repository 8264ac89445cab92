// The JPEG decoder on bytes: background, mask and screenshots come from the disc.

#include "FuzzCheck.h"

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const QImage image = DecodeJpeg(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        FUZZ_CHECK(!image.isNull());
        FUZZ_CHECK(image.format() == QImage::Format_RGB32);
        FUZZ_CHECK(qint64(image.width()) * image.height() <= kMaxPicturePixels);
    } catch (const EInvalidGraphic &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
    return 0;
}
