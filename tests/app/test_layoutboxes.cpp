/*
 * Tests the player's layout preview. It checks that RegionEdge draws only a region's edge pixels,
 * and that ShowLayoutBoxes adds an overlay with one mark per named control and skin button, on top
 * of the form. It also checks that the mask outline appears only for corner -1, and how
 * ParseWindowPlace accepts or rejects "x,y" text.
 */
#include "ContentBytes.h"
#include "DiscFixture.h"
#include "FormParts.h"
#include "TestMain.h"
#include "TestServices.h"

#include "app/Commands.h"
#include "app/LayoutBoxes.h"
#include "core/PlayerSettings.h"
#include "app/Unit1.h"
#include "app/WindowPlace.h"
#include "app/WindowSkin.h"
#include "controls/BatonG.h"
#include "desktop/Application.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegion>

#include <optional>

// What preview asks of the player: the boxes outlined over the window (which still takes the
// pointer beneath them), the mask's outline as its edge pixels, and the window's kept place.
class TestLayoutBoxes : public QObject
{
    Q_OBJECT

private:
    TestServices m_services;

private slots:
    void initTestCase()
    {
        // Fades are ignored here; none of these tests checks alpha values.
        m_services.alpha = [](QWidget *, uint8_t) {};
    }

    // Edge counts follow from the shapes. In the clipped row the 8x8 region keeps only its 3x3
    // part inside the picture, and all of that but the centre (1,1) is edge, giving 8.
    void regionEdge_data()
    {
        QTest::addColumn<QRegion>("region");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPoint>("inner"); // a pixel of the region that is no edge
        // A 10x6 box: 10 pixels on each of the top and bottom rows plus 4 on each side between
        // them, giving 28.
        QTest::newRow("a box") << QRegion(2, 2, 10, 6) << QSize(20, 20) << 2 * 10 + 2 * 4 << QPoint(5, 4);
        // Rows made of separate rectangles are one shape: no edge between them.
        QRegion rows;
        rows += QRect(0, 0, 10, 3);
        rows += QRect(0, 3, 10, 3);
        // Two stacked 10x3 rectangles form the same 10x6 box, so the count is again 28 and (5,3),
        // on the seam, is not edge.
        QTest::newRow("two rectangles, one box") << rows << QSize(20, 20) << 2 * 10 + 2 * 4 << QPoint(5, 3);
        // The picture's own border is the outline's edge.
        QTest::newRow("the whole picture") << QRegion(0, 0, 5, 5) << QSize(5, 5) << 16 << QPoint(2, 2);
        QRegion ell;
        ell += QRect(0, 0, 4, 2);
        ell += QRect(0, 2, 2, 2);
        // The L covers 12 pixels, 4x2 on top and 2x2 below; only (1,1) has every neighbour inside,
        // so 11 are edge.
        QTest::newRow("an L") << ell << QSize(10, 10) << 11 << QPoint(1, 1);
        // Clipped to the picture, whose border is again the edge.
        QTest::newRow("past the picture") << QRegion(-5, -5, 8, 8) << QSize(10, 10) << 8 << QPoint(1, 1);
    }
    void regionEdge()
    {
        QFETCH(QRegion, region);
        QFETCH(QSize, size);
        QFETCH(int, edge);
        QFETCH(QPoint, inner);
        const QColor colour(255, 48, 128);
        const QImage image = RegionEdge(region, size, colour);
        QCOMPARE(image.size(), size);
        int count = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Transparent pixels are not edge; every opaque one must lie inside the region and
                // carry exactly the given colour.
                if (qAlpha(p) == 0)
                    continue;
                QVERIFY2(region.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2 lies outside").arg(x).arg(y)));
                QCOMPARE(QColor::fromRgba(p), colour);
                ++count;
            }
        }
        QCOMPARE(count, edge);
        // The chosen interior pixel must stay transparent, so a filled shape fails.
        QCOMPARE(qAlpha(image.pixel(inner)), 0);
    }

    void marksOverWindow()
    {
        DiscFixture disc;
        Application().ClearTerminate();
        TForm1 form(disc.Root());
        form.show();
        TPlayerSettings settings;
        // With the settings as constructed no overlay is made.
        ShowLayoutBoxes(&form, form.Skin(), settings);
        QVERIFY2(!form.findChild<TLayoutBoxes *>(), "drawn without being asked");

        settings.Boxes = true;
        ShowLayoutBoxes(&form, form.Skin(), settings);
        auto *boxes = form.findChild<TLayoutBoxes *>();
        QVERIFY(boxes);
        // The overlay spans the whole form.
        QCOMPARE(boxes->geometry(), form.rect());
        const TEBatonArray &recs = form.Skin().ButtonRecs();
        QVERIFY(!recs.empty());
        const std::vector<TLayoutBoxes::TBoxMark> &marks = boxes->Marks();
        // Three fixed marks come first, for the name, menu and description controls, then one per
        // skin button record in order.
        QCOMPARE(marks.size(), 3 + recs.size());
        QCOMPARE(marks[0].rect, gNazwa(form)->geometry());
        QCOMPARE(marks[1].rect, gMenu(form)->geometry());
        QCOMPARE(marks[2].rect, gOpis(form)->geometry());
        for (size_t n = 0; n < recs.size(); ++n) {
            const TLayoutBoxes::TBoxMark &m = marks[3 + n];
            QCOMPARE(m.rect, QRect(recs[n].Left, recs[n].Top, recs[n].Width, recs[n].Height));
            // Each button mark is labelled with its index and its command name, e.g. "0 " followed
            // by the name.
            QCOMPARE(m.label, QStringLiteral("%1 %2").arg(n).arg(CommandName(recs[n].Action)));
            // Over the button, and yet the pointer reaches the button.
            QWidget *under = form.childAt(m.rect.center());
            // childAt must find the button under the mark, not the overlay.
            QVERIFY2(qobject_cast<TBatonG *>(under), qPrintable(QStringLiteral("%1 is not the button's").arg(under ? under->objectName() : QStringLiteral("nothing"))));
        }
        // Above every control: the last of the window's children.
        QWidget *top = nullptr;
        // Children are stacked in order, so the last non-window child widget is the topmost.
        for (QObject *child : form.children()) {
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                top = w;
        }
        QCOMPARE(top, boxes);
    }

    // The mask's outline is drawn where the window takes its outline from the mask (corner
    // -1), along the edge of the outline the window wears; a rounded window has none.
    void maskOutline_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("from the mask") << -1 << true;
        QTest::newRow("rounded") << 40 << false;
        QTest::newRow("square") << 0 << false;
    }
    void maskOutline()
    {
        QFETCH(int, corner);
        QFETCH(bool, drawn);
        DiscFixture disc;
        // Rewrites the skin file's first line as the numbers corner, 300, 400, so the form reads
        // that corner value.
        disc.ReplaceLine(QStringLiteral("Dane/Skin.vnls"), 0, ContentBytes::Numbers({corner, 300, 400}));
        Application().ClearTerminate();
        TForm1 form(disc.Root());
        QCOMPARE(form.Skin().Tlo().Corner, corner);
        TPlayerSettings settings;
        settings.Boxes = true;
        ShowLayoutBoxes(&form, form.Skin(), settings);
        auto *boxes = form.findChild<TLayoutBoxes *>();
        QVERIFY(boxes);
        // An outline image exists only when the corner value is -1.
        QCOMPARE(!boxes->OutlineEdge().isNull(), drawn);
        if (!drawn)
            return;
        const QRegion outline = form.mask();
        QVERIFY(!outline.isEmpty());
        // If the mask covered the whole form, the outline would just be the frame and prove
        // nothing.
        QVERIFY2(outline != QRegion(form.rect()), "the fixture's mask cuts nothing away");
        int edge = 0;
        for (int y = 0; y < form.height(); ++y) {
            for (int x = 0; x < form.width(); ++x) {
                if (qAlpha(boxes->OutlineEdge().pixel(x, y)) == 0)
                    continue;
                QVERIFY(outline.contains(QPoint(x, y)));
                ++edge;
            }
        }
        // A line round the shape, not the shape filled.
        QVERIFY(edge > 0);
        // Under a quarter of the bounding box's area: a line round the shape, not the shape
        // filled.
        QVERIFY(edge < outline.boundingRect().width() * outline.boundingRect().height() / 4);
    }

    void windowPlace_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QPoint>("place");
        // A trailing newline, negative numbers and surrounding spaces are accepted; an empty text,
        // a missing number, a third number, letters and a fraction are not.
        QTest::newRow("as written") << QByteArray("120,90\n") << true << QPoint(120, 90);
        QTest::newRow("left of the screen") << QByteArray("-30,-4") << true << QPoint(-30, -4);
        QTest::newRow("spaced") << QByteArray(" 7 , 8 ") << true << QPoint(7, 8);
        QTest::newRow("empty") << QByteArray() << false << QPoint();
        QTest::newRow("one number") << QByteArray("120") << false << QPoint();
        QTest::newRow("cut short") << QByteArray("120,") << false << QPoint();
        QTest::newRow("three numbers") << QByteArray("1,2,3") << false << QPoint();
        QTest::newRow("not numbers") << QByteArray("x,y") << false << QPoint();
        QTest::newRow("a fraction") << QByteArray("1.5,2") << false << QPoint();
    }
    void windowPlace()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QPoint, place);
        // An empty optional means the text was rejected; the point is compared only when one is
        // returned.
        const std::optional<QPoint> got = ParseWindowPlace(text);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, place);
    }
};

VORNELLE_TEST_MAIN(TestLayoutBoxes)
#include "test_layoutboxes.moc"
