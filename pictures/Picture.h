#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

class TPictureSource;

// A picture loaded from a file. It is decoded and converted for the screen once, when it is
// loaded; showing it later only hands out the prepared pixmaps.
class TPicture final
{
public:
    // Loads by extension (bmp, ico, jpg, jpeg, wmf, emf; any letter case). Throws
    // EInvalidGraphic for an unknown extension or a damaged file and then keeps what it held.
    void LoadFromFile(const QString &path);
    void Assign(const TPicture &source) { *this = source; }
    void Clear() { *this = TPicture(); }
    // Takes a decoded image as if it had been loaded from a file of that kind.
    void SetImage(const QImage &image, bool isBitmap) { SetImages(image, QImage(), isBitmap); }
    // The same with a partner of twice the size for screens of a device pixel ratio of 1.5
    // or more; a null partner, or one not exactly twice the size, is left out.
    void SetImages(const QImage &image, const QImage &image2x, bool isBitmap);
    // Loads a skin picture, and its "@2x" partner beside it when there is a usable one and
    // a screen of pixel ratio 1.5 or more (HighDpiScreen) would draw it. The picture comes
    // from `ahead` when that holds it.
    void LoadWithPartner(const QString &path, TPictureSource *ahead = nullptr);

    bool Empty() const { return m_pixmap.isNull(); }
    int Width() const { return m_pixmap.width(); }
    int Height() const { return m_pixmap.height(); }

    const QImage &Image() const { return m_image; }
    const QPixmap &Pixmap() const { return m_pixmap; }
    // A bitmap with the colour of its bottom-left pixel left out; other kinds as they are.
    const QPixmap &TransparentPixmap() const { return m_isBitmap ? m_keyed : m_pixmap; }
    bool HasPartner() const { return !m_pixmap2x.isNull(); }
    // The pixmap to draw on a device of that pixel ratio: the partner (device pixel ratio 2,
    // the same size in logical pixels) from 1.5 on where there is one, else the picture.
    const QPixmap &Pixmap(qreal deviceRatio) const { return usePartner(deviceRatio) ? m_pixmap2x : m_pixmap; }
    const QPixmap &TransparentPixmap(qreal deviceRatio) const
    {
        return usePartner(deviceRatio) ? (m_isBitmap ? m_keyed2x : m_pixmap2x) : TransparentPixmap();
    }

private:
    bool usePartner(qreal deviceRatio) const { return deviceRatio >= 1.5 && HasPartner(); }

    QImage m_image;
    QPixmap m_pixmap;
    QPixmap m_keyed;
    QPixmap m_pixmap2x;
    QPixmap m_keyed2x;
    bool m_isBitmap = false;
};

// A skin picture's high-resolution partner: "X@2x.ext" beside "X.ext".
QString PartnerPath(const QString &path);
// The local path of the partner of the picture a content path names, when that file exists
// (named exactly so beside the picture's file); empty otherwise.
QString ExistingPartner(const QString &contentPath);

// A skin picture and its partner, decoded (on any thread). The picture's failures throw as
// LoadPictureFile's do; a partner that is missing, damaged or not exactly twice the
// picture's size is left out (null), and why is kept in partnerProblem.
struct TPicturePair
{
    QImage image;
    QImage image2x;
    bool isBitmap = false;
    QString partnerProblem;
};
TPicturePair LoadPicturePair(const QString &path, bool withPartner = true, TPictureSource *ahead = nullptr);
// Whether a screen of the desktop has a device pixel ratio of 1.5 or more, so that partners
// are drawn; at 1 they are not decoded at all (they would double the start-up's work).
bool HighDpiScreen();
// Why a partner of that size does not suit a picture of that size; empty when it does.
QString PartnerSizeProblem(const QSize &picture, const QSize &partner);

// A picture file decoded, as LoadPictureFile gives it.
struct TDecodedPicture
{
    QImage image;
    bool isBitmap = false;
};

// Pictures decoded before the step that loads them (the start-up's TPicturesAhead).
class TPictureSource
{
public:
    virtual ~TPictureSource() = default;
    // The decoded picture of a path, taken once (raising what its decoding raised); nothing
    // when the source does not hold that path.
    virtual std::optional<TDecodedPicture> Take(const QString &contentPath) = 0;
};

// Decodes a picture file by its extension; throws EInvalidGraphic. A picture that `ahead`
// holds is taken from there instead, with the error its decoding met. The path is a local
// one, or a skin picture's as the skin file writes it (the skin's records are content text),
// which is taken to its file here, as TContentPath::Local takes it.
QImage LoadPictureFile(const QString &path, bool *isBitmap = nullptr, TPictureSource *ahead = nullptr);
// The decoding itself, on the calling thread; any thread may call it for the kinds decoded
// from bytes alone (BMP, JPEG).
QImage DecodePictureFile(const QString &path, bool *isBitmap = nullptr);
