#include "LowerTestMain.h"
#include "ScratchFiles.h"

#include "core/SysUtils.h"
#include "pictures/Picture.h"

#include <QBuffer>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture whose left half is one colour and right half another, with a key-coloured
// bottom-left pixel when asked.
QImage halves(int w, int h, QRgb left, QRgb right, bool keyCorner = false)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? left : right);
    if (keyCorner)
        image.setPixel(0, h - 1, qRgb(255, 0, 255));
    return image;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestPicturePair : public QObject
{
    Q_OBJECT

private slots:
    void partnerPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("partner");
        QTest::newRow("content path") << "C:\\Dane\\Skin\\TLO.jpg" << "C:\\Dane\\Skin\\TLO@2x.jpg";
        QTest::newRow("slashes") << "/disc/Dane/Skin/0_A.bmp" << "/disc/Dane/Skin/0_A@2x.bmp";
        QTest::newRow("two dots") << "/d/x.y.bmp" << "/d/x.y@2x.bmp";
        QTest::newRow("dot in a folder only") << "/d/a.b/name" << "/d/a.b/name@2x";
        QTest::newRow("capitals") << "/d/TLO.JPG" << "/d/TLO@2x.JPG";
    }
    void partnerPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, partner);
        QCOMPARE(PartnerPath(path), partner);
    }

    // The partner is taken only when it decodes and is exactly twice the picture's size.
    void loadPair_data()
    {
        QTest::addColumn<QByteArray>("partner"); // empty: no partner file
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("problem");
        const QImage twice = halves(16, 12, qRgb(255, 255, 255), qRgb(0, 0, 0));
        QTest::newRow("none") << QByteArray() << false << QString();
        QTest::newRow("twice the size") << encoded(twice, "BMP") << true << QString();
        QTest::newRow("same size") << encoded(halves(8, 6, 0, 0), "BMP") << false << QStringLiteral("8 × 6 pixels, not 16 × 12");
        QTest::newRow("one pixel short") << encoded(halves(16, 11, 0, 0), "BMP") << false << QStringLiteral("16 × 11 pixels, not 16 × 12");
        QTest::newRow("three times") << encoded(halves(24, 18, 0, 0), "BMP") << false << QStringLiteral("24 × 18 pixels, not 16 × 12");
        QTest::newRow("damaged") << QByteArray("BM not a bitmap at all") << false << QStringLiteral("picture");
    }
    void loadPair()
    {
        QFETCH(QByteArray, partner);
        QFETCH(bool, used);
        QFETCH(QString, problem);
        ScratchFiles dir;
        const QString path = dir.FilePath(QStringLiteral("0_A.bmp"));
        writeFile(path, encoded(halves(8, 6, qRgb(255, 0, 0), qRgb(0, 0, 255)), "BMP"));
        if (!partner.isEmpty())
            writeFile(dir.FilePath(QStringLiteral("0_A@2x.bmp")), partner);
        const TPicturePair pair = LoadPicturePair(path);
        QCOMPARE(pair.image.size(), QSize(8, 6));
        QVERIFY(pair.isBitmap);
        QCOMPARE(!pair.image2x.isNull(), used);
        if (problem.isEmpty())
            QVERIFY2(pair.partnerProblem.isEmpty(), qPrintable(pair.partnerProblem));
        else
            QVERIFY2(pair.partnerProblem.contains(problem), qPrintable(pair.partnerProblem));

        // The picture object keeps the 1× picture as it is, with or without the partner.
        TPicture picture;
        picture.SetImages(pair.image, pair.image2x, pair.isBitmap);
        QCOMPARE(picture.Width(), 8);
        QCOMPARE(picture.Height(), 6);
        QCOMPARE(picture.HasPartner(), used);
        QCOMPARE(picture.Image().pixel(0, 0), qRgb(255, 0, 0));
        // Not asked for, the partner is not read at all: not even its problems are found.
        const TPicturePair plain = LoadPicturePair(path, false);
        QVERIFY(plain.image2x.isNull());
        QVERIFY(plain.partnerProblem.isEmpty());
        QCOMPARE(plain.image, pair.image);
    }

    // On this test's screen (pixel ratio 1) a skin picture is loaded without its partner.
    void noPartnerOnAScreenOfRatioOne()
    {
        QVERIFY(!HighDpiScreen());
        ScratchFiles dir;
        const QString path = dir.FilePath(QStringLiteral("t.bmp"));
        writeFile(path, encoded(halves(8, 6, 0, 0), "BMP"));
        writeFile(dir.FilePath(QStringLiteral("t@2x.bmp")), encoded(halves(16, 12, 0, 0), "BMP"));
        TPicture picture;
        picture.LoadWithPartner(path);
        QCOMPARE(picture.Width(), 8);
        QVERIFY(!picture.HasPartner());
    }

    void missingPictureThrowsEvenWithPartner()
    {
        ScratchFiles dir;
        writeFile(dir.FilePath(QStringLiteral("x@2x.bmp")), encoded(halves(16, 12, 0, 0), "BMP"));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicturePair(dir.FilePath(QStringLiteral("x.bmp"))));
    }

    // The pixmap handed out for a device: the partner from a ratio of 1.5 on, marked as of
    // ratio 2 so that it covers the picture's logical size; below that, the picture itself.
    void pixmapByRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("partner");
        QTest::newRow("1") << 1.0 << false;
        QTest::newRow("1.25") << 1.25 << false;
        QTest::newRow("1.5") << 1.5 << true;
        QTest::newRow("2") << 2.0 << true;
        QTest::newRow("3") << 3.0 << true;
    }
    void pixmapByRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, partner);
        TPicture picture;
        const QImage small = halves(8, 6, qRgb(10, 20, 30), qRgb(10, 20, 30), true);
        const QImage large = halves(16, 12, qRgb(200, 100, 50), qRgb(0, 255, 0), true);
        picture.SetImages(small, large, true);
        QVERIFY(picture.HasPartner());
        for (const QPixmap *pixmap : {&picture.Pixmap(ratio), &picture.TransparentPixmap(ratio)}) {
            QCOMPARE(pixmap->deviceIndependentSize().toSize(), QSize(8, 6));
            QCOMPARE(pixmap->width(), partner ? 16 : 8);
            QCOMPARE(pixmap->devicePixelRatio(), partner ? 2.0 : 1.0);
        }
        // The partner is keyed by its own bottom-left pixel: magenta is left out, the rest kept.
        const QImage keyed = picture.TransparentPixmap(ratio).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(keyed.pixel(0, keyed.height() - 1)), 0);
        QCOMPARE(qAlpha(keyed.pixel(1, keyed.height() - 1)), 255);
        QCOMPARE(keyed.pixel(1, 0), partner ? qRgb(200, 100, 50) : qRgb(10, 20, 30));
    }

    void partnerOfTheWrongSizeIsLeftOut()
    {
        TPicture picture;
        picture.SetImages(halves(8, 6, 0, 0), halves(16, 13, 0, 0), false);
        QVERIFY(!picture.HasPartner());
        QCOMPARE(picture.Pixmap(2.0).width(), 8);
        QCOMPARE(PartnerSizeProblem(QSize(8, 6), QSize(16, 13)), QStringLiteral("16 × 13 pixels, not 16 × 12"));
        QVERIFY(PartnerSizeProblem(QSize(8, 6), QSize(16, 12)).isEmpty());
    }

    // A plain load (screenshots) never looks for a partner, and a new load drops an old one.
    void plainLoadHasNoPartner()
    {
        ScratchFiles dir;
        const QString path = dir.FilePath(QStringLiteral("s.bmp"));
        writeFile(path, encoded(halves(8, 6, 0, 0), "BMP"));
        writeFile(dir.FilePath(QStringLiteral("s@2x.bmp")), encoded(halves(16, 12, 0, 0), "BMP"));
        TPicture picture;
        const TPicturePair pair = LoadPicturePair(path);
        picture.SetImages(pair.image, pair.image2x, pair.isBitmap);
        QVERIFY(picture.HasPartner());
        picture.LoadFromFile(path);
        QVERIFY(!picture.HasPartner());
    }
};

VORNELLE_GUI_TEST_MAIN(TestPicturePair)
#include "test_picturepair.moc"
