// Button pictures and icons: the first byte chooses BMP or ICO, the rest is the file, loaded
// the way the program loads a picture file.

#include "FuzzCheck.h"

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"
#include "pictures/Picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {
QTemporaryDir *g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    g_dir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString path = g_dir->filePath(data[0] & 1 ? QStringLiteral("p.ico") : QStringLiteral("p.bmp"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    try {
        bool isBitmap = false;
        const QImage image = LoadPictureFile(path, &isBitmap);
        FUZZ_CHECK(!image.isNull());
        FUZZ_CHECK(isBitmap == !(data[0] & 1));
        FUZZ_CHECK(qint64(image.width()) * image.height() <= kMaxPicturePixels);
    } catch (const EInvalidGraphic &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
    return 0;
}
