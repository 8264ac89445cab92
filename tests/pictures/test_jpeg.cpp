/*
 * Tests the JPEG decoder through colour spaces, agreement with Qt's own JPEG reader, refusal of
 * damaged or oversized data, decoding from files, and the scan counter that prices a file's work
 * before decoding. Fixtures are made in memory, either by libjpeg through EncodeJpeg with a
 * per-pixel callback or by QImageWriter. JpegClaiming and JpegWithScans then rewrite them to claim
 * another size or hold another number of scans. Each test slot is run once per row of its _data
 * slot, and the rows carry the bytes and the expected outcome.
 */
#include "JpegBytes.h"
#include "LowerTestMain.h"

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// Colours of the four quadrants of the test pictures, top-left, top-right, bottom-left,
// bottom-right. Kept clear of one another so that a swapped channel shows.
const QRgb kQuadrants[4] = {qRgb(220, 30, 40), qRgb(20, 200, 60), qRgb(30, 50, 210),
                            qRgb(240, 230, 20)};

// Gives the index into kQuadrants: the right half adds 1 and the bottom half adds 2. At 37 x 27,
// the point (28, 20) gives 1 + 2 = 3, bottom-right, and the middle column x = 18 already counts as
// right.
int quadrantOf(int x, int y, int width, int height)
{
    return (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
}

// Used both to write grey samples and to work out the expected grey, so both sides use the same
// formula.
int grayOf(QRgb c) { return qGray(c); }

// Writes a picture of four coloured quadrants with libjpeg itself. CMYK samples are written
// inverted (255 = no ink), as the Adobe marker announces.
QByteArray encodeQuadrants(int width, int height, const JpegEncoding &options)
{
    // The callback fills one pixel at p: one sample for grayscale, four for CMYK, three for any
    // other input space.
    return EncodeJpeg(width, height, options, [&](int x, int y, unsigned char *p) {
        const QRgb c = kQuadrants[quadrantOf(x, y, width, height)];
        if (options.input == JCS_GRAYSCALE) {
            p[0] = uchar(grayOf(c));
        } else if (options.input != JCS_CMYK) {
            p[0] = uchar(qRed(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qBlue(c));
        } else {
            // Ink from RGB with all the black in K, so that every channel is exercised.
            const int k = 255 - std::max({qRed(c), qGreen(c), qBlue(c)});
            // For (220, 30, 40), k = 35, so inkC = 0, inkM = 190 and inkY = 180; with scale 220
            // these become 0, 220 and 208.
            const int inkC = 255 - qRed(c) - k, inkM = 255 - qGreen(c) - k,
                      inkY = 255 - qBlue(c) - k;
            const int scale = 255 - k;
            // scale is zero only for pure black, where the inks stay zero instead of dividing by
            // zero.
            const int cc = scale ? inkC * 255 / scale : 0, mm = scale ? inkM * 255 / scale : 0,
                      yy = scale ? inkY * 255 / scale : 0;
            // Without the Adobe marker the samples are stored uninverted, which is what the row
            // without the marker feeds the decoder.
            const bool inverted = options.adobeMarker;
            p[0] = uchar(inverted ? 255 - cc : cc);
            p[1] = uchar(inverted ? 255 - mm : mm);
            p[2] = uchar(inverted ? 255 - yy : yy);
            p[3] = uchar(inverted ? 255 - k : k);
        }
    });
}

// A picture with detail everywhere (gradients, text, circles) for whole-picture comparisons.
QImage detailedPicture(int width, int height)
{
    // The gradient makes every pixel differ; the blue channel (x * y) & 0xFF wraps quickly, which
    // gives fine detail that lossy coding has to keep.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x * y) & 0xFF);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    for (int i = 0; i < 8; ++i)
        painter.drawEllipse(QPoint(width / 2, height / 2), 10 + i * 12, 8 + i * 9);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QStringLiteral("Vornelle 3"));
    return image;
}

// Quality 90 is fixed so that every row is written alike; a write failure aborts the whole run
// because no fixture could be made.
QByteArray writeWithQt(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write a JPEG fixture: %s", qPrintable(writer.errorString()));
    return bytes;
}

QString describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Compares each colour channel separately and ignores alpha.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestJpeg : public QObject
{
    Q_OBJECT

private slots:
    void decodesColourSpaces_data();
    void decodesColourSpaces();
    void matchesQtDecoder_data();
    void matchesQtDecoder();
    void refusesDamagedData_data();
    void refusesDamagedData();
    void decodesFiles();
    void missingFileIsNamed_data();
    void missingFileIsNamed();
    void countsScansFromMarkers_data();
    void countsScansFromMarkers();
    void countsScansOfOddFiles();
    void scanBudget_data();
    void scanBudget();
};

void TestJpeg::decodesColourSpaces_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("gray");

    // Odd sizes, so that partial MCUs and subsampled edges are decoded too.
    const int w = 37, h = 27;
    // An empty options object gives the baseline case; the other rows vary the input and stored
    // colour spaces and the progressive and marker settings.
    QTest::newRow("baseline YCbCr") << encodeQuadrants(w, h, {}) << false;
    QTest::newRow("progressive YCbCr") << encodeQuadrants(w, h, {JCS_RGB, JCS_UNKNOWN, true}) << false;
    QTest::newRow("stored as RGB") << encodeQuadrants(w, h, {JCS_RGB, JCS_RGB}) << false;
    QTest::newRow("grayscale") << encodeQuadrants(w, h, {JCS_GRAYSCALE}) << true;
    QTest::newRow("progressive grayscale")
        << encodeQuadrants(w, h, {JCS_GRAYSCALE, JCS_UNKNOWN, true}) << true;
    QTest::newRow("Adobe CMYK") << encodeQuadrants(w, h, {JCS_CMYK, JCS_CMYK}) << false;
    QTest::newRow("Adobe YCCK") << encodeQuadrants(w, h, {JCS_CMYK, JCS_YCCK}) << false;
    QTest::newRow("progressive Adobe YCCK")
        << encodeQuadrants(w, h, {JCS_CMYK, JCS_YCCK, true}) << false;
    QTest::newRow("CMYK without Adobe marker")
        << encodeQuadrants(w, h, {JCS_CMYK, JCS_CMYK, false, false}) << false;
}

void TestJpeg::decodesColourSpaces()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, gray);

    // Every row, whatever its stored colour space, must come out as RGB32 at the size it was
    // encoded with.
    const QImage image = DecodeJpeg(file);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(37, 27));

    // Centres of the quadrants, away from the edges where colours bleed into each other.
    const QPoint centres[4] = {{9, 6}, {28, 6}, {9, 20}, {28, 20}};
    // Grey rows expect the grey of the quadrant colour in all three channels; a tolerance of 8
    // allows for lossy coding and colour conversion.
    for (int q = 0; q < 4; ++q) {
        const QRgb want = gray ? qRgb(grayOf(kQuadrants[q]), grayOf(kQuadrants[q]),
                                      grayOf(kQuadrants[q]))
                               : kQuadrants[q];
        const QRgb got = image.pixel(centres[q]);
        QVERIFY2(near(got, want, 8), qPrintable(QStringLiteral("quadrant %1: got %2, want %3")
                                                    .arg(q).arg(describe(got), describe(want))));
    }
    // The padding byte of every pixel is opaque, as the format requires.
    for (int y = 0; y < image.height(); ++y) {
        // Reads the raw scanline words so that the stored padding byte itself is checked.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(line[x]), 255);
    }
}

void TestJpeg::matchesQtDecoder_data()
{
    QTest::addColumn<QByteArray>("file");
    // An odd size, 203 x 117, so that neither side is helped by whole blocks; the grayscale row
    // gives Qt a one-component image to write.
    const QImage picture = detailedPicture(203, 117);
    QTest::newRow("baseline") << writeWithQt(picture, false);
    QTest::newRow("progressive") << writeWithQt(picture, true);
    QTest::newRow("grayscale") << writeWithQt(picture.convertToFormat(QImage::Format_Grayscale8), false);
}

// Both go through the same library with its default (accurate) settings, so every pixel
// agrees up to rounding.
void TestJpeg::matchesQtDecoder()
{
    QFETCH(QByteArray, file);
    const QImage ours = DecodeJpeg(file);
    QImage theirs = QImage::fromData(file, "jpeg");
    QVERIFY(!theirs.isNull());
    // Converted so that Qt's grayscale result compares channel by channel with the decoder's RGB32
    // output.
    theirs = theirs.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(ours.size(), theirs.size());
    // Keeps the largest single channel difference over the whole picture, so the message shows how
    // far apart the worst pixel is.
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
}

void TestJpeg::refusesDamagedData_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("messagePart");

    const QByteArray valid = encodeQuadrants(64, 48, {});
    const QByteArray progressive = encodeQuadrants(64, 48, {JCS_RGB, JCS_UNKNOWN, true});
    // Offset of the first start-of-scan marker (FF DA); every cut below except the first ones is
    // measured from it.
    const qsizetype sos = FindJpegMarker(valid, 0xDA);
    QVERIFY(sos > 0);
    // The big-endian length after the marker counts its own two bytes, so sos + 2 + sosLength is
    // where the entropy-coded data begins.
    const int sosLength = (uchar(valid[sos + 2]) << 8) | uchar(valid[sos + 3]);

    QTest::newRow("empty") << QByteArray() << QByteArray("JPEG error");
    QTest::newRow("garbage") << QByteArray("this is not a picture at all, just text\n").repeated(20)
                             << QByteArray("Not a JPEG file");
    QTest::newRow("signature only") << valid.left(2) << QByteArray("JPEG error");
    // Cut just before the baseline frame header, so the tables are there but no frame is.
    QTest::newRow("tables without a frame") << valid.left(FindJpegMarker(valid, 0xC0))
                                            << QByteArray("JPEG error");
    QTest::newRow("header only") << valid.left(sos + 2 + sosLength) << QByteArray("Premature end");
    // Cut halfway into the scan data, so the header is complete but the pixels run out.
    QTest::newRow("truncated in the data") << valid.left(sos + (valid.size() - sos) / 2)
                                           << QByteArray("Premature end");
    QTest::newRow("progressive truncated") << progressive.left(progressive.size() * 2 / 3)
                                           << QByteArray("Premature end");
    QTest::newRow("garbage after the signature") << valid.left(2) + QByteArray(500, '\x5A')
                                                 << QByteArray("JPEG error");
    // JpegClaiming rewrites the size in the header and leaves the data as it is; the size check
    // must refuse before any data is read.
    QTest::newRow("claims 60000 x 60000") << JpegClaiming(valid, 60000, 60000)
                                          << QByteArray("too large");
    QTest::newRow("claims one row over the limit") << JpegClaiming(valid, 8192, 8193)
                                                   << QByteArray("too large");
    // A zero width is left to the library's own error rather than the size limit.
    QTest::newRow("claims zero width") << JpegClaiming(valid, 0, 48) << QByteArray("JPEG error");
}

void TestJpeg::refusesDamagedData()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, messagePart);
    try {
        const QImage image = DecodeJpeg(file);
        QFAIL(qPrintable(QStringLiteral("decoded a %1 x %2 picture").arg(image.width()).arg(image.height())));
    } catch (const EInvalidGraphic &e) {
        // Only a part of the message is checked, and the whole message is printed when it does not
        // match.
        QVERIFY2(e.Message().contains(messagePart), e.Message().constData());
    }
}

void TestJpeg::decodesFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage picture = detailedPicture(120, 90);
    // The names differ in case and spelling of the suffix, so decoding must not depend on it.
    const struct { const char *name; QByteArray bytes; } files[] = {
        {"baseline.jpg", writeWithQt(picture, false)},
        {"progressive.JPG", writeWithQt(picture, true)},
        {"ycck.jpeg", encodeQuadrants(120, 90, {JCS_CMYK, JCS_YCCK})},
    };
    for (const auto &f : files) {
        QFile file(dir.filePath(QString::fromLatin1(f.name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
        file.close();
        const QImage fromFile = DecodeJpegFile(file.fileName());
        // The file path and the in-memory path must give the same picture.
        QCOMPARE(fromFile, DecodeJpeg(f.bytes));
        QCOMPARE(fromFile.size(), QSize(120, 90));
    }

    // The file name reaches the message of a damaged file, so that the user knows which one.
    QFile damaged(dir.filePath(QStringLiteral("damaged.jpg")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Half of a valid file, so the decoder runs out of data partway through.
    damaged.write(files[0].bytes.left(files[0].bytes.size() / 2));
    damaged.close();
    try {
        DecodeJpegFile(damaged.fileName());
        QFAIL("a truncated file was decoded");
    } catch (const EInvalidGraphic &e) {
        QVERIFY2(e.Message().contains("damaged.jpg"), e.Message().constData());
        QVERIFY2(e.Message().contains("Premature end"), e.Message().constData());
    }
}

void TestJpeg::missingFileIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("no-such-picture.jpg");
    QTest::newRow("folder") << QStringLiteral("folder.jpg");
    QTest::newRow("empty file") << QStringLiteral("empty.jpg");
}

void TestJpeg::missingFileIsNamed()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder and the empty file are made for every row, so each row finds the same directory.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    QFile empty(dir.filePath(QStringLiteral("empty.jpg")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    const QString path = dir.filePath(name);
    try {
        DecodeJpegFile(path);
        QFAIL("no error");
    } catch (const EInvalidGraphic &e) {
        // Message holds bytes, so the path is compared in the platform's 8-bit file-name encoding.
        QVERIFY2(e.Message().contains(QFile::encodeName(path)), e.Message().constData());
    }
}

void TestJpeg::countsScansFromMarkers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("scans");
    QTest::addColumn<qint64>("passes"); // half passes over the picture's pixels
    // Counted over a claimed 1024 x 1024 picture, so that every scan covers more than the
    // fixed setup cost. The usual progressive scripts: DC scans cover every component, the
    // others one each; colour planes stored at half size count a quarter.
    const QByteArray halfColour = encodeQuadrants(64, 48, {JCS_RGB, JCS_UNKNOWN, true});
    const QByteArray rgb = encodeQuadrants(64, 48, {JCS_RGB, JCS_RGB, true});
    const QByteArray grey = encodeQuadrants(64, 48, {JCS_GRAYSCALE, JCS_UNKNOWN, true});
    // Baseline makes one scan: luma is a full pass (2 half passes) and each of the two
    // quarter-size chroma planes is half of a half pass, 3 in all.
    QTest::newRow("baseline, half-size colour")
        << JpegClaiming(encodeQuadrants(64, 48, {}), 1024, 1024) << 1 << qint64(3);
    // Ten scans: the two DC scans cost 3 each, four luma-only scans 2 each, and four chroma scans
    // half a half pass each, so 6 + 8 + 2 = 16.
    QTest::newRow("progressive, half-size colour") << JpegClaiming(halfColour, 1024, 1024) << 10 << qint64(16);
    QTest::newRow("progressive, written by Qt")
        << JpegClaiming(writeWithQt(detailedPicture(64, 48), true), 1024, 1024) << 10 << qint64(16);
    // With every plane at full size, each DC scan costs 6 and the twelve other scans 2 each, 36 in
    // all.
    QTest::newRow("progressive RGB") << JpegClaiming(rgb, 1024, 1024) << 14 << qint64(36);
    QTest::newRow("progressive grey") << JpegClaiming(grey, 1024, 1024) << 6 << qint64(12);
    QTest::newRow("progressive grey, 30 scans")
        << JpegClaiming(JpegWithScans(grey, 30), 1024, 1024) << 30 << qint64(60);
}

void TestJpeg::countsScansFromMarkers()
{
    QFETCH(QByteArray, file);
    QFETCH(int, scans);
    QFETCH(qint64, passes);
    // The counter reads only the markers; it does not decode the data.
    const JpegScanCost cost = CountJpegScans(reinterpret_cast<const uchar *>(file.constData()), file.size());
    QCOMPARE(cost.scans, scans);
    // In half passes, as quarter-size planes make them.
    QCOMPARE(cost.samples, passes * 1024 * 1024 / 2);
}

void TestJpeg::countsScansOfOddFiles()
{
    const QByteArray grey = encodeQuadrants(64, 48, {JCS_GRAYSCALE, JCS_UNKNOWN, true});
    auto count = [](const QByteArray &bytes) {
        return CountJpegScans(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    };
    // 64 x 48 is below the setup cost of a scan.
    QCOMPARE(count(grey).samples, 6 * kJpegScanSetupSamples);
    // Bytes without a JPEG signature, or no bytes, count no scans.
    QCOMPARE(count(QByteArray("GIF89a")).scans, 0);
    QCOMPARE(count(QByteArray()).scans, 0);
    // Cut inside its data: the scans that begin in the bytes.
    const qsizetype thirdScan = [&grey] {
        qsizetype at = 0;
        for (int i = 0; i < 3; ++i)
            at = grey.indexOf(QByteArray("\xFF\xDA", 2), at + 1);
        return at;
    }();
    // 20 bytes past the third marker, the third scan has begun, so three are counted.
    QCOMPARE(count(grey.left(thirdScan + 20)).scans, 3);
    // Stuffed zeros and restart markers belong to a scan's data; fill bytes before a marker
    // are skipped.
    QByteArray filled = grey;
    // Five 0xFF fill bytes before the first scan marker must not add a scan, so the count stays at
    // 6.
    filled.insert(grey.indexOf(QByteArray("\xFF\xDA", 2)), QByteArray(5, '\xFF'));
    QCOMPARE(count(filled).scans, 6);
}

// The work the scans ask for, counted before decoding, is what refuses a file: the usual
// script over the largest picture passes, hundreds of scans over it do not, and a small
// picture may have many more scans.
void TestJpeg::scanBudget_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("withinBudget");
    QTest::addColumn<bool>("decodable"); // its data holds the size its header claims
    const QByteArray halfColour = writeWithQt(detailedPicture(64, 48), true);
    const QByteArray rgb = encodeQuadrants(64, 48, {JCS_RGB, JCS_RGB, true});
    const QByteArray grey = encodeQuadrants(64, 48, {JCS_GRAYSCALE, JCS_UNKNOWN, true});
    // Claimed sizes do not match the data, so these rows are only priced, never decoded.
    QTest::newRow("8192 x 8192, usual script, half-size colour")
        << JpegClaiming(halfColour, 8192, 8192) << true << false;
    QTest::newRow("8192 x 8192, usual script, RGB") << JpegClaiming(rgb, 8192, 8192) << true << false;
    // 32 grey scans of 8192 x 8192 and 128 scans of 4096 x 4096 are both 2^31 samples; 33 and 129
    // scans go over, so the limit lies in that gap.
    QTest::newRow("8192 x 8192 grey, 32 scans") << JpegClaiming(JpegWithScans(grey, 32), 8192, 8192) << true << false;
    QTest::newRow("8192 x 8192 grey, 33 scans") << JpegClaiming(JpegWithScans(grey, 33), 8192, 8192) << false << false;
    QTest::newRow("8192 x 8192 grey, 490 scans") << JpegClaiming(JpegWithScans(grey, 490), 8192, 8192) << false << false;
    QTest::newRow("4096 x 4096 grey, 128 scans") << JpegClaiming(JpegWithScans(grey, 128), 4096, 4096) << true << false;
    QTest::newRow("4096 x 4096 grey, 129 scans") << JpegClaiming(JpegWithScans(grey, 129), 4096, 4096) << false << false;
    // Small pictures are priced by the setup figure per scan, so 5000 scans fit and 40000 do not.
    QTest::newRow("64 x 48 grey, 5000 scans") << JpegWithScans(grey, 5000) << true << true;
    QTest::newRow("64 x 48 grey, 40000 scans") << JpegWithScans(grey, 40000) << false << true;
}

void TestJpeg::scanBudget()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, withinBudget);
    QFETCH(bool, decodable);
    const JpegScanCost cost = CountJpegScans(reinterpret_cast<const uchar *>(file.constData()), file.size());
    // The count alone must decide whether a file is refused, matching the row's expectation.
    QCOMPARE(cost.samples <= kMaxJpegScanSamples, withinBudget);
    if (withinBudget) {
        // Only the rows whose data matches their header are decoded, to show that a file within
        // the budget still decodes.
        if (decodable)
            QCOMPARE(DecodeJpeg(file).size(), QSize(64, 48));
        return;
    }
    // Refused with the budget's own text, which is given before the decoder reads a byte.
    try {
        DecodeJpeg(file);
        QFAIL("decoded");
    } catch (const EInvalidGraphic &e) {
        // The refusal must carry the budget's message and not a decoding error.
        QVERIFY2(e.Message().contains("more work than allowed"), e.Message().constData());
    }
}

VORNELLE_GUI_TEST_MAIN(TestJpeg)
#include "test_jpeg.moc"
