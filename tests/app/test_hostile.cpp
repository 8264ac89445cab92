// Discs made to hurt the player: enormous or deep menus, absurd sizes, broken and oversized
// pictures, empty music, paths that leave the disc. Each ends in the program's error box or
// in its quiet behaviour, never in a crash. Large files are made here, never stored.

#include "ContentBytes.h"
#include "FormParts.h"
#include "JpegBytes.h"
#include "RecordedWindows.h"
#include "StartHarness.h"
#include "TestMain.h"

#include "app/Unit1.h"
#include "controls/BatonG.h"
#include "desktop/Application.h"
#include "core/SysUtils.h"
#include "audio/MediaPlayer.h"
#include "desktop/Shell.h"
#include "desktop/WindowShape.h"
#include "skin/WindowOutline.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

using namespace ContentBytes;

const QByteArray kHead = MenuHead("Hostile");

// The sample skin's first four lines with line n (0 to 3) replaced.
QByteArray skinWith(const DiscFixture &disc, int n, const QByteArray &line)
{
    QList<QByteArray> lines = disc.Read("Dane/Skin.vnls").split('\n');
    lines[n] = line + "\r";
    return lines.join('\n');
}

QByteArray jpegOf(const QImage &image, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        qFatal("cannot write a JPEG of %dx%d", image.width(), image.height());
    return bytes;
}

// A valid small JPEG whose frame header claims another size.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return JpegClaiming(jpegOf(image), width, height);
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private:
    StartHarness m_harness;
    QList<StartHarness::Box> &m_boxes = m_harness.boxes;

    std::unique_ptr<TForm1> start(const DiscFixture &disc) { return m_harness.Start(disc); }

    // Shows the window and lets it paint once, the way the program shows it.
    static void showAndPaint(TForm1 &form)
    {
        form.show();
        QCoreApplication::processEvents();
        form.repaint();
        QCoreApplication::processEvents();
        form.hide();
    }

    QString onlyBox() const
    {
        if (m_boxes.size() != 1)
            return QStringLiteral("%1 boxes").arg(m_boxes.size());
        if (m_boxes[0].flags != unsigned(MB_ICONERROR))
            return QStringLiteral("flags %1").arg(m_boxes[0].flags);
        return m_boxes[0].text;
    }

private slots:
    void initTestCase()
    {
        m_harness.RecordBoxes();
    }

    // ---- Menu file ------------------------------------------------------------------------

    void manyItems()
    {
        DiscFixture disc;
        QByteArray menu = kHead;
        const QByteArray levels[] = {"0", "1", "1", "2"};
        for (int i = 0; i < 200000; ++i)
            menu += Item(levels[i % 4], "Item " + QByteArray::number(i));
        disc.Write("Dane/Menu.vnlm", menu + kMenuEnd);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs().size()), 200000);
        QCOMPARE(gMenu(*form)->model()->rowCount(), 50000);
        showAndPaint(*form);
        gMenu(*form)->setCurrentIndex(form->NodeIndex(199999));
        QCOMPARE(form->SelectedIndex(), 199999);
        QCOMPARE(form->OpisLines(), QStringList{"Opis"});
    }

    // The reader takes a 50 MB line in its stride. The title and the captions are laid out
    // whole by the widgets that show them (seconds per megabyte), so they are tried smaller.
    void hugeLine_data()
    {
        QTest::addColumn<int>("field"); // 0 the title, 2 a caption, 5 a description
        QTest::addColumn<int>("megabytes");
        QTest::newRow("title") << 0 << 2;
        QTest::newRow("caption") << 2 << 2;
        QTest::newRow("description") << 5 << 50;
    }
    void hugeLine()
    {
        QFETCH(int, field);
        QFETCH(int, megabytes);
        DiscFixture disc;
        const QByteArray huge(megabytes * 1024 * 1024, 'W');
        QByteArray menu = MenuHead(field == 0 ? huge : QByteArray("T"));
        menu += Item("0", field == 2 ? huge : QByteArray("C"), "BRAK", "BRAK",
                     field == 5 ? huge + "\x05" : QByteArray("D\x05"));
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs().size()), 1);
        QCOMPARE(form->MenuRecs()[0].Description.size(), (field == 5 ? huge.size() : 1) + 1);
        // A runaway title is shown cut short.
        const QString title = gNazwa(*form)->text();
        if (field == 0)
            QVERIFY(title.startsWith(QString(100, QLatin1Char('W'))) && title.size() <= huge.size());
        else
            QCOMPARE(title, QString("T"));
        showAndPaint(*form);
    }

    void levels_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("error");
        // Jumps down by thousands nest one level at a time; going back up to a depth the tree
        // does not have leaves the item without a node.
        QTest::newRow("jumps") << QList<int>{0, 3000, 6000, 9000, 3000} << 4 << "Invalid index.";
        QTest::newRow("jumps back to top") << QList<int>{0, 5000, 60000, 0, 40000} << 5 << "";
        QTest::newRow("wrapping") << QList<int>{0, 65535, 65536, 131072, -65536} << 5 << "";
        QTest::newRow("first deep") << QList<int>{4000} << 0 << "Invalid index.";
    }
    void levels()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, nodes);
        QFETCH(QString, error);
        DiscFixture disc;
        QByteArray menu = kHead;
        for (int level : levels)
            menu += Item(QByteArray::number(level));
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        if (error.isEmpty())
            QVERIFY(m_boxes.isEmpty());
        else
            QCOMPARE(onlyBox(), error);
        int count = 0;
        for (int i = 0;; ++i) {
            try {
                form->NodeIndex(i);
            } catch (const EListError &) {
                break;
            }
            ++count;
        }
        QCOMPARE(count, nodes);
        showAndPaint(*form);
    }

    // Each group goes back up into the first top-level item's subtree, so every third node is
    // placed before nodes made earlier: a tree that is not built by appending.
    void jumpsAtScale()
    {
        DiscFixture disc;
        QByteArray menu = kHead + Item("0") + Item("1") + Item("2");
        for (int i = 0; i < 40000; ++i)
            menu += Item("0") + Item("5000") + Item("2");
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs().size()), 120003);
        QCOMPARE(gMenu(*form)->model()->rowCount(), 40001);
        // The first item's child holds its own child and the depth-2 item of every group.
        const QModelIndex first = gMenu(*form)->model()->index(0, 0);
        const QModelIndex child = gMenu(*form)->model()->index(0, 0, first);
        QCOMPARE(gMenu(*form)->model()->rowCount(child), 40001);
        showAndPaint(*form);
    }

    void deepNesting()
    {
        DiscFixture disc;
        QByteArray menu = kHead;
        for (int level = 0; level < 65535; ++level)
            menu += Item(QByteArray::number(level));
        menu += Item("0", "Last");
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(gMenu(*form)->model()->rowCount(), 2);
        QCOMPARE(int(form->MenuRecs().size()), 65536);
        const QModelIndex deepest = form->NodeIndex(65534);
        QVERIFY(deepest.isValid());
        QCOMPARE(form->NodeIndex(65535).data().toString(), QString("Last"));
        showAndPaint(*form);
        gMenu(*form)->setCurrentIndex(deepest);
        QCOMPARE(form->SelectedIndex(), 65534);
        // The form and its tree go away without recursing through the depth.
        form.reset();
    }

    void contentFileOverLimit()
    {
        DiscFixture disc;
        QFile file(disc.Path("Dane/Menu.vnlm"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(qint64(300) * 1024 * 1024)); // sparse: takes no disk space
        file.close();
        auto form = start(disc);
        QCOMPARE(onlyBox(), QString("Out of memory."));
        QVERIFY(form->MenuRecs().empty());
    }

    // ---- Skin file ------------------------------------------------------------------------

    void manyButtons_data()
    {
        QTest::addColumn<int>("pictures"); // how many buttons have their pictures
        QTest::newRow("picture missing after 40") << 40;
        QTest::newRow("all pictures") << 10000;
    }
    void manyButtons()
    {
        QFETCH(int, pictures);
        DiscFixture disc;
        QList<QByteArray> lines = disc.Read("Dane/Skin.vnls").split('\n');
        QByteArray skin;
        for (int i = 0; i < 4; ++i)
            skin += lines[i] + "\n";
        for (int i = 0; i < 10000; ++i)
            skin += Button("B", i % 400, i % 600, 8, 8, 0, 0, 0, 0, "BRAK");
        disc.Write("Dane/Skin.vnls", skin);
        // One small picture shared by every button through links.
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::red);
        QVERIFY(tiny.save(disc.Path("Dane/Skin/tiny.bmp"), "BMP"));
        for (int i = 0; i < 10; ++i)
            disc.Remove(QStringLiteral("Dane/Skin/%1_A.bmp").arg(i));
        for (int i = 0; i < pictures; ++i)
            QVERIFY(QFile::link(disc.Path("Dane/Skin/tiny.bmp"), disc.Path(QStringLiteral("Dane/Skin/%1_A.bmp").arg(i))));
        auto form = start(disc);
        QCOMPARE(int(form->Skin().ButtonRecs().size()), 10000);
        QCOMPARE(int(form->Skin().Buttons().size()), 10000);
        if (pictures < 10000) {
            QVERIFY(onlyBox().endsWith(QStringLiteral("%1_A.bmp.").arg(pictures)));
            QVERIFY(form->Skin().Buttons()[size_t(pictures)]);
            QVERIFY(!form->Skin().Buttons()[size_t(pictures) + 1]);
        } else {
            QVERIFY(m_boxes.isEmpty());
            QCOMPARE(form->Skin().Buttons().back()->geometry(), QRect(9999 % 600, 9999 % 400, 8, 8));
        }
        showAndPaint(*form);
    }

    void absurdSizes_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QSize>("size");
        const QSize sample = PlayerDisc::kWindow;
        QTest::newRow("window -5 x 100000") << 0 << Numbers({0, 100000, -5}) << QSize(0, 8192);
        QTest::newRow("window int max") << 0 << Numbers({2147483647LL, 2147483647LL, 2147483647LL}) << QSize(8192, 8192);
        QTest::newRow("window int min") << 0 << Numbers({-2147483648LL, -2147483648LL, -2147483648LL}) << QSize(0, 0);
        QTest::newRow("corner -2") << 0 << Numbers({-2, 300, 400}) << sample;
        QTest::newRow("menu box far") << 1 << Numbers({100000, -100000, 100000, 100000}) << sample;
        QTest::newRow("menu box int max") << 1 << Numbers({2147483647LL, 2147483647LL, 2147483647LL, 2147483647LL}) << sample;
        QTest::newRow("menu box huge size") << 1 << Numbers({10, 10, 2147483647LL, 2147483647LL}) << sample;
        QTest::newRow("pane box negative") << 2 << Numbers({-2147483648LL, -2147483648LL, -5, -2147483648LL}) << sample;
        QTest::newRow("title box int max") << 3 << Numbers({2147483647LL, -2147483648LL, 2147483647LL, 2147483647LL}) << sample;
    }
    void absurdSizes()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(QSize, size);
        DiscFixture disc;
        disc.Write("Dane/Skin.vnls", skinWith(disc, line, text));
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(form->size(), size);
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        if (size.width() * size.height() <= PlayerDisc::kWindow.width() * PlayerDisc::kWindow.height())
            showAndPaint(*form);
    }

    void absurdButton_data()
    {
        QTest::addColumn<QList<qint64>>("place"); // top, left, height, width
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("int max") << QList<qint64>{2147483647LL, 2147483647LL, 2147483647LL, 2147483647LL}
                                 << QRect(8192, 8192, 8192, 8192);
        QTest::newRow("int min") << QList<qint64>{-2147483648LL, -2147483648LL, -2147483648LL, -2147483648LL}
                                 << QRect(-8192, -8192, 0, 0);
        QTest::newRow("far off") << QList<qint64>{-100000, 100000, 100000, 100000} << QRect(8192, -8192, 8192, 8192);
        QTest::newRow("negative size") << QList<qint64>{10, 10, -5, -100000} << QRect(10, 10, 0, 0);
    }
    void absurdButton()
    {
        QFETCH(QList<qint64>, place);
        QFETCH(QRect, geometry);
        DiscFixture disc;
        // The first button's place, its name and the rest of its line kept.
        const QByteArray skin = disc.Read("Dane/Skin.vnls");
        QList<QByteArray> lines = skin.split('\n');
        const auto first = std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("\x02Uruchom\x04"); });
        QVERIFY(first != lines.end());
        QList<QByteArray> fields = first->split('\x04');
        for (int i = 0; i < 4; ++i)
            fields[i + 1] = QByteArray::number(place[i]);
        *first = fields.join('\x04');
        disc.Write("Dane/Skin.vnls", lines.join('\n'));
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        QCOMPARE(form->Skin().Buttons()[0]->geometry(), geometry);
        showAndPaint(*form);
    }

    // ---- Pictures -------------------------------------------------------------------------

    void brokenPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("skinApplied"); // the window took the skin's size
        QTest::addColumn<int>("boxes");
        DiscFixture sample;
        const QByteArray background = sample.Read("Dane/Skin/TLO.jpg");
        const QByteArray mask = sample.Read("Dane/Skin/TLO_Alpha.jpg");
        const QByteArray button = sample.Read("Dane/Skin/0_A.bmp");
        QTest::newRow("background 60000 x 60000") << "Dane/Skin/TLO.jpg" << jpegClaiming(60000, 60000) << false << 1;
        QTest::newRow("background truncated") << "Dane/Skin/TLO.jpg" << background.left(background.size() / 2) << false << 1;
        QTest::newRow("background garbage") << "Dane/Skin/TLO.jpg" << Garbage(20000, 1) << false << 1;
        QTest::newRow("background empty") << "Dane/Skin/TLO.jpg" << QByteArray() << false << 1;
        QTest::newRow("background is a bitmap") << "Dane/Skin/TLO.jpg" << button << false << 1;
        QTest::newRow("mask 60000 x 60000") << "Dane/Skin/TLO_Alpha.jpg" << jpegClaiming(60000, 60000) << true << 1;
        QTest::newRow("mask truncated") << "Dane/Skin/TLO_Alpha.jpg" << mask.left(mask.size() / 3) << true << 1;
        QTest::newRow("mask garbage") << "Dane/Skin/TLO_Alpha.jpg" << Garbage(5000, 2) << true << 1;
        QTest::newRow("button truncated") << "Dane/Skin/0_A.bmp" << button.left(100) << true << 0;
        QTest::newRow("button garbage") << "Dane/Skin/0_A.bmp" << Garbage(9462, 3) << true << 1;
        QTest::newRow("button header only") << "Dane/Skin/0_A.bmp" << button.left(54) << true << 1;
        QTest::newRow("hover empty") << "Dane/Skin/0_B.bmp" << QByteArray() << true << 1;
        QTest::newRow("click is a jpeg") << "Dane/Skin/0_C.bmp" << background << true << 1;
    }
    void brokenPicture()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, skinApplied);
        QFETCH(int, boxes);
        DiscFixture disc;
        if (file.contains(QLatin1String("TLO_Alpha")))
            disc.UseMaskOutline(); // the mask is read only for its outline
        disc.Write(file, bytes);
        auto form = start(disc);
        // The loader's error, naming the file; a BMP cut short is read as far as it goes.
        QCOMPARE(m_boxes.size(), boxes);
        if (boxes) {
            QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
            QVERIFY2(m_boxes[0].text.contains(QFileInfo(file).fileName()), qPrintable(m_boxes[0].text));
        }
        QCOMPARE(form->size(), skinApplied ? PlayerDisc::kWindow : QSize(353, 168));
        showAndPaint(*form);
    }

    void maskOtherSize_data()
    {
        QTest::addColumn<QSize>("maskSize");
        QTest::newRow("smaller") << QSize(100, 50);
        QTest::newRow("larger") << QSize(2000, 1500);
    }
    void maskOtherSize()
    {
        QFETCH(QSize, maskSize);
        DiscFixture disc;
        disc.UseMaskOutline();
        QImage mask(maskSize, QImage::Format_RGB32);
        mask.fill(Qt::white);
        disc.Write("Dane/Skin/TLO_Alpha.jpg", jpegOf(mask));
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(form->size(), PlayerDisc::kWindow);
        // The outline is the mask's, clipped by the window.
        QCOMPARE(form->mask().boundingRect(), QRect(QPoint(0, 0), maskSize).intersected(form->rect()));
        showAndPaint(*form);
    }

    // A one-pixel checkerboard is the finest outline a mask can give. However large the
    // window, the outline goes to the window system in one request that it accepts: clipped
    // to the window, then made coarser where it would still be too fine.
    void checkerboardMask_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("maskSize");
        QTest::addColumn<bool>("exact"); // the outline is the mask's own, pixel for pixel
        QTest::newRow("300 x 200 window, 2048 x 2048 mask") << QSize(300, 200) << QSize(2048, 2048) << true;
        QTest::newRow("600 x 400 window, 2048 x 2048 mask") << QSize(600, 400) << QSize(2048, 2048) << false;
        QTest::newRow("800 x 600 window, 3000 x 2000 mask") << QSize(800, 600) << QSize(3000, 2000) << false;
        QTest::newRow("2048 x 2048 window and mask") << QSize(2048, 2048) << QSize(2048, 2048) << false;
        QTest::newRow("8192 x 8192 window and mask") << QSize(8192, 8192) << QSize(8192, 8192) << false;
    }
    void checkerboardMask()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, maskSize);
        QFETCH(bool, exact);
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 0, Numbers({-1, window.height(), window.width()}));
        QImage mask(maskSize, QImage::Format_Grayscale8);
        for (int y = 0; y < mask.height(); ++y) {
            uchar *row = mask.scanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                row[x] = (x + y) % 2 ? 255 : 0;
        }
        QByteArray jpeg = jpegOf(mask, 100);
        mask = QImage();
        disc.Write("Dane/Skin/TLO_Alpha.jpg", jpeg);
        jpeg.clear();

        auto form = start(disc);
        QVERIFY2(m_boxes.isEmpty(), m_boxes.isEmpty() ? "" : qPrintable(m_boxes[0].text));
        QCOMPARE(form->size(), window);
        const QRegion outline = form->mask();
        QVERIFY2(outline.rectCount() <= MaxOutlineRects(ServerRequestUnits()), qPrintable(QString::number(outline.rectCount())));
        QCOMPARE(outline.boundingRect(), QRect(QPoint(0, 0), window));
        if (exact) {
            // Every pixel of the window's part of the mask is its own rectangle.
            QCOMPARE(outline.rectCount(), window.width() * window.height() / 2);
            QVERIFY(outline.contains(QPoint(1, 0)) && !outline.contains(QPoint(0, 0)));
            QVERIFY(outline.contains(QPoint(window.width() - 1, window.height() - 2)));
        } else {
            // Coarser, and nothing of the mask's opaque part is lost.
            QVERIFY(outline.rectCount() < window.width() * window.height() / 2);
            for (const QPoint p : {QPoint(1, 0), QPoint(0, 1), QPoint(window.width() - 1, window.height() - 2)})
                QVERIFY(outline.contains(p));
        }
        if (window.width() * window.height() <= 2048 * 2048)
            showAndPaint(*form);
    }

    // ---- Music and paths ------------------------------------------------------------------

    void emptyMusic()
    {
        DiscFixture disc;
        for (const QString &name : QDir(disc.Root() + QStringLiteral("Muzyka")).entryList(QDir::Files))
            disc.Write(QStringLiteral("Muzyka/") + name, QByteArray());
        auto form = start(disc);
        // The track that cannot be opened is reported once and the music stays off.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        form->Music().Timer1Timer();
        QCOMPARE(m_boxes.size(), 1);
    }

    void pathsAndJunk()
    {
        DiscFixture disc;
        QByteArray junk;
        for (int c = 0; c < 256; ++c) {
            if (c != '\n' && c != '\r' && c != 0x1A && c != 0x04 && c != 0x05)
                junk += char(c);
        }
        QByteArray menu = MenuHead(junk);
        menu += Item("0", junk, "..\\..\\..\\..\\..\\etc\\passwd", "/etc/passwd", junk + "\x05" + junk + "\x05");
        menu += Item("1", "abs", "/bin/sh", "..\\" + junk);
        // ".." aimed at devices, one of them endless: it stops at the disc's root.
        menu += Music("..\\..\\..\\..\\..\\..\\dev\\zero") + Music("..\\..\\..\\..\\..\\..\\dev\\null") + Music(junk)
                + kMenuEnd;
        disc.Write("Dane/Menu.vnlm", menu);
        QStringList windowLog;
        RecordedWindows windows{windowLog};
        auto form = start(disc);
        form->SetCommandWindows(&windows);
        // The music list names files that are not music: the first one tried is reported.
        QVERIFY(m_boxes.size() <= 1);
        QCOMPARE(form->Music().MusicList().size(), 3);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        // Every path is the disc's root followed by what the file says: an absolute path stays
        // on the disc, and so does "..".
        for (const TContentPath &music : form->Music().MusicList())
            QVERIFY(music.Text().startsWith(disc.Root()));
        gMenu(*form)->setCurrentIndex(form->NodeIndex(0));
        QCOMPARE(form->OpisLines().size(), 2);
        form->Funkcja(cmdScreenshot, 0);
        form->Funkcja(cmdCopy, 0);
        QCOMPARE(windowLog.size(), 2);
        QCOMPARE(windowLog[0], "shot:" + disc.Root() + "/etc/passwd");
        QVERIFY2(windowLog[1].startsWith("copy:" + disc.Root()), qPrintable(windowLog[1]));
        showAndPaint(*form);
    }

    // ".." never climbs above the disc's root, as on a drive's root: for the item's file, its
    // folder, its screenshot, a button's link and the music.
    void dotsStopAtTheRoot_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("path"); // after the disc's root
        QTest::newRow("far up") << QByteArray("..\\..\\..\\..\\tmp\\x.sh") << "tmp\\x.sh";
        QTest::newRow("in and further up") << QByteArray("Gry\\..\\..\\setup.sh") << "setup.sh";
        QTest::newRow("dot and up") << QByteArray("Gry\\.\\Demo\\..\\setup.exe") << "Gry\\setup.exe";
        QTest::newRow("slashes") << QByteArray("../../etc/passwd") << "etc/passwd";
    }
    void dotsStopAtTheRoot()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, path);
        DiscFixture disc;
        disc.Write("Dane/Menu.vnlm", kHead + Item("0", "Item", target, target) + Music(target) + kMenuEnd);
        QByteArray skin = disc.Read("Dane/Skin.vnls");
        // The fixture's link button (the fifth) gets the target.
        QVERIFY(skin.contains("http:\\\\www.example.org\\"));
        skin.replace("http:\\\\www.example.org\\", target);
        disc.Write("Dane/Skin.vnls", skin);
        QStringList opened, windowLog;
        TestServices services;
        services.open = [&](const QString &file, const QString &) { opened << file; };
        RecordedWindows windows{windowLog};
        auto form = start(disc);
        form->SetCommandWindows(&windows);
        const QString expected = disc.Root() + path;
        QCOMPARE(form->Music().MusicList(), QList<TContentPath>{TContentPath(expected)});
        gMenu(*form)->setCurrentIndex(form->NodeIndex(0));
        form->Funkcja(cmdRun, 0);
        form->Funkcja(cmdScreenshot, 0);
        form->Funkcja(cmdCopy, 0);
        form->Funkcja(cmdLink, 4);
        QCOMPARE(opened, (QStringList{expected, expected}));
        QCOMPARE(windowLog, (QStringList{"shot:" + expected, "copy:" + ExtractFileDir(expected)}));
    }
};

VORNELLE_TEST_MAIN(TestHostile)
#include "test_hostile.moc"
