#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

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
    void SetImage(const QImage &image, bool isBitmap);

    bool Empty() const { return m_pixmap.isNull(); }
    int Width() const { return m_pixmap.width(); }
    int Height() const { return m_pixmap.height(); }
    bool IsBitmap() const { return m_isBitmap; }

    const QImage &Image() const { return m_image; }
    const QPixmap &Pixmap() const { return m_pixmap; }
    // A bitmap with the colour of its bottom-left pixel left out; other kinds as they are.
    const QPixmap &TransparentPixmap() const { return m_isBitmap ? m_keyed : m_pixmap; }

private:
    QImage m_image;
    QPixmap m_pixmap;
    QPixmap m_keyed;
    bool m_isBitmap = false;
};

// Decodes a picture file by its extension; throws EInvalidGraphic. A picture decoded ahead
// (TPicturesAhead) is taken instead, with the error its decoding met.
QImage LoadPictureFile(const QString &path, bool *isBitmap = nullptr);
// The decoding itself, on the calling thread; any thread may call it for the kinds decoded
// from bytes alone (BMP, JPEG).
QImage DecodePictureFile(const QString &path, bool *isBitmap = nullptr);
