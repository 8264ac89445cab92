/*
 * Tests how ShowScreenshotIn shows a picture file in one TForm2 kept for the whole case: the
 * window is sized to the picture plus a 2-pixel border, centred on the desktop, faded in with step
 * 30 and closed by a click on the picture. Pictures are written to a temporary folder by save,
 * whose content format is chosen apart from the file name, so a test can give a file an extension
 * that does not match its content. show drives the modal showing through WhenModal, recording
 * geometry at full opacity before clicking. The alpha hook records blend values set on that form
 * only.
 */
#include "FileBytes.h"
#include "ModalDriver.h"
#include "FadeValues.h"
#include "TestMain.h"
#include "TestServices.h"

#include "core/SysUtils.h"
#include "controls/Image.h"
#include "forms/Unit2.h"
#include "core/Paths.h"
#include "pictures/Picture.h"
#include "desktop/U_Blend.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// A dark cyan picture with its top-left quarter yellow; (w + 1) / 2 keeps the yellow part one
// pixel wide even for a 1 x 1 picture.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter p(&image);
    p.fillRect(0, 0, (w + 1) / 2, (h + 1) / 2, Qt::yellow);
    return image;
}

// Little-endian writers for the two metafile kinds.
// A placeable metafile of w x h pixels at 96 per inch: a filled rectangle over its frame.
QByteArray wmf(int w, int h)
{
    // Extents in units of 1440 per inch from w pixels at 96 per inch, for example 96 pixels give
    // 1440.
    const int right = w * 1440 / 96;
    const int bottom = h * 1440 / 96;
    Wmf file;
    file.record(0x020B, Wmf::words({0, 0}));                     // window origin
    file.record(0x020C, Wmf::words({bottom, right}));            // window extent
    file.record(0x041B, Wmf::words({bottom, right, 0, 0}));      // rectangle
    return file.file(w, h, 0);
}

// An enhanced metafile whose frame is w x h pixels at 96 per inch.
QByteArray emf(int w, int h)
{
    // Records are built first, since the header must hold the total length.
    Bytes body;
    body.u32(43); // rectangle
    body.u32(24);
    for (int v : {2, 2, w - 3, h - 3})
        body.u32(v);
    body.u32(14); // end
    body.u32(20);
    body.u32(0);
    body.u32(16);
    body.u32(20);
    Bytes head;
    head.u32(1);
    head.u32(88);
    // The header's bounds are in pixels and inclusive, 0 to w - 1.
    for (int v : {0, 0, w - 1, h - 1})
        head.u32(v);
    // The frame in units of 2540 per inch, for example 96 pixels give 2540.
    for (int v : {0, 0, w * 2540 / 96, h * 2540 / 96})
        head.u32(v);
    head.u32(0x464D4520);
    head.u32(0x10000);
    // Total size in bytes: the 88-byte header plus the body, 88 + 24 + 20 = 132.
    head.u32(88 + body.data.size());
    head.u32(3);
    head.u16(1);
    head.u16(0);
    head.u32(0);
    head.u32(0);
    head.u32(0);
    for (int v : {1024, 768, 320, 240})
        head.u32(v);
    return head.data + body.data;
}

} // namespace

class TestScreenshot : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    QTemporaryDir m_dir;
    QList<int> m_alpha;
    // One form made in initTestCase and reused by every test, so each showing must size it afresh.
    std::unique_ptr<TForm2> m_form;

    // Returns the written path, or an empty string when the file cannot be written; format picks
    // the content, the name only the extension.
    QString save(const QString &name, int w, int h, const char *format)
    {
        const QString path = m_dir.filePath(name);
        const QByteArray kind(format);
        if (kind == "GIF") {
            // Qt reads GIF but cannot write it: a 1 x 1 picture.
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return QString();
            f.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
            return path;
        }
        if (kind == "WMF" || kind == "EMF") {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return QString();
            f.write(kind == "WMF" ? wmf(w, h) : emf(w, h));
            return path;
        }
        // Other formats go through QImage's writers under the given format name.
        if (!picture(w, h).save(path, format))
            return QString();
        return path;
    }

    // Shows the screenshot; once it has faded in, records what is shown and clicks the picture.
    struct Shown
    {
        // Whether the active modal window was the shared form.
        bool modal = false;
        QSize size;
        QPoint pos;
        QRect img;
    };
    Shown show(const QString &path)
    {
        Shown shown;
        WhenModal([](QWidget *w) { return AlphaBlendValue(w) == 255; },
                  [&](QWidget *w) {
                      shown.modal = w == m_form.get();
                      shown.size = w->size();
                      shown.pos = w->pos();
                      // Picture control geometry, read before the click that closes the window.
                      shown.img = m_form->Img->geometry();
                      QTest::mouseClick(m_form->Img, Qt::LeftButton);
                  });
        // The step above runs inside the modal loop started here, so shown is filled by the time
        // this returns.
        ShowScreenshotIn(m_form.get(), TContentPath(path));
        return shown;
    }

private slots:
    void initTestCase()
    {
        m_services.alpha = [this](QWidget *form, uint8_t value) {
            if (form == m_form.get())
                m_alpha << value;
        };
        m_form = std::make_unique<TForm2>();
        // The form starts at blend value 0 before its first showing.
        QCOMPARE(AlphaBlendValue(m_form.get()), uint8_t(0));
    }
    void init() { m_alpha.clear(); }

    // One window for all rows: each screenshot re-sizes it before it is shown.
    void sizedToPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("bmp 640x480") << "a.bmp" << QByteArray("BMP") << QSize(640, 480);
        QTest::newRow("ico") << "b.ico" << QByteArray("ICO") << QSize(32, 32);
        QTest::newRow("jpg") << "c.jpg" << QByteArray("JPEG") << QSize(100, 50);
        QTest::newRow("JPG in capitals") << "D.JPG" << QByteArray("JPEG") << QSize(17, 9);
        QTest::newRow("jpeg 1x1") << "e.jpeg" << QByteArray("JPEG") << QSize(1, 1);
        QTest::newRow("bmp larger than the desktop") << "f.bmp" << QByteArray("BMP") << QSize(2100, 1700);
        QTest::newRow("bmp wider only") << "g.BMP" << QByteArray("BMP") << QSize(2000, 10);
        QTest::newRow("wmf") << "h.wmf" << QByteArray("WMF") << QSize(96, 48);
        QTest::newRow("WMF in capitals") << "i.WMF" << QByteArray("WMF") << QSize(200, 150);
        QTest::newRow("emf") << "j.emf" << QByteArray("EMF") << QSize(96, 48);
        QTest::newRow("emf 300x120") << "k.Emf" << QByteArray("EMF") << QSize(300, 120);
    }
    void sizedToPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QSize, picture);
        const QString path = save(name, picture.width(), picture.height(), format.constData());
        QVERIFY(!path.isEmpty());

        const Shown shown = show(path);

        QVERIFY(shown.modal);
        // Picture plus 2 pixels on each side, for example 640 x 480 gives 644 x 484.
        const QSize expected = picture + QSize(4, 4);
        QCOMPARE(shown.size, expected);
        QCOMPARE(shown.img, QRect(QPoint(2, 2), picture));
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        // Centred on the virtual desktop, clamped at its top-left: a window larger than the
        // desktop on an axis sits at the desktop's edge on that axis.
        const QPoint centre(std::max(0, (desktop.width() - expected.width()) / 2),
                            std::max(0, (desktop.height() - expected.height()) / 2));
        QCOMPARE(shown.pos, desktop.topLeft() + centre);
        QVERIFY(!m_form->isVisible());
        // Faded in with step 30 on showing, out with step 30 on the click.
        QCOMPARE(m_alpha, FadeValues(30, true) + FadeValues(30, false));
    }

    // The metafiles' rectangle outline is drawn, not just a blank page of the right size.
    void metafilesDraw_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("wmf") << QByteArray("WMF");
        QTest::newRow("emf") << QByteArray("EMF");
    }
    void metafilesDraw()
    {
        QFETCH(QByteArray, format);
        // The file name gets the format's lower-case extension, so the loader picks the metafile
        // reader.
        const QString path = save("draw." + QString::fromLatin1(format).toLower(), 120, 80, format.constData());
        const QImage image = LoadPictureFile(path);
        QCOMPARE(image.size(), QSize(120, 80));
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
        QCOMPARE(qGray(image.pixel(60, 40)), 255);
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << m_dir.filePath("nie ma.bmp");
        QTest::newRow("a folder") << m_dir.path();
        QTest::newRow("empty path") << QString();
    }
    // With tries 0 WhenModal looks once, 10 ms later; the 30 ms wait lets that check run, so any
    // window that appeared would be caught, and no fade may start.
    void nothingToShow()
    {
        QFETCH(QString, path);
        bool appeared = false;
        WhenModal([](QWidget *) { return true; }, [&](QWidget *w) { appeared = true; w->close(); }, 0);
        ShowScreenshotIn(m_form.get(), TContentPath(path));
        QTest::qWait(30);
        QVERIFY(!appeared);
        QVERIFY(m_alpha.isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("png") << "p.png" << QByteArray("PNG") << QByteArray("Unknown picture file extension (.png)");
        QTest::newRow("gif") << "p.gif" << QByteArray("BMP") << QByteArray("Unknown picture file extension (.gif)");
        QTest::newRow("no extension") << "plik" << QByteArray("BMP") << QByteArray("Unknown picture file extension (.)");
        // The extension chooses the reader, whatever the content is.
        QTest::newRow("gif named bmp") << "gif.bmp" << QByteArray("GIF") << QByteArray();
        QTest::newRow("png named bmp") << "png.bmp" << QByteArray("PNG") << QByteArray();
        QTest::newRow("jpeg named ico") << "jpeg.ico" << QByteArray("JPEG") << QByteArray();
        QTest::newRow("damaged jpg") << "zly.jpg" << QByteArray() << QByteArray();
        QTest::newRow("damaged bmp") << "zly.bmp" << QByteArray() << QByteArray();
        QTest::newRow("damaged wmf") << "zly.wmf" << QByteArray() << QByteArray();
        QTest::newRow("damaged emf") << "zly.emf" << QByteArray() << QByteArray();
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, message);
        // A good 30 x 20 picture is shown first, so the test can see a refused file leave it in
        // place.
        const QString before = save("before.bmp", 30, 20, "BMP");
        show(before);
        QCOMPARE(m_form->Img->Picture().Width(), 30);
        m_alpha.clear();

        QString path;
        // An empty format means a damaged file: plain text under a picture extension.
        if (format.isEmpty()) {
            path = m_dir.filePath(name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture at all");
        } else {
            path = save(name, 8, 8, format.constData());
        }
        bool appeared = false;
        WhenModal([](QWidget *) { return true; }, [&](QWidget *w) { appeared = true; w->close(); }, 0);
        // ShowScreenshotIn must throw EInvalidGraphic; the message is checked only for rows that
        // give one, the unknown-extension cases.
        try {
            ShowScreenshotIn(m_form.get(), TContentPath(path));
            QFAIL("no error raised");
        } catch (const EInvalidGraphic &e) {
            if (!message.isEmpty())
                QCOMPARE(e.Message(), message);
        }
        QTest::qWait(30);
        QVERIFY(!appeared);
        QVERIFY(m_alpha.isEmpty());
        // The previous picture stays loaded, the window keeps its size.
        QCOMPARE(m_form->Img->Picture().Width(), 30);
        // 34 x 24 is the earlier 30 x 20 picture plus its border.
        QCOMPARE(m_form->size(), QSize(34, 24));
    }

    // A click at (1, 1) lands on the border, outside the picture at (2, 2), and Escape follows;
    // neither may close the window. The click on the picture's last pixel (39, 29) then closes it,
    // fading out with step 30.
    void frameTakesNoClick()
    {
        const QString path = save("frame.bmp", 40, 30, "BMP");
        bool stillOpen = false;
        WhenModal([](QWidget *w) { return AlphaBlendValue(w) == 255; },
                  [&](QWidget *w) {
                      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(1, 1));
                      QTest::keyClick(w, Qt::Key_Escape);
                      stillOpen = w->isVisible();
                      QTest::mouseClick(m_form->Img, Qt::LeftButton, {}, QPoint(39, 29));
                  });
        ShowScreenshotIn(m_form.get(), TContentPath(path));
        QVERIFY(stillOpen);
        QCOMPARE(m_alpha, FadeValues(30, true) + FadeValues(30, false));
    }
};

VORNELLE_TEST_MAIN(TestScreenshot)
#include "test_screenshot.moc"
