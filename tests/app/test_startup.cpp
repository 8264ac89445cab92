/*
 * Tests the main window's start-up on fixture discs. Each test copies a disc, removes, rewrites or
 * damages one content file, then starts a TForm1 through the harness, which records every error
 * box. The tests then check what the window kept: the title, the menu tree, the skin's size, fonts
 * and buttons, the music list, whether the program was ended, and the reason the terminal is
 * given. The menu file is read before the skin, so a menu failure leaves the design-time 353×168
 * window. Error-box wording is also tested directly through TApplication::ErrorText, apart from
 * any start-up.
 */
#include "ContentBytes.h"
#include "FailingRead.h"
#include "FormParts.h"
#include "StartHarness.h"
#include "TestMain.h"
#include "fixtures/discs/invalid-index/expected.h"
#include "fixtures/discs/twelve-items/expected.h"

#include "app/Unit1.h"
#include "core/SysUtils.h"
#include "controls/BatonG.h"
#include "content/Ansi.h"
#include "desktop/Application.h"
#include "audio/MediaPlayer.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

#include <algorithm>
#include <memory>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    // The harness makes each form and collects the boxes shown while it starts.
    StartHarness m_harness;
    // A reference into the harness's list, so the tests read boxes directly; it is declared after
    // m_harness, so it binds to a member that is already built.
    QList<StartHarness::Box> &m_boxes = m_harness.boxes;

    std::unique_ptr<TForm1> start(const DiscFixture &disc) { return m_harness.Start(disc); }

private slots:
    // Box recording is switched on once for the whole run; each test reads m_boxes after its own
    // start.
    void initTestCase()
    {
        m_harness.RecordBoxes();
    }

    void sampleDisc()
    {
        DiscFixture disc;
        auto form = start(disc);
        QVERIFY(!form->Abandoned());
        QVERIFY(!Application().Terminated());
        // The first box's text is read only when there is one, so an empty list never gets
        // indexed.
        QVERIFY2(m_boxes.isEmpty(), m_boxes.isEmpty() ? "" : qPrintable(m_boxes[0].text));
        QCOMPARE(gNazwa(*form)->text(), PlayerDisc::kTitle);
        QCOMPARE(gMenu(*form)->model()->rowCount(), PlayerDisc::kTopLevelItems);
        QCOMPARE(gMenu(*form)->model()->index(PlayerDisc::kTopLevelItems - 1, 0).data().toString(),
                 PlayerDisc::kLastTopLevelItem);
        QCOMPARE(form->size(), PlayerDisc::kWindow);
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        for (int i = 0; i < PlayerDisc::kButtons; ++i)
            QCOMPARE(form->Skin().Buttons()[size_t(i)]->Tag(), i + 4);
        QCOMPARE(gMenu(*form)->geometry(), PlayerDisc::kTreeBox);
        QVERIFY(!form->mask().isEmpty());
        QVERIFY(!form->Music().MusicList().isEmpty());
        for (const TContentPath &music : form->Music().MusicList())
            QVERIFY(music.Text().startsWith(disc.Root()));
        // Bottom to top: background, drag surface, title, buttons in order, tree and pane.
        const QObjectList order = form->children();
        auto at = [&](QObject *o) { return order.indexOf(o); };
        QVERIFY(at(gTlo(*form)) < at(Image1(*form)));
        QVERIFY(at(Image1(*form)) < at(gNazwa(*form)));
        QVERIFY(at(gNazwa(*form)) < at(form->Skin().Buttons()[0]));
        for (size_t i = 1; i < form->Skin().Buttons().size(); ++i)
            QVERIFY(at(form->Skin().Buttons()[i - 1]) < at(form->Skin().Buttons()[i]));
        QVERIFY(at(form->Skin().Buttons().back()) < at(gMenu(*form)));
        QVERIFY(at(gMenu(*form)) < at(gOpis(*form)));
        // Controls carry the names of the stored window.
        for (const char *name : {"gTlo", "Image1", "gNazwa", "gMenu", "gOpis", "MP", "PopMenu", "Timer1"})
            QVERIFY2(form->findChild<QObject *>(QString::fromLatin1(name)), name);
    }

    void missingContentFile_data()
    {
        // Either of the two content files missing abandons the start-up quietly.
        QTest::addColumn<QString>("file");
        QTest::newRow("menu") << "Dane/Menu.vnlm";
        QTest::newRow("skin") << "Dane/Skin.vnls";
    }
    void missingContentFile()
    {
        QFETCH(QString, file);
        DiscFixture disc;
        disc.Remove(file);
        auto form = start(disc);
        QVERIFY(form->Abandoned());
        QVERIFY(m_boxes.isEmpty());
        // An abandoned start-up never shows the window; the reason goes to the terminal instead of
        // a box.
        QVERIFY(!form->isVisible());
        // What the terminal is told: the file and why.
        QCOMPARE(form->EndReason(), disc.Path(file) + ": no such file");
    }

    void wrongVersionEndsQuietly()
    {
        DiscFixture disc;
        // A first line other than "3.0" ends the program, but start-up still runs to its end.
        disc.ReplaceLine("Dane/Menu.vnlm", 0, "3.0 ");
        // The background is missing as well: the box it would raise must not appear once the
        // program is ending.
        disc.Remove("Dane/Skin/TLO.jpg"); // its message must not appear either
        auto form = start(disc);
        QVERIFY(!form->Abandoned());
        QVERIFY(Application().Terminated());
        QVERIFY(m_boxes.isEmpty());
        // The four top-level items of the sample menu are still in the tree.
        QCOMPARE(gMenu(*form)->model()->rowCount(), 4); // everything was still read
    }

    // A wrong first line ends the program without a box; the terminal learns the file and the
    // line as read.
    void wrongVersionSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trailing blank") << QByteArray("3.0 ") << "3.0 ";
        QTest::newRow("3.00") << QByteArray("3.00") << "3.00";
        QTest::newRow("comma") << QByteArray("3,0") << "3,0";
        // A control byte is shown escaped, as \x01, not raw.
        QTest::newRow("control byte") << QByteArray("3.0\x01") << "3.0\\x01";
        // A byte above 127 is decoded from the content code page, so 0xB3 shows as ł.
        QTest::newRow("cp1250") << QByteArray("wersja \xb3") << QString::fromUtf8("wersja ł");
        // A 5000-byte line is cut to its first 60 characters plus an ellipsis.
        QTest::newRow("runaway") << QByteArray(5000, 'v') << QString(60, QLatin1Char('v')) + QString::fromUtf8("…");
    }
    void wrongVersionSaysWhy()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        DiscFixture disc;
        disc.ReplaceLine("Dane/Menu.vnlm", 0, line);
        auto form = start(disc);
        QVERIFY(Application().Terminated());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(form->EndReason(), disc.Path("Dane/Menu.vnlm") + ": the first line is \"" + shown + "\", not \"3.0\"");
    }

    void skinFieldError()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 1, ContentBytes::Record('\x01', {"12a", "1", "1", "1"}));
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("'12a' is not a valid integer value."));
        // The box carries the program's caption and the error icon flag.
        QCOMPARE(m_boxes[0].caption, QString("Vornelle 3"));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QVERIFY(!Application().Terminated());
        // The plain design-time window with the menu as read, no buttons, no music.
        QCOMPARE(form->size(), QSize(353, 168));
        QVERIFY(form->Skin().Buttons().empty());
        QCOMPARE(gMenu(*form)->model()->rowCount(), PlayerDisc::kTopLevelItems);
        QCOMPARE(gNazwa(*form)->text(), PlayerDisc::kTitle);
        QVERIFY(form->Music().MP().FileName().isEmpty());
    }

    void skinSize()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 0, ContentBytes::Numbers({0, 480, 640}));
        auto form = start(disc);
        QCOMPARE(form->size(), QSize(640, 480));
    }

    // The skin's font line, whole or cut short by a bad field: every control has the font of
    // the fields read, and the title fits its text in the font it ends with.
    void skinFonts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("titlePoints");
        QTest::addColumn<QString>("tree");
        // The design-time fonts are given in pixels, 13 for the tree and the pane, so the
        // expectations use -13.
        QTest::addColumn<int>("treePoints"); // negative: a height in pixels (the design-time one)
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("panePoints");
        // The title's fields: family, point size, colour and a style number; the checks below
        // expect bold and italic from it.
        const QList<QByteArray> title{"Verdana", "20", "16777215", "11"}; // bold, italic
        QTest::newRow("whole line")
            << ContentBytes::Record('\x03', title + QList<QByteArray>{"Tahoma", "11", "0", "0", "Courier New", "10", "0", "100", "0", "0"})
            << false << "Verdana" << 20 << "Tahoma" << 11 << "Courier New" << 10;
        QTest::newRow("cut at the tree's size")
            << ContentBytes::Record('\x03', title + QList<QByteArray>{"Tahoma", "x"})
            << true << "Verdana" << 20 << "Tahoma" << -13 << "Arial" << -13;
        QTest::newRow("cut at the title's size")
            << ContentBytes::Record('\x03', {"Verdana", "x"})
            << true << "Verdana" << -19 << "Arial" << -13 << "Arial" << -13;
    }
    void skinFonts()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, failed);
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 9, line);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), failed ? 1 : 0);
        // A positive expectation is a point size; a negative one is a pixel size, compared after
        // its sign is flipped.
        const auto check = [](QWidget *w, const QString &family, int points) {
            const QFont f = w->font();
            QVERIFY2(f.families().contains(family), qPrintable(f.families().join(u',') + QStringLiteral(" for ") + family));
            if (points > 0)
                QCOMPARE(f.pointSize(), points);
            else
                QCOMPARE(f.pixelSize(), -points);
        };
        QFETCH(QString, title);
        QFETCH(int, titlePoints);
        QFETCH(QString, tree);
        QFETCH(int, treePoints);
        QFETCH(QString, pane);
        QFETCH(int, panePoints);
        check(gNazwa(*form), title, titlePoints);
        check(gMenu(*form), tree, treePoints);
        check(gOpis(*form), pane, panePoints);
        if (titlePoints > 0) {
            QVERIFY(gNazwa(*form)->font().bold());
            QVERIFY(gNazwa(*form)->font().italic());
        }
        // The pane is expected underlined only when the whole font line was read.
        QCOMPARE(gOpis(*form)->font().underline(), !failed);
        // Where the start-up stopped, the title keeps the size it fitted to its text last.
        if (failed)
            QCOMPARE(gNazwa(*form)->size(), gNazwa(*form)->sizeHint());
    }

    void missingBackground()
    {
        DiscFixture disc;
        disc.Remove("Dane/Skin/TLO.jpg");
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString::fromUtf8("Brak pliku z grafiką!"));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        // A missing background both shows a box and ends the program.
        QVERIFY(Application().Terminated());
        QCOMPARE(form->size(), QSize(353, 168));
        // The window keeps its design-time size, but the buttons were already made before the
        // background was looked for.
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons); // still laid out and given its buttons
    }

    void missingButtonPicture()
    {
        DiscFixture disc;
        // 2_C.bmp belongs to the third button, index 2.
        disc.Remove("Dane/Skin/2_C.bmp");
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.endsWith('.'));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        QVERIFY(form->Skin().Buttons()[1]);
        QCOMPARE(form->Skin().Buttons()[1]->geometry(), PlayerDisc::kSecondButton);
        // The failing button keeps the default place and size; those after it never exist.
        QCOMPARE(form->Skin().Buttons()[2]->geometry(), QRect(0, 0, 105, 105));
        QVERIFY(!form->Skin().Buttons()[3]);
    }

    void menuError()
    {
        DiscFixture disc;
        QByteArray menu = disc.Read("Dane/Menu.vnlm");
        const QByteArray second = ContentBytes::Record('\x02', {"1", "Powitanie"});
        QVERIFY(menu.contains(second));
        // Only the second menu record's number is broken.
        menu.replace(second, ContentBytes::Record('\x02', {"1x", "Powitanie"}));
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("'1x' is not a valid integer value."));
        QCOMPARE(gMenu(*form)->model()->rowCount(), 1); // the item before it stays
        // The tree shows just the first item, while MenuRecs holds two entries: the record that
        // failed is counted too.
        QCOMPARE(int(form->MenuRecs().size()), 2);
        QCOMPARE(form->size(), QSize(353, 168)); // the skin was never read
    }

    // After a start-up failure the window is the stored one: the title, the tree and the pane
    // each in its own place, all three to be seen and used.
    void failureLeavesDesignTimePlaces_data()
    {
        QTest::addColumn<QString>("fixture"); // the fixture disc
        QTest::addColumn<QString>("file");    // written over with bytes, unless empty
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("box");     // the error box's text, unless empty
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QSize>("size");
        DiscFixture sample;
        QByteArray skin = sample.Read("Dane/Skin.vnls");
        // This field is the top of the tree's box, so the skin fails partway through its own
        // records.
        skin.replace("\x01" "50\x04", "\x01" "12a\x04"); // the top of the tree's box
        QByteArray damaged(4000, '\x5a');
        QTest::newRow("menu: Invalid index") << "invalid-index" << QString() << QByteArray() << InvalidIndexDisc::kBox
                                             << InvalidIndexDisc::kTopLevelItems << QSize(353, 168);
        QTest::newRow("skin field") << "player" << "Dane/Skin.vnls" << skin << "'12a' is not a valid integer value."
                                    << 4 << QSize(353, 168);
        QTest::newRow("damaged background") << "player" << "Dane/Skin/TLO.jpg" << damaged << QString() << 4 << QSize(353, 168);
        // A damaged mask fails after the skin's size was set, so this row expects the skin's
        // window size, not 353×168.
        QTest::newRow("damaged mask") << "player" << "Dane/Skin/TLO_Alpha.jpg" << damaged << QString() << 4 << PlayerDisc::kWindow;
    }
    void failureLeavesDesignTimePlaces()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, box);
        QFETCH(int, nodes);
        QFETCH(QSize, size);
        DiscFixture disc(QString(), fixture);
        if (file.contains(QLatin1String("TLO_Alpha")))
            disc.UseMaskOutline(); // the mask is read only for its outline
        if (!file.isEmpty())
            disc.Write(file, bytes);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        if (!box.isEmpty())
            QCOMPARE(m_boxes[0].text, box);
        QCOMPARE(form->size(), size);
        QCOMPARE(gMenu(*form)->model()->rowCount(), nodes);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        const QList<QWidget *> controls{gNazwa(*form), gMenu(*form), gOpis(*form)};
        // Every control must lie inside the design-time rectangle and overlap no other control.
        const QRect window(0, 0, 353, 168);
        for (QWidget *w : controls) {
            QVERIFY2(!w->geometry().isEmpty() && window.contains(w->geometry()),
                     qPrintable(w->objectName() + QStringLiteral(" lies outside the window")));
            for (QWidget *other : controls) {
                if (other != w)
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(w->objectName() + QStringLiteral(" covers ") + other->objectName()));
            }
        }
        // The whole title is seen, and the first item and the pane take the pointer.
        const QFontMetrics title(gNazwa(*form)->font());
        QVERIFY(gNazwa(*form)->width() >= title.horizontalAdvance(gNazwa(*form)->text()));
        // A point 4 pixels in and half an ascent down must reach the title, so no control covers
        // it.
        QCOMPARE(form->childAt(gNazwa(*form)->geometry().topLeft() + QPoint(4, title.ascent() / 2)), gNazwa(*form));
        const QRect item = gMenu(*form)->visualRect(gMenu(*form)->model()->index(0, 0));
        QVERIFY(!item.isEmpty());
        const QPoint onItem = gMenu(*form)->viewport()->mapTo(form.get(), item.topLeft() + QPoint(8, item.height() / 2));
        // Points on the first item and on the pane's centre must land inside those widgets, not
        // under a sibling.
        QVERIFY(gMenu(*form)->isAncestorOf(form->childAt(onItem)));
        QVERIFY(gOpis(*form)->isAncestorOf(form->childAt(gOpis(*form)->geometry().center())));
        QTest::mouseClick(gMenu(*form)->viewport(), Qt::LeftButton, {}, item.topLeft() + QPoint(8, item.height() / 2));
        // A click on the first item selects index 0.
        QCOMPARE(form->SelectedIndex(), 0);
        // The pane then shows the item's first description line: the text up to the first 0x05
        // byte, decoded from the content code page.
        QCOMPARE(form->OpisLines().value(0), FromAnsi(form->MenuRecs()[0].Description.split('\x05').value(0)));
        form->hide();
    }

    // The title keeps a label's default place for its text: the top-left of its box, in a box
    // taller than the text too.
    void titleTextAtTopLeft()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 3, ContentBytes::Numbers({24, 44, 200, 500}));
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QLabel *title = gNazwa(*form);
        QCOMPARE(title->size(), QSize(500, 200));
        QImage image(title->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The label is drawn onto a transparent image, so the only non-transparent pixels are the
        // ones it paints.
        title->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Starting values that any painted pixel lowers or raises; bottom stays -1 when nothing
        // was drawn.
        int top = image.height(), bottom = -1, left = image.width();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                }
            }
        }
        const int line = QFontMetrics(title->font()).height();
        QVERIFY2(bottom >= 0, "no text drawn");
        // The painted rows must fall within one line height, with 2 pixels' slack at the bottom,
        // proving the text is not centred vertically in the 200-pixel box.
        QVERIFY2(top < line && bottom < line + 2, qPrintable(QStringLiteral("text rows %1 to %2").arg(top).arg(bottom)));
        QVERIFY2(left < 8, qPrintable(QStringLiteral("text starts at x %1").arg(left)));
    }

    // A read that fails in the middle of the menu file (a scratched disc) keeps the title, the
    // items and the music read before it.
    void menuReadErrorKeepsWhatCameBefore_data()
    {
        QTest::addColumn<int>("failingLine"); // the file's line (from 0) in which the read fails
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("music");
        QTest::newRow("in the title") << 2 << false << 0 << 0;
        QTest::newRow("in the first item") << 3 << true << 0 << 0;
        QTest::newRow("in the twelfth item") << 14 << true << 11 << 0;
        QTest::newRow("in the second music line") << 16 << true << 12 << 1;
    }
    void menuReadErrorKeepsWhatCameBefore()
    {
        QFETCH(int, failingLine);
        QFETCH(bool, title);
        QFETCH(int, items);
        QFETCH(int, music);
        DiscFixture disc(QString(), QStringLiteral("twelve-items"));
        const QList<QByteArray> lines = disc.Read("Dane/Menu.vnlm").split('\n');
        QCOMPARE(lines.size(), TwelveItemsDisc::kLines + 1); // the last line ends the file
        qsizetype at = 0;
        for (int i = 0; i < failingLine; ++i)
            at += lines[i].size() + 1;
        // The read fails 3 bytes into the chosen line, so that line is cut partway, not at its
        // start.
        FailingRead::Arm(disc.Path("Dane/Menu.vnlm"), off_t(at + 3));
        auto form = start(disc);
        // Disarmed right after the start-up, so no later read of the file fails.
        FailingRead::Disarm();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("I/O error 23."));
        // When the read fails in the title, the label keeps its design-time text.
        QCOMPARE(gNazwa(*form)->text(), title ? TwelveItemsDisc::kTitle : QString("Nazwa CD"));
        QCOMPARE(int(form->MenuRecs().size()), items);
        QCOMPARE(gMenu(*form)->model()->rowCount(), items);
        if (items > 0)
            QCOMPARE(gMenu(*form)->model()->index(items - 1, 0).data().toString(), TwelveItemsDisc::Caption(items - 1));
        QCOMPARE(form->Music().MusicList().size(), music);
        QCOMPARE(form->size(), QSize(353, 168)); // the skin was never read
    }

    // Names of this system's files are shown as they are, next to content text in its own
    // code page: a disc in a folder with Polish letters.
    void localNamesInErrorBoxes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is removed
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("missing hover picture") << "Dane/Skin/0_B.bmp" << QByteArray() << "Cannot open file " << ".";
        QTest::newRow("damaged background") << "Dane/Skin/TLO.jpg" << QByteArray(3000, 'x') << "JPEG error" << ")";
    }
    void localNamesInErrorBoxes()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The disc lies in a folder whose name has Polish letters, so file paths in the boxes
        // carry non-ASCII characters.
        DiscFixture disc(QString::fromUtf8("płyta żółw"));
        if (bytes.isEmpty())
            disc.Remove(file);
        else
            disc.Write(file, bytes);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        const QString text = m_boxes[0].text;
        // Each box must end with the file's local path exactly as the system names it, followed by
        // the given ending.
        QVERIFY2(text.startsWith(before) && text.endsWith(disc.Path(file) + after), qPrintable(text));
    }

    void errorTextWithLocalName_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file name") << QByteArray("Cannot open file ") << QString::fromUtf8("/media/płyta żółw/0_B.bmp")
                                   << QByteArray() << QString::fromUtf8("Cannot open file /media/płyta żółw/0_B.bmp.");
        // Content bytes around the name are decoded from the code page, while the local name is
        // kept as it is.
        QTest::newRow("content text beside it") << QByteArray("'b\xb3\xb9" "d' in ") << QString::fromUtf8("/ż/x")
                                                << QByteArray(" (\xbf)") << QString::fromUtf8("'błąd' in /ż/x (ż)");
        // A text that already ends with a period gets no second one, even when that period belongs
        // to the file name.
        QTest::newRow("name last, ends with a period") << QByteArray("in ") << QString::fromUtf8("/ą.")
                                                       << QByteArray() << QString::fromUtf8("in /ą.");
    }
    void errorTextWithLocalName()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, local);
        QFETCH(QByteArray, after);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorText(Exception(before, local, after)), shown);
    }

    void errorText_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        // In these rows a period is added unless the text is empty, ends with a period or ends
        // with a space; a slash still gets one.
        QTest::newRow("plain") << QByteArray("Invalid index") << "Invalid index.";
        QTest::newRow("period") << QByteArray("Done.") << "Done.";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("space") << QByteArray("x ") << "x ";
        QTest::newRow("slash") << QByteArray("a/") << "a/.";
        QTest::newRow("cp1250") << QByteArray("b\xb3\xb9" "d") << QString::fromUtf8("błąd.");
    }
    void errorText()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorText(message), shown);
    }
};

VORNELLE_TEST_MAIN(TestStartup)
#include "test_startup.moc"
