#include "TestMain.h"

#include "controls/BatonG.h"

#include <QPainter>

namespace {

const QRgb kGround = qRgb(0, 160, 0);
const QRgb kKey = qRgb(255, 0, 255);

// A green surface under a picture control at (10, 10), drawn at a device pixel ratio.
struct Scene
{
    QWidget ground;
    TBatonG *image;
    Scene()
    {
        ground.resize(60, 60);
        ground.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(kGround));
        ground.setPalette(palette);
        image = new TBatonG(&ground);
        image->setGeometry(10, 10, 20, 20);
    }
    QImage render(qreal ratio)
    {
        QImage out(QSize(60, 60) * ratio, QImage::Format_RGB32);
        out.setDevicePixelRatio(ratio);
        out.fill(Qt::black);
        ground.render(&out);
        return out;
    }
};

// A disc of a colour on the key colour: hard edges, as a transparent button is drawn.
QImage disc(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    p.setClipRegion(QRegion(0, 0, size, size, QRegion::Ellipse));
    p.fillRect(image.rect(), QColor(colour));
    return image;
}

// A vertical edge: white left half, black right half.
QImage edge(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::white);
    return image;
}

TPicture picture(const QImage &image, const QImage &partner = QImage(), bool bitmap = true)
{
    TPicture p;
    p.SetImages(image, partner, bitmap);
    return p;
}

} // namespace

class TestImage : public QObject
{
    Q_OBJECT

private slots:
    // At 2× the partner reaches the screen pixel for pixel: each of its pixels, not a doubled
    // pixel of the 1× picture, and not a smoothed one.
    void partnerIsDrawnPixelForPixel()
    {
        Scene scene;
        QImage large(40, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                large.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(20, 30, 200));
        scene.image->SetPicture(picture(edge(20, 20), large));
        const QImage out = scene.render(2.0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(out.pixel(20 + x, 20 + y), large.pixel(x, y));
        QCOMPARE(out.pixel(19, 19), kGround);
        QCOMPARE(out.pixel(60, 60), kGround);
    }

    // At 1× a partner changes nothing: the drawing is the same as without it.
    void partnerUnusedAtOneToOne()
    {
        Scene with;
        Scene without;
        const QImage small = disc(20, qRgb(200, 40, 40));
        with.image->SetTransparent(true);
        without.image->SetTransparent(true);
        with.image->SetPicture(picture(small, disc(40, qRgb(10, 10, 250))));
        without.image->SetPicture(picture(small));
        const QImage a = with.render(1.0);
        QCOMPARE(a, without.render(1.0));
        QCOMPARE(a.pixel(20, 20), qRgb(200, 40, 40));
        QCOMPARE(a.pixel(10, 29), kGround); // the key colour left out
    }

    // Without a partner, a picture is scaled smoothly: an edge between white and black gets
    // pixels in between at 1.5× (nearest-neighbour scaling gives uneven doubled columns and
    // no grey at all).
    void scaledSmoothly_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("1.75") << 1.75;
    }
    void scaledSmoothly()
    {
        QFETCH(qreal, ratio);
        Scene scene;
        scene.image->SetPicture(picture(edge(20, 20), QImage(), false));
        const QImage out = scene.render(ratio);
        const int y = int(20 * ratio);
        int greys = 0;
        for (int x = int(10 * ratio); x < int(30 * ratio); ++x) {
            const int v = qGray(out.pixel(x, y));
            greys += v > 30 && v < 225;
        }
        QVERIFY2(greys >= 1, "no smoothed pixel at the edge");
        // The picture still covers its place and no more.
        QCOMPARE(out.pixel(int(10 * ratio) + 1, y), qRgb(255, 255, 255));
        QCOMPARE(out.pixel(int(30 * ratio) - 2, y), qRgb(0, 0, 0));
        QCOMPARE(out.pixel(int(30 * ratio) + 1, y), kGround);
    }

    // A transparent picture is keyed before it is scaled: around the disc the pixels blend
    // the disc's colour with the ground, never with the key colour.
    void noKeyColourFringe_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void noKeyColourFringe()
    {
        QFETCH(qreal, ratio);
        Scene scene;
        scene.image->SetTransparent(true);
        scene.image->SetPicture(picture(disc(20, qRgb(0, 0, 200))));
        const QImage out = scene.render(ratio);
        int blended = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb c = out.pixel(x, y);
                // Ground is (0,160,0), disc (0,0,200): every mix of the two has no red.
                QVERIFY2(qRed(c) <= 8, qPrintable(QStringLiteral("key colour at %1,%2: %3").arg(x).arg(y).arg(c, 0, 16)));
                blended += qGreen(c) > 10 && qGreen(c) < 150;
            }
        }
        QVERIFY2(blended > 0, "the edge is not smoothed");
    }

    // The picture stays on its control's place (its hit area) at any factor: at 1.5× a
    // control at (10, 10) of 20 × 20 covers device pixels 15 to 44.
    void alignedWithHitArea_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("partner");
        QTest::newRow("1.5") << 1.5 << false;
        QTest::newRow("1.5 with partner") << 1.5 << true;
        QTest::newRow("2") << 2.0 << false;
        QTest::newRow("2 with partner") << 2.0 << true;
    }
    void alignedWithHitArea()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, partner);
        Scene scene;
        QImage small(20, 20, QImage::Format_RGB32);
        small.fill(qRgb(200, 0, 0));
        QImage large(40, 40, QImage::Format_RGB32);
        large.fill(qRgb(200, 0, 0));
        scene.image->SetPicture(picture(small, partner ? large : QImage()));
        const QImage out = scene.render(ratio);
        const int first = int(10 * ratio), last = int(30 * ratio) - 1;
        for (int i = first; i <= last; ++i) {
            QCOMPARE(out.pixel(i, first), qRgb(200, 0, 0));
            QCOMPARE(out.pixel(first, i), qRgb(200, 0, 0));
            QCOMPARE(out.pixel(i, last), qRgb(200, 0, 0));
            QCOMPARE(out.pixel(last, i), qRgb(200, 0, 0));
        }
        QCOMPARE(out.pixel(first - 1, first), kGround);
        QCOMPARE(out.pixel(last + 1, last), kGround);
        QCOMPARE(out.pixel(first, first - 1), kGround);
        QCOMPARE(out.pixel(last, last + 1), kGround);
        // The hit area is the same place in logical pixels.
        QCOMPARE(scene.ground.childAt(10, 10), scene.image);
        QCOMPARE(scene.ground.childAt(9, 10), nullptr);
        QCOMPARE(scene.ground.childAt(29, 29), scene.image);
        QCOMPARE(scene.ground.childAt(30, 29), nullptr);
    }
};

VORNELLE_TEST_MAIN(TestImage)
#include "test_image.moc"
