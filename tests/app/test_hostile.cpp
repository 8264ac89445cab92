// Discs made to hurt the player: enormous or deep menus, absurd sizes, broken and oversized
// pictures, empty music, paths that leave the disc. Each ends in the program's error box or
// in its quiet behaviour, never in a crash. Large files are made here, never stored.

#include "StartHarness.h"
#include "TestMain.h"

#include "app/Unit1.h"
#include "controls/BatonG.h"
#include "platform/Application.h"
#include "core/SysUtils.h"
#include "platform/MediaPlayer.h"
#include "platform/Shell.h"
#include "platform/WindowShape.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

#include <memory>

namespace {

const QByteArray kHead = "3.0\r\n1\r\n\x01Hostile\r\n";

QByteArray item(const QByteArray &level, const QByteArray &caption = "Item",
                const QByteArray &target = "BRAK", const QByteArray &shot = "BRAK",
                const QByteArray &description = "Opis\x05")
{
    return "\x02" + level + "\x04" + caption + "\x04" + target + "\x04" + shot + "\x04" + description + "\x04\r\n";
}

// The sample skin's first four lines with line n (0 to 3) replaced.
QByteArray skinWith(const DiscFixture &disc, int n, const QByteArray &line)
{
    QList<QByteArray> lines = disc.Read("Dane/Skin.vnls").split('\n');
    lines[n] = line + "\r";
    return lines.join('\n');
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A valid small JPEG whose frame header claims another size.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes = jpegOf(image);
    for (qsizetype i = 0; i + 8 < bytes.size(); ++i) {
        const uchar marker = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return bytes;
}

QByteArray garbage(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// The folders a copy would be asked for and the screenshots that would be shown.
class RecordedWindows final : public TCommandWindows
{
public:
    RecordedWindows(QStringList &copies, QStringList &shots)
        : m_copies(copies)
        , m_shots(shots)
    {
    }
    void Copy(const TContentPath &folder) override { m_copies << folder.Text(); }
    void Screenshot(const TContentPath &path) override { m_shots << path.Text(); }
    void About() override {}

private:
    QStringList &m_copies;
    QStringList &m_shots;
};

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
            menu += item(levels[i % 4], "Item " + QByteArray::number(i));
        disc.Write("Dane/Menu.vnlm", menu + "\x03\r\n");
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs.size()), 200000);
        QCOMPARE(form->gMenu->model()->rowCount(), 50000);
        showAndPaint(*form);
        form->gMenu->setCurrentIndex(form->NodeIndex(199999));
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
        QByteArray menu = "3.0\r\n1\r\n\x01" + (field == 0 ? huge : QByteArray("T")) + "\r\n";
        menu += item("0", field == 2 ? huge : QByteArray("C"), "BRAK", "BRAK",
                     field == 5 ? huge + "\x05" : QByteArray("D\x05"));
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs.size()), 1);
        QCOMPARE(form->MenuRecs[0].Description.size(), (field == 5 ? huge.size() : 1) + 1);
        // A runaway title is shown cut short.
        const QString title = form->gNazwa->text();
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
            menu += item(QByteArray::number(level));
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
        QByteArray menu = kHead + item("0") + item("1") + item("2");
        for (int i = 0; i < 40000; ++i)
            menu += item("0") + item("5000") + item("2");
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->MenuRecs.size()), 120003);
        QCOMPARE(form->gMenu->model()->rowCount(), 40001);
        // The first item's child holds its own child and the depth-2 item of every group.
        const QModelIndex first = form->gMenu->model()->index(0, 0);
        const QModelIndex child = form->gMenu->model()->index(0, 0, first);
        QCOMPARE(form->gMenu->model()->rowCount(child), 40001);
        showAndPaint(*form);
    }

    void deepNesting()
    {
        DiscFixture disc;
        QByteArray menu = kHead;
        for (int level = 0; level < 65535; ++level)
            menu += item(QByteArray::number(level));
        menu += item("0", "Last");
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(form->gMenu->model()->rowCount(), 2);
        QCOMPARE(int(form->MenuRecs.size()), 65536);
        const QModelIndex deepest = form->NodeIndex(65534);
        QVERIFY(deepest.isValid());
        QCOMPARE(form->NodeIndex(65535).data().toString(), QString("Last"));
        showAndPaint(*form);
        form->gMenu->setCurrentIndex(deepest);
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
        QVERIFY(form->MenuRecs.empty());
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
            skin += "\x02" "B\x04" + QByteArray::number(i % 400) + "\x04" + QByteArray::number(i % 600)
                    + "\x04" "8\x04" "8\x04" "0\x04" "0\x04" "0\x04" "0\x04" "BRAK\x04\r\n";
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
        QCOMPARE(int(form->ButtonRecs.size()), 10000);
        QCOMPARE(int(form->Buttons.size()), 10000);
        if (pictures < 10000) {
            QVERIFY(onlyBox().endsWith(QStringLiteral("%1_A.bmp.").arg(pictures)));
            QVERIFY(form->Buttons[size_t(pictures)]);
            QVERIFY(!form->Buttons[size_t(pictures) + 1]);
        } else {
            QVERIFY(m_boxes.isEmpty());
            QCOMPARE(form->Buttons.back()->geometry(), QRect(9999 % 600, 9999 % 400, 8, 8));
        }
        showAndPaint(*form);
    }

    void absurdSizes_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QSize>("size");
        const QSize sample = PlayerDisc::kWindow;
        QTest::newRow("window -5 x 100000") << 0 << QByteArray("\x01" "0\x04" "100000\x04" "-5\x04") << QSize(0, 8192);
        QTest::newRow("window int max") << 0 << QByteArray("\x01" "2147483647\x04" "2147483647\x04" "2147483647\x04") << QSize(8192, 8192);
        QTest::newRow("window int min") << 0 << QByteArray("\x01" "-2147483648\x04" "-2147483648\x04" "-2147483648\x04") << QSize(0, 0);
        QTest::newRow("corner -2") << 0 << QByteArray("\x01" "-2\x04" "300\x04" "400\x04") << sample;
        QTest::newRow("menu box far") << 1 << QByteArray("\x01" "100000\x04" "-100000\x04" "100000\x04" "100000\x04") << sample;
        QTest::newRow("menu box int max") << 1 << QByteArray("\x01" "2147483647\x04" "2147483647\x04" "2147483647\x04" "2147483647\x04") << sample;
        QTest::newRow("menu box huge size") << 1 << QByteArray("\x01" "10\x04" "10\x04" "2147483647\x04" "2147483647\x04") << sample;
        QTest::newRow("pane box negative") << 2 << QByteArray("\x01" "-2147483648\x04" "-2147483648\x04" "-5\x04" "-2147483648\x04") << sample;
        QTest::newRow("title box int max") << 3 << QByteArray("\x01" "2147483647\x04" "-2147483648\x04" "2147483647\x04" "2147483647\x04") << sample;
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
        QCOMPARE(int(form->Buttons.size()), PlayerDisc::kButtons);
        if (size.width() * size.height() <= PlayerDisc::kWindow.width() * PlayerDisc::kWindow.height())
            showAndPaint(*form);
    }

    void absurdButton_data()
    {
        QTest::addColumn<QByteArray>("place"); // top, left, height, width
        QTest::newRow("int max") << QByteArray("2147483647\x04" "2147483647\x04" "2147483647\x04" "2147483647");
        QTest::newRow("int min") << QByteArray("-2147483648\x04" "-2147483648\x04" "-2147483648\x04" "-2147483648");
        QTest::newRow("far off") << QByteArray("-100000\x04" "100000\x04" "100000\x04" "100000");
        QTest::newRow("negative size") << QByteArray("10\x04" "10\x04" "-5\x04" "-100000");
    }
    void absurdButton()
    {
        QFETCH(QByteArray, place);
        DiscFixture disc;
        QByteArray skin = disc.Read("Dane/Skin.vnls");
        skin.replace("\x02Uruchom\x04" "334\x04" "44\x04" "56\x04" "56", "\x02Uruchom\x04" + place);
        disc.Write("Dane/Skin.vnls", skin);
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(int(form->Buttons.size()), PlayerDisc::kButtons);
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
        QTest::newRow("background garbage") << "Dane/Skin/TLO.jpg" << garbage(20000, 1) << false << 1;
        QTest::newRow("background empty") << "Dane/Skin/TLO.jpg" << QByteArray() << false << 1;
        QTest::newRow("background is a bitmap") << "Dane/Skin/TLO.jpg" << button << false << 1;
        QTest::newRow("mask 60000 x 60000") << "Dane/Skin/TLO_Alpha.jpg" << jpegClaiming(60000, 60000) << true << 1;
        QTest::newRow("mask truncated") << "Dane/Skin/TLO_Alpha.jpg" << mask.left(mask.size() / 3) << true << 1;
        QTest::newRow("mask garbage") << "Dane/Skin/TLO_Alpha.jpg" << garbage(5000, 2) << true << 1;
        QTest::newRow("button truncated") << "Dane/Skin/0_A.bmp" << button.left(100) << true << 0;
        QTest::newRow("button garbage") << "Dane/Skin/0_A.bmp" << garbage(9462, 3) << true << 1;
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
        disc.ReplaceLine("Dane/Skin.vnls", 0, "\x01-1\x04" + QByteArray::number(window.height()) + "\x04"
                                                  + QByteArray::number(window.width()) + "\x04");
        QImage mask(maskSize, QImage::Format_Grayscale8);
        for (int y = 0; y < mask.height(); ++y) {
            uchar *row = mask.scanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                row[x] = (x + y) % 2 ? 255 : 0;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(mask.save(&buffer, "JPEG", 100));
        mask = QImage();
        disc.Write("Dane/Skin/TLO_Alpha.jpg", jpeg);
        jpeg.clear();

        auto form = start(disc);
        QVERIFY2(m_boxes.isEmpty(), m_boxes.isEmpty() ? "" : qPrintable(m_boxes[0].text));
        QCOMPARE(form->size(), window);
        const QRegion outline = form->mask();
        QVERIFY2(outline.rectCount() <= MaxOutlineRects(), qPrintable(QString::number(outline.rectCount())));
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
        QVERIFY(form->MP->FileName().isEmpty());
        QCOMPARE(int(form->Buttons.size()), PlayerDisc::kButtons);
        form->Timer1Timer();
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
        QByteArray menu = "3.0\r\n1\r\n\x01" + junk + "\r\n";
        menu += item("0", junk, "..\\..\\..\\..\\..\\etc\\passwd", "/etc/passwd", junk + "\x05" + junk + "\x05");
        menu += item("1", "abs", "/bin/sh", "..\\" + junk);
        // ".." aimed at devices, one of them endless: it stops at the disc's root.
        menu += "\x06..\\..\\..\\..\\..\\..\\dev\\zero\r\n\x06..\\..\\..\\..\\..\\..\\dev\\null\r\n\x06"
                + junk + "\r\n\x03\r\n";
        disc.Write("Dane/Menu.vnlm", menu);
        QStringList shots, copies;
        RecordedWindows windows{copies, shots};
        auto form = start(disc);
        form->SetCommandWindows(&windows);
        // The music list names files that are not music: the first one tried is reported.
        QVERIFY(m_boxes.size() <= 1);
        QCOMPARE(form->MusicList.size(), 3);
        QVERIFY(form->MP->FileName().isEmpty());
        // Every path is the disc's root followed by what the file says: an absolute path stays
        // on the disc, and so does "..".
        for (const TContentPath &music : form->MusicList)
            QVERIFY(music.Text().startsWith(disc.Root()));
        form->gMenu->setCurrentIndex(form->NodeIndex(0));
        QCOMPARE(form->OpisLines().size(), 2);
        form->Funkcja(cmdScreenshot, 0);
        form->Funkcja(cmdCopy, 0);
        QCOMPARE(shots, QStringList{disc.Root() + "/etc/passwd"});
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies[0].startsWith(disc.Root()));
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
        disc.Write("Dane/Menu.vnlm", kHead + item("0", "Item", target, target) + "\x06" + target + "\r\n\x03\r\n");
        QByteArray skin = disc.Read("Dane/Skin.vnls");
        // The fixture's link button (the fifth) gets the target.
        skin.replace("http:\\\\www.example.org\\", target);
        disc.Write("Dane/Skin.vnls", skin);
        QStringList opened, shots, copies;
        TestServices services;
        services.open = [&](const QString &file, const QString &) { opened << file; };
        RecordedWindows windows{copies, shots};
        auto form = start(disc);
        form->SetCommandWindows(&windows);
        const QString expected = disc.Root() + path;
        QCOMPARE(form->MusicList, QList<TContentPath>{TContentPath(expected)});
        form->gMenu->setCurrentIndex(form->NodeIndex(0));
        form->Funkcja(cmdRun, 0);
        form->Funkcja(cmdScreenshot, 0);
        form->Funkcja(cmdCopy, 0);
        form->Funkcja(cmdLink, 4);
        QCOMPARE(opened, (QStringList{expected, expected}));
        QCOMPARE(shots, QStringList{expected});
        QCOMPARE(copies, QStringList{ExtractFileDir(expected)});
    }
};

VORNELLE_TEST_MAIN(TestHostile)
#include "test_hostile.moc"
