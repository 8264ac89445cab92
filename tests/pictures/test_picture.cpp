#include "FileBytes.h"
#include "LowerTestMain.h"
#include "ScratchFiles.h"

#include "core/SysUtils.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileDraw.h"
#include "pictures/Picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// Colour 0 of the palettes is no black, so that "palette entry 0" and "black" differ.
const QList<QRgb> kPalette = {qRgb(0x20, 0x40, 0x60), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// Pixels, top row first: a digit is that palette entry, a letter a colour.
QRgb colourOf(char c, const QList<QRgb> &palette)
{
    switch (c) {
    case 'k': return qRgb(0, 0, 0);
    case 'w': return qRgb(255, 255, 255);
    case 'r': return qRgb(255, 0, 0);
    case 'g': return qRgb(0, 255, 0);
    case 'b': return qRgb(0, 0, 255);
    default: return palette.value(c - '0');
    }
}

// Leaves freed heap blocks of many sizes full of a pattern, so that memory a decoder takes
// and does not write shows that pattern instead of the zeros of fresh pages.
void dirtyHeap()
{
    std::vector<std::vector<unsigned char>> blocks;
    for (size_t size = 16; size <= (size_t(1) << 20); size = size * 5 / 4 + 8)
        blocks.emplace_back(size, 0xA5);
}

// A metafile that writes text, given as bytes of the font's character set, in black 20-pixel
// Arial at (10, 10) of a 240 x 40 picture.
QByteArray wmfText(const QByteArray &text, int charset)
{
    Wmf wmf;
    wmf.record(0x020B, Wmf::words({0, 0}));              // window origin
    wmf.record(0x020C, Wmf::words({40 * 15, 240 * 15})); // window extent
    Bytes font;
    font.u16(-20 * 15).u16(0).u16(0).u16(0).u16(400).u8(0).u8(0).u8(0).u8(charset);
    font.u8(0).u8(0).u8(0).u8(0).raw(QByteArray("Arial", 6));
    wmf.record(0x02FB, font.data);                    // create font
    wmf.record(0x012D, Wmf::words({0}));              // select it
    wmf.record(0x0209, Wmf::words({0, 0}));           // black text
    wmf.record(0x0102, Wmf::words({1}));              // transparent background
    Bytes out;
    out.u16(int(text.size())).raw(text);
    if (text.size() % 2)
        out.u8(0);
    out.u16(10 * 15).u16(10 * 15);                    // y, x
    wmf.record(0x0521, out.data);                     // text out
    return wmf.file(240, 40, 1);
}

// The text of every text element of a drawing, one after the other.
QString svgText(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    QString text;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            ++depth;
        else if (xml.isEndElement() && xml.name() == QLatin1String("text"))
            --depth;
        else if (xml.isCharacters() && depth > 0)
            text += xml.text();
    }
    if (xml.hasError())
        return QStringLiteral("XML error: ") + xml.errorString();
    return text;
}

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

QByteArray encoded(const char *format)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A 6 x 4 icon of one 32-bit picture (Qt's icon writer leaves bytes of its file unset).
QByteArray icon()
{
    Bytes file;
    file.u16(0).u16(1).u16(1);                                // icon directory, one entry
    file.u8(6).u8(4).u8(0).u8(0).u16(1).u16(32).u32(40 + 96 + 16).u32(22);
    file.u32(40).u32(6).u32(8).u16(1).u16(32).u32(0).u32(96).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < 24; ++i)
        file.u8(0x80).u8(0x80).u8(0).u8(0xFF);                // dark cyan, opaque
    for (int row = 0; row < 4; ++row)
        file.u32(0);                                          // mask: all shown
    return file.data;
}

// A 1 x 1 GIF, which Qt can read but not write.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

    ScratchFiles m_files;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.FilePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(bytes);
        return path;
    }

private slots:
    // Pixels a file does not give (skipped by a run-length stream, or past the end of a file
    // cut short) are those of a fresh bitmap: palette entry 0, or black; the same on every load.
    void bitmapsDrawnExactly_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        const QList<QRgb> &pal = kPalette;
        // Bottom row first in the file. RLE8: a run, line end, a delta right, a run, a delta
        // right and up, one pixel, end of picture: the top row is never written.
        QTest::newRow("rle8 line end and deltas")
            << Bitmap(8, 4, 8, 1, pal, QByteArray::fromHex("0301 0000 00020200 0202 00020201 0103 0001"))
            << QStringList {"00000000", "00000030", "00220000", "11100000"};
        QTest::newRow("rle4 line end and deltas")
            << Bitmap(8, 4, 4, 2, pal, QByteArray::fromHex("0311 0000 00020200 0222 00020201 0130 0001"))
            << QStringList {"00000000", "00000030", "00220000", "11100000"};
        QTest::newRow("rle8 without end, cut in a run")
            << Bitmap(8, 3, 8, 1, pal, QByteArray::fromHex("0402 03"))
            << QStringList {"00000000", "00000000", "22220000"};
        QTest::newRow("rle4 cut in an absolute run")
            << Bitmap(8, 2, 4, 2, pal, QByteArray::fromHex("0006 1231"))
            << QStringList {"00000000", "12310000"};
        QTest::newRow("rle8 delta cut short")
            << Bitmap(8, 2, 8, 1, pal, QByteArray::fromHex("0201 0002"))
            << QStringList {"00000000", "11000000"};
        // Rows of 4 bytes: the first whole, the second half, the third missing.
        QTest::newRow("8-bit cut short")
            << Bitmap(4, 3, 8, 0, pal, QByteArray::fromHex("01020301 0202"))
            << QStringList {"0000", "2200", "1231"};
        QTest::newRow("1-bit cut short")
            << Bitmap(8, 3, 1, 0, {pal[0], qRgb(255, 255, 255)}, QByteArray::fromHex("F0000000 0F"))
            << QStringList {"00000000", "0000wwww", "wwww0000"};
        // Rows of 3 pixels padded to 12 bytes: blue, green, red bytes per pixel.
        QTest::newRow("24-bit cut short")
            << Bitmap(3, 3, 24, 0, {}, QByteArray::fromHex("0000FF 00FF00 FF0000 000000 FFFFFF 00"))
            << QStringList {"kkk", "wkk", "rgb"};
    }
    void bitmapsDrawnExactly()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const QString path = write("exact.bmp", file);
        QImage first;
        QImage second;
        try {
            dirtyHeap();
            first = LoadPictureFile(path).convertToFormat(QImage::Format_ARGB32);
            dirtyHeap();
            second = LoadPictureFile(path).convertToFormat(QImage::Format_ARGB32);
        } catch (const EInvalidGraphic &e) {
            QFAIL(e.what());
        }
        QCOMPARE(first, second);
        QCOMPARE(first.size(), QSize(int(expected.first().size()), int(expected.size())));
        const QList<QRgb> palette = file.mid(28, 2) == QByteArray("\x01\x00", 2)
            ? QList<QRgb> {kPalette[0], qRgb(255, 255, 255)} : kPalette;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QRgb want = colourOf(expected[y][x].toLatin1(), palette);
                if (first.pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                         .arg(x).arg(y).arg(first.pixel(x, y), 8, 16).arg(want, 8, 16)));
            }
    }

    // A file that ends before its first pixel holds no picture: refused, not drawn blank.
    void withoutPixelsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("24-bit, headers only") << Bitmap(2, 2, 24, 0, {}, QByteArray());
        QTest::newRow("8-bit, palette only") << Bitmap(4, 2, 8, 0, kPalette, QByteArray());
        QTest::newRow("8-bit, cut in its palette") << Bitmap(4, 2, 8, 0, kPalette, "\1\2\3\0").left(54 + 6);
        QTest::newRow("rle8, palette only") << Bitmap(8, 2, 8, 1, kPalette, QByteArray());
    }
    void withoutPixelsRefused()
    {
        QFETCH(QByteArray, file);
        try {
            const QImage image = LoadPictureFile(write("empty.bmp", file));
            QFAIL(qPrintable(QStringLiteral("shown as %1 x %2").arg(image.width()).arg(image.height())));
        } catch (const EInvalidGraphic &e) {
            QVERIFY(e.Message().startsWith("Cannot load picture"));
        }
    }

    // The extension alone chooses the reader; content of another kind is that reader's error.
    void kindByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("GIF named .bmp") << "gif.bmp" << kGif;
        QTest::newRow("PNG named .bmp") << "png.bmp" << encoded("png");
        QTest::newRow("JPEG named .bmp") << "jpeg.bmp" << encoded("jpeg");
        QTest::newRow("GIF named .ico") << "gif.ico" << kGif;
        QTest::newRow("PNG named .ico") << "png.ico" << encoded("png");
        QTest::newRow("BMP named .ico") << "bmp.ico" << encoded("bmp");
        QTest::newRow("ICO named .bmp") << "ico.bmp" << icon();
        QTest::newRow("BMP named .jpg") << "bmp.jpg" << encoded("bmp");
        QTest::newRow("BMP named .wmf") << "bmp.wmf" << encoded("bmp");
        QTest::newRow("GIF named .emf") << "gif.emf" << kGif;
    }
    void kindByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        const QString path = write(name, bytes);
        try {
            const QImage image = LoadPictureFile(path);
            QFAIL(qPrintable(QStringLiteral("shown as %1 x %2").arg(image.width()).arg(image.height())));
        } catch (const EInvalidGraphic &e) {
            QVERIFY(!e.Message().isEmpty());
        }
    }
    // The same contents under their own extensions do load.
    void ownExtensionLoads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bmp") << "ok.bmp" << encoded("bmp");
        QTest::newRow("BMP in capitals") << "OK.BMP" << encoded("bmp");
        QTest::newRow("ico") << "ok.ico" << icon();
        QTest::newRow("jpg") << "ok.jpg" << encoded("jpeg");
    }
    void ownExtensionLoads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QCOMPARE(LoadPictureFile(write(name, bytes)).size(), QSize(6, 4));
    }

    // Text of a metafile comes out in Unicode, XML's special characters escaped.
    void wmfTextConverted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("text");
        const QString polish = QStringLiteral("Zażółć gęślą");
        QTest::newRow("Polish, Central European set") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9") << 238 << polish;
        QTest::newRow("Polish, ANSI set") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9") << 0 << polish;
        QTest::newRow("Polish, default set") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9") << 1 << polish;
        QTest::newRow("ampersand and less-than") << QByteArray("a & b < c > d") << 238 << QStringLiteral("a & b < c > d");
        QTest::newRow("markup-like text") << QByteArray("</text><x>&amp;") << 0 << QStringLiteral("</text><x>&amp;");
        // (The decoder measures text with Latin fonts only: a text of no Latin letter has no
        // size, and a picture of nothing but that text would have none either.)
        QTest::newRow("Cyrillic set") << QByteArray("1. \xCF\xF0\xE8\xE2\xE5\xF2") << 204 << QStringLiteral("1. Привет");
        QTest::newRow("Greek set") << QByteArray("2. \xC1\xE8\xE7\xED\xE1") << 161 << QStringLiteral("2. Αθηνα");
    }
    void wmfTextConverted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charset);
        QFETCH(QString, text);
        const TMetafileDrawing drawing = WmfToSvg(wmfText(bytes, charset), MetafileTextToXml);
        QCOMPARE(svgText(drawing.Svg), text);
    }

    // Decoded in the child process and drawn here: the picture shows the text, letters across
    // its width (the drawing is the text's own extent), and no solid block.
    void wmfTextShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Zażółć gęślą") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9");
        QTest::newRow("& and <") << QByteArray("R&D <b> & C");
    }
    void wmfTextShown()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write("text.wmf", wmfText(bytes, 238));
        QImage image;
        try {
            image = LoadPictureFile(path);
        } catch (const EInvalidGraphic &e) {
            QFAIL(e.what());
        }
        QCOMPARE(image.size(), QSize(240, 40));
        const int left = darkPixels(image, QRect(0, 0, 80, 40));
        const int middle = darkPixels(image, QRect(80, 0, 80, 40));
        const int right = darkPixels(image, QRect(160, 0, 80, 40));
        const QString counts = QStringLiteral("%1 %2 %3").arg(left).arg(middle).arg(right);
        QVERIFY2(left > 100 && middle > 100 && right > 20, qPrintable(counts));
        QVERIFY2(left + middle + right < 240 * 40 / 2, qPrintable(counts));
    }

    // A module that cannot be loaded fails each metafile with the loader's reason, and the
    // player goes on.
    void moduleNotLoaded_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("no such file") << "none/vornelle-metafile.so" << QByteArray("cannot open shared object file");
        QTest::newRow("not a library") << "text.so" << QByteArray("text.so: ");
        QTest::newRow("a library without the entry") << "libc.so.6" << QByteArray("undefined symbol: VornelleMetafileToSvg");
    }
    void moduleNotLoaded()
    {
        QFETCH(QString, module);
        QFETCH(QByteArray, reason);
        const QString text = write(QStringLiteral("text.so"), "no library\n");
        const QString path = module == QLatin1String("libc.so.6") ? module : QFileInfo(text).dir().filePath(module);
        for (const VornelleMetafileKind kind : {VornelleWmf, VornelleEmf}) {
            try {
                RenderMetafile(kind, wmfText("abc", 238), path);
                QFAIL("no error raised");
            } catch (const EInvalidGraphic &e) {
                QVERIFY2(e.Message().startsWith("Cannot draw metafiles: ") && e.Message().contains(reason), e.what());
            }
        }
    }

    // Whatever the child answers, a damaged metafile is the reader's error in this process.
    void damagedMetafilesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty wmf") << "e.wmf" << QByteArray();
        QTest::newRow("wmf header only") << "h.wmf" << wmfText("x", 0).left(22);
        QTest::newRow("wmf cut in a record") << "c.wmf" << wmfText("abc", 0).left(70);
        QTest::newRow("empty emf") << "e.emf" << QByteArray();
        QTest::newRow("emf of zeros") << "z.emf" << QByteArray(200, '\0');
    }
    void damagedMetafilesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = write(name, bytes);
        try {
            LoadPictureFile(path);
            QFAIL("no error raised");
        } catch (const EInvalidGraphic &e) {
            QVERIFY(e.Message().startsWith("Invalid metafile") || e.Message().startsWith("Picture too large"));
        }
    }
};

VORNELLE_GUI_TEST_MAIN(TestPicture)
#include "test_picture.moc"
