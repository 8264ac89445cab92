/*
 * Decodes a picture file by its lower-cased extension and prepares it for display. JPEG goes to
 * the JPEG decoder, WMF and EMF are read whole and rendered, and BMP and ICO go through Qt's
 * reader; any other extension throws EInvalidGraphic. TPicture::LoadFromFile decodes first and
 * only then hands the image to SetImage, so a throw leaves the picture's members as they were.
 */
#include "platform/Picture.h"

#include "content/SysUtils.h"
#include "platform/Ansi.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "platform/Paths.h"

#include <QBitmap>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

QImage readWithQt(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    // The size comes from the header before any pixels are decoded, and the product is taken in 64
    // bits: 50000 x 50000 would overflow an int. An invalid size means the reader could not tell,
    // so decoding goes ahead.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        throw EInvalidGraphic("Picture too large: ", path);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic("Cannot load picture ", path, ": " + ToAnsi(reader.errorString()));
    return image;
}

} // namespace

QImage LoadPictureFile(const QString &contentPath, bool *isBitmap)
{
    const QString path = LocalPath(contentPath);
    const QByteArray ext = QFileInfo(path).suffix().toLower().toUtf8();
    // This is set before decoding, so the caller sees it even when the load then throws.
    if (isBitmap)
        *isBitmap = ext == "bmp";
    if (ext == "jpg" || ext == "jpeg")
        return DecodeJpegFile(path);
    if (ext == "wmf" || ext == "emf") {
        QFile file(path);
        // Checking for a regular file first turns a folder or a missing path into the same error
        // as a file that cannot be opened.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw EInvalidGraphic("Cannot open file ", path);
        const QByteArray data = file.readAll();
        return ext == "wmf" ? RenderWmf(data) : RenderEmf(data);
    }
    if (ext == "bmp" || ext == "ico") {
        if (!QFileInfo(path).isFile())
            throw EInvalidGraphic("Cannot open file ", path);
        return readWithQt(path, ext.constData());
    }
    throw EInvalidGraphic("Unknown picture file extension (.", QFileInfo(path).suffix(), ")");
}

void TPicture::LoadFromFile(const QString &path)
{
    bool bitmap = false;
    QImage image = LoadPictureFile(path, &bitmap);
    SetImage(image, bitmap);
}

void TPicture::SetImage(const QImage &image, bool isBitmap)
{
    m_image = image;
    m_isBitmap = isBitmap;
    m_pixmap = QPixmap::fromImage(image);
    m_keyed = QPixmap();
    if (isBitmap && !image.isNull()) {
        // The bottom-left pixel's colour is the key: in a 32 x 20 bitmap that is pixel (0, 19),
        // and every pixel of that exact colour is masked out of m_keyed.
        const QRgb key = image.pixel(0, image.height() - 1);
        m_keyed = m_pixmap;
        m_keyed.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    }
}
