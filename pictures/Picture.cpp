#include "pictures/Picture.h"

#include "core/SysUtils.h"
#include "content/Ansi.h"
#include "pictures/Jpeg.h"
#include "pictures/Metafile.h"
#include "core/Paths.h"

#include <QBitmap>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace {

// The kind is the extension's alone: content that is another kind is refused, not sniffed.
void strictReader(QImageReader &reader, const QString &path)
{
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * qAbs(qint64(size.height())) > kMaxPicturePixels)
        throw EInvalidGraphic("Picture too large: ", path);
}

[[noreturn]] void refuse(const QString &path, const QImageReader &reader)
{
    throw EInvalidGraphic("Cannot load picture ", path, ": " + ToAnsi(reader.errorString()));
}

// A picture file's bytes; a read that fails is said with the system's cause, not taken for
// the file's end.
QByteArray readWhole(const QString &path)
{
    TReadResult read = ReadFileBytes(path, QFileInfo(path).size());
    if (!read.ok())
        throw EInvalidGraphic("Cannot read file ", path, ": " + read.error().message);
    return std::move(read).value();
}

QImage readWithQt(const QString &path, const char *format)
{
    QByteArray bytes = readWhole(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    strictReader(reader, path);
    QImage image = reader.read();
    if (image.isNull())
        refuse(path, reader);
    return image;
}

// How many bytes the pixels of a bitmap file reach up to, by its headers: the data offset
// plus whole rows (uncompressed), or plus the longest run-length stream that still ends on
// its own (two bytes per row for the line ends, one full absolute run). 0 for a file too
// short to tell, or one that ends before its pixels.
qint64 bitmapExtent(const QByteArray &file)
{
    if (file.size() < 30)
        return 0;
    const char *b = file.constData();
    const qint64 offset = qFromLittleEndian<quint32>(b + 10);
    const quint32 header = qFromLittleEndian<quint32>(b + 14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    qint64 colours = 0;
    if (header == 12) {
        width = qFromLittleEndian<quint16>(b + 18);
        height = qFromLittleEndian<quint16>(b + 20);
        bits = qFromLittleEndian<quint16>(b + 24);
    } else if (file.size() >= 50) {
        width = qFromLittleEndian<qint32>(b + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(b + 22)));
        bits = qFromLittleEndian<quint16>(b + 28);
        compression = qFromLittleEndian<quint32>(b + 30);
        colours = qFromLittleEndian<quint32>(b + 46);
    }
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels || bits <= 0 || bits > 32
        || header > quint32(file.size()))
        return 0;
    // The pixels begin at the data offset, or after the colour table or the masks where the
    // offset points into them, as the reader takes them.
    const qint64 masks = header == 40 && compression == 3 ? 12 : header == 40 && compression == 6 ? 16 : 0;
    const qint64 entries = bits <= 8 ? (colours ? colours : qint64(1) << bits) : 0;
    const qint64 table = 14 + qint64(header) + masks + entries * (header == 12 ? 3 : 4);
    const qint64 start = std::max(offset, table);
    // A file that ends before its pixels begin holds no picture; the reader refuses it.
    if (file.size() <= start)
        return 0;
    if (compression == 1 || compression == 2)
        return std::max(start, qint64(file.size())) + 2 * height + 2 + 256;
    return start + (width * bits + 31) / 32 * 4 * height;
}

// Qt's bitmap reader writes only the pixels the file gives: rows a run-length stream skips
// (line ends, deltas, an early end) and rows past the end of a file cut short are left as the
// allocation found them. A fresh bitmap holds all bits zero there (colour 0 of the palette,
// black without one), and so does this: the file is read with zeros after its end, into an
// image cleared beforehand, which the reader fills in place when its size and format match.
QImage readBitmap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic("Cannot open file ", path);
    {
        QImageReader header(&file, "bmp");
        strictReader(header, path);
    }
    QByteArray bytes = readWhole(path);
    const qint64 extent = bitmapExtent(bytes);
    if (extent > bytes.size())
        bytes.append(QByteArray(extent - bytes.size(), '\0'));

    // The padded bytes, read as a bitmap only: a reader that may detect the kind asks every
    // picture plugin of the toolkit first, loading each (and the libraries they need).
    const auto withReader = [&bytes](auto use) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        reader.setAutoDetectImageFormat(false);
        return use(reader);
    };
    const auto readInto = [&](QImage &image) {
        withReader([&](QImageReader &reader) {
            if (!reader.read(&image))
                refuse(path, reader);
        });
    };
    QImage image = withReader([](QImageReader &reader) {
        const QSize size = reader.size();
        return size.isValid() ? QImage(size.width(), qAbs(size.height()), reader.imageFormat()) : QImage();
    });
    if (!image.isNull())
        image.fill(0);
    const uchar *cleared = image.constBits();
    readInto(image);
    if (image.constBits() != cleared) {
        // The reader chose another format than it announced: read again into a cleared image
        // of the format it chose.
        QImage again(image.size(), image.format());
        if (again.isNull())
            throw EInvalidGraphic("Out of memory for picture");
        again.fill(0);
        const uchar *bits = again.constBits();
        readInto(again);
        if (again.constBits() != bits)
            throw EInvalidGraphic("Cannot load picture ", path);
        image = again;
    }
    return image;
}

} // namespace

QImage LoadPictureFile(const QString &contentPath, bool *isBitmap, TPictureSource *ahead)
{
    if (ahead) {
        if (std::optional<TDecodedPicture> decoded = ahead->Take(contentPath)) {
            if (isBitmap)
                *isBitmap = decoded->isBitmap;
            return std::move(decoded->image);
        }
    }
    return DecodePictureFile(contentPath, isBitmap);
}

QImage DecodePictureFile(const QString &contentPath, bool *isBitmap)
{
    const QString path = TContentPath(contentPath).Local();
    const QByteArray ext = QFileInfo(path).suffix().toLower().toUtf8();
    if (isBitmap)
        *isBitmap = ext == "bmp";
    if (ext == "jpg" || ext == "jpeg")
        return DecodeJpegFile(path);
    if (ext == "wmf" || ext == "emf") {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw EInvalidGraphic("Cannot open file ", path);
        const QByteArray data = readWhole(path);
        return ext == "wmf" ? RenderWmf(data) : RenderEmf(data);
    }
    if (ext == "bmp" || ext == "ico") {
        if (!QFileInfo(path).isFile())
            throw EInvalidGraphic("Cannot open file ", path);
        return ext == "bmp" ? readBitmap(path) : readWithQt(path, "ico");
    }
    throw EInvalidGraphic("Unknown picture file extension (.", QFileInfo(path).suffix(), ")");
}

void TPicture::LoadFromFile(const QString &path)
{
    bool bitmap = false;
    QImage image = LoadPictureFile(path, &bitmap);
    SetImage(image, bitmap);
}

namespace {

// A bitmap with the colour of its bottom-left pixel left out, keyed at its own resolution
// before any scaling, so that no key colour is blended into the edges when it is scaled.
QPixmap keyedPixmap(const QImage &image, const QPixmap &pixmap)
{
    const QRgb key = image.pixel(0, image.height() - 1);
    QPixmap keyed = pixmap;
    keyed.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    return keyed;
}

} // namespace

void TPicture::SetImages(const QImage &image, const QImage &image2x, bool isBitmap)
{
    m_image = image;
    m_isBitmap = isBitmap;
    m_pixmap = QPixmap::fromImage(image);
    m_keyed = QPixmap();
    if (isBitmap && !image.isNull())
        m_keyed = keyedPixmap(image, m_pixmap);
    m_pixmap2x = QPixmap();
    m_keyed2x = QPixmap();
    if (image.isNull() || image2x.isNull() || !PartnerSizeProblem(image.size(), image2x.size()).isEmpty())
        return;
    m_pixmap2x = QPixmap::fromImage(image2x);
    m_pixmap2x.setDevicePixelRatio(2);
    if (isBitmap) {
        m_keyed2x = keyedPixmap(image2x, m_pixmap2x);
        m_keyed2x.setDevicePixelRatio(2);
    }
}

void TPicture::LoadWithPartner(const QString &path, TPictureSource *ahead)
{
    const TPicturePair pair = LoadPicturePair(path, HighDpiScreen(), ahead);
    SetImages(pair.image, pair.image2x, pair.isBitmap);
}

QString PartnerPath(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > slash ? dot : path.size();
    return path.left(at) + QStringLiteral("@2x") + path.mid(at);
}

QString PartnerSizeProblem(const QSize &picture, const QSize &partner)
{
    if (partner == picture * 2)
        return {};
    return QStringLiteral("%1 × %2 pixels, not %3 × %4")
        .arg(partner.width())
        .arg(partner.height())
        .arg(picture.width() * 2)
        .arg(picture.height() * 2);
}

QString ExistingPartner(const QString &contentPath)
{
    // Beside the file the picture's path names (its letter case resolved once), under exactly
    // that name with "@2x": no folder is searched again for each picture.
    const QString partner = PartnerPath(TContentPath(contentPath).Local());
    return QFileInfo(partner).isFile() ? partner : QString();
}

bool HighDpiScreen()
{
    if (!qGuiApp)
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](const QScreen *s) { return s->devicePixelRatio() >= 1.5; });
}

TPicturePair LoadPicturePair(const QString &path, bool withPartner, TPictureSource *ahead)
{
    TPicturePair pair;
    pair.image = LoadPictureFile(path, &pair.isBitmap, ahead);
    const QString partner = withPartner ? ExistingPartner(path) : QString();
    if (partner.isEmpty())
        return pair;
    try {
        QImage image2x = LoadPictureFile(partner);
        pair.partnerProblem = PartnerSizeProblem(pair.image.size(), image2x.size());
        if (pair.partnerProblem.isEmpty())
            pair.image2x = std::move(image2x);
    } catch (const EInvalidGraphic &error) {
        pair.partnerProblem = QString::fromUtf8(error.what());
    }
    return pair;
}
