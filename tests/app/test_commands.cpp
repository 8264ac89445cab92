/*
 * Tests the main window's commands and controls on the "commands" fixture disc. initTestCase
 * builds one window shared by most tests. m_services logs opens and message boxes, and
 * RecordedWindows logs copy, shot and about, all into m_log. Each test selects a menu item, acts
 * through Funkcja, the mouse or keys, and compares m_log with expected lines. In those lines the
 * disc root is written "R/" (or "ROOT"), and they are rewritten before the comparison. Because the
 * window is shared, the selection carries over between tests. A few tests make a disc and window
 * of their own.
 */
#include "ContentBytes.h"
#include "DiscFixture.h"
#include "FormParts.h"
#include "RecordedWindows.h"
#include "TestMain.h"
#include "TestServices.h"
#include "fixtures/discs/commands/expected.h"

#include "app/Unit1.h"
#include "controls/BatonG.h"
#include "desktop/Application.h"
#include "audio/MediaPlayer.h"
#include "desktop/Shell.h"
#include "desktop/U_Blend.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeView>

#include <memory>

class TestCommands : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    // Every logged line in call order; init clears it before each test function and each data row.
    QStringList m_log;
    // Holds a reference to m_log, so m_log must be declared, and so constructed, before it.
    RecordedWindows m_windows{m_log};
    std::unique_ptr<DiscFixture> m_disc;
    // Declared after m_disc, so the window is destroyed before the temporary disc folder it reads
    // from.
    std::unique_ptr<TForm1> m_form;

    // Every "R/" becomes the root, which ends in '/': "open:R/brak|R/" becomes
    // "open:<root>brak|<root>".
    QString rooted(QString s) const { return s.replace(QLatin1String("R/"), m_disc->Root()); }
    QTreeView *tree() const { return gMenu(*m_form); }
    // An index below 0 leaves nothing selected. Otherwise the node becomes current and the only
    // one selected, which also puts its description in the pane.
    void select(int index)
    {
        tree()->selectionModel()->clearSelection();
        if (index >= 0)
            tree()->selectionModel()->setCurrentIndex(m_form->NodeIndex(index), QItemSelectionModel::ClearAndSelect);
    }
    // A point 4 pixels inside the row's left edge, at mid height: on the caption, not on the
    // expand button or the empty space to the right.
    QPoint captionPoint(int index) const
    {
        const QRect r = tree()->visualRect(m_form->NodeIndex(index));
        return QPoint(r.left() + 4, r.center().y());
    }

private slots:
    void initTestCase()
    {
        // The file and its parameters are joined by "|", as the expected lines in dispatch_data
        // write them.
        m_services.open = [this](const QString &file, const QString &params) { m_log << "open:" + file + "|" + params; };
        // With alpha set, PacesFades is false, so fades in these tests set their values without
        // waiting.
        m_services.alpha = [](QWidget *, uint8_t) {};
        // Every message box is logged with its text and answered as OK.
        m_services.messageBox = [this](const QString &t, const QString &, unsigned) {
            m_log << "box:" + t;
            return int(IDOK);
        };
        m_disc = std::make_unique<DiscFixture>(QString(), QStringLiteral("commands"));
        Application().ClearTerminate();
        m_form = std::make_unique<TForm1>(m_disc->Root());
        // Set before any command can open a copy, screenshot or about window.
        m_form->SetCommandWindows(&m_windows);
        m_form->show();
        // Collapsed rows have an empty visualRect, so every row is expanded for the clicks and
        // captionPoint to find it.
        tree()->expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Both counts come from the fixture's expected.h, so a changed disc fails here rather than
        // in a later test.
        QCOMPARE(int(m_form->Skin().Buttons().size()), CommandsDisc::kButtons);
        QCOMPARE(int(m_form->MenuRecs().size()), CommandsDisc::kItems);
    }
    void init() { m_log.clear(); }

    void dispatch_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("log");
        // selected is a menu index (-1 for none), code the command, index the link number, and log
        // the expected lines. Run, shot and copy with nothing selected log nothing.
        QTest::newRow("run, nothing selected") << -1 << int(cmdRun) << 0 << QStringList();
        QTest::newRow("shot, nothing selected") << -1 << int(cmdScreenshot) << 0 << QStringList();
        QTest::newRow("copy, nothing selected") << -1 << int(cmdCopy) << 0 << QStringList();
        // Opening logs the file and, after "|", its path up to and including the last separator,
        // '\' or '/': "R/Gry\Demo\setup.exe" is opened in "R/Gry\Demo\".
        QTest::newRow("run deep") << 3 << int(cmdRun) << 0 << QStringList{"open:R/Gry\\Demo\\setup.exe|R/Gry\\Demo\\"};
        // Only upper-case BRAK means no target. Lower-case "brak" is run as a file name.
        QTest::newRow("run lower-case brak") << 0 << int(cmdRun) << 0 << QStringList{"open:R/brak|R/"};
        QTest::newRow("run BRAK") << 4 << int(cmdRun) << 0 << QStringList();
        QTest::newRow("run empty = root") << 1 << int(cmdRun) << 0 << QStringList{"open:R/|R/"};
        QTest::newRow("shot") << 3 << int(cmdScreenshot) << 0 << QStringList{"shot:R/Zrzuty\\a.jpg"};
        QTest::newRow("shot BRAK") << 0 << int(cmdScreenshot) << 0 << QStringList();
        QTest::newRow("shot of child") << 4 << int(cmdScreenshot) << 0 << QStringList{"shot:R/c.jpg"};
        QTest::newRow("copy deep: no trailing separator") << 3 << int(cmdCopy) << 0 << QStringList{"copy:R/Gry\\Demo"};
        // A copy whose target is the root logs the root without its trailing '/', which dispatch
        // writes as ROOT.
        QTest::newRow("copy root target: the root") << 2 << int(cmdCopy) << 0 << QStringList{"copy:ROOT"};
        QTest::newRow("copy BRAK") << 5 << int(cmdCopy) << 0 << QStringList();
        QTest::newRow("open root") << -1 << int(cmdOpenRoot) << 0 << QStringList{"open:R/|R/"};
        // A link holding lower-case "http:\\" anywhere is opened as it stands. Any other link,
        // upper case or with forward slashes, is put under the disc root.
        QTest::newRow("link http") << -1 << int(cmdLink) << 0 << QStringList{"open:http:\\\\host\\page|http:\\\\host\\"};
        QTest::newRow("link upper case") << -1 << int(cmdLink) << 1 << QStringList{"open:R/HTTP:\\\\host|R/HTTP:\\\\"};
        QTest::newRow("link slashes") << -1 << int(cmdLink) << 2 << QStringList{"open:R/http://host/x|R/http://host/"};
        QTest::newRow("link empty") << -1 << int(cmdLink) << 3 << QStringList{"open:R/|R/"};
        QTest::newRow("link relative") << -1 << int(cmdLink) << 4 << QStringList{"open:R/Docs\\a b.txt|R/Docs\\"};
        QTest::newRow("link anywhere") << -1 << int(cmdLink) << 5 << QStringList{"open:x http:\\\\y|x http:\\\\"};
        // A link number past the disc's links does nothing.
        QTest::newRow("link, index outside") << -1 << int(cmdLink) << 99 << QStringList();
        QTest::newRow("about") << -1 << int(cmdAbout) << 0 << QStringList{"about"};
        // Code 0, the unused code 10 and 255 do nothing even with an item selected.
        QTest::newRow("none") << 3 << int(cmdNone) << 0 << QStringList();
        QTest::newRow("10") << 3 << 10 << 0 << QStringList();
        QTest::newRow("255") << 3 << 255 << 0 << QStringList();
    }
    void dispatch()
    {
        QFETCH(int, selected);
        QFETCH(int, code);
        QFETCH(int, index);
        QFETCH(QStringList, log);
        select(selected);
        // Cleared after select, so only what Funkcja logs is compared.
        m_log.clear();
        m_form->Funkcja(uint8_t(code), index);
        // ROOT is replaced first, by the root with its last '/' chopped; then the "R/" prefixes
        // are replaced. With root "/tmp/a-x1/", "copy:ROOT" becomes "copy:/tmp/a-x1".
        for (QString &line : log) {
            QString root = m_disc->Root();
            root.chop(1);
            line.replace(QLatin1String("ROOT"), root);
            line = rooted(line);
        }
        QCOMPARE(m_log, log);
    }

    void buttonReleases_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void buttonReleases()
    {
        QFETCH(int, button);
        // Button 0 opens link 0. A press and release on it opens it once, whichever mouse button
        // is used.
        TBatonG *link = m_form->Skin().Buttons()[0];
        QTest::mousePress(link, Qt::MouseButton(button), {}, QPoint(5, 5));
        QTest::mouseRelease(link, Qt::MouseButton(button), {}, QPoint(5, 5));
        QCOMPARE(m_log, QStringList{"open:http:\\\\host\\page|http:\\\\host\\"});
        // A button whose code needs a selection acts on the selected item, like the popup.
        select(3);
        m_log.clear();
        // Button 6 runs the selected item, here item 3.
        QTest::mouseRelease(m_form->Skin().Buttons()[6], Qt::MouseButton(button), {}, QPoint(5, 5));
        QCOMPARE(m_log, QStringList{rooted("open:R/Gry\\Demo\\setup.exe|R/Gry\\Demo\\")});
        m_log.clear();
        QTest::mouseRelease(m_form->Skin().Buttons()[7], Qt::MouseButton(button), {}, QPoint(5, 5)); // code 10
        QTest::mouseRelease(m_form->Skin().Buttons()[8], Qt::MouseButton(button), {}, QPoint(5, 5)); // code 0
        // Neither button's code does anything, so nothing is logged.
        QVERIFY(m_log.isEmpty());
    }

    void music()
    {
        // Either the disc has music or nothing has been loaded into the player.
        QVERIFY(!m_form->Music().MusicList().isEmpty() || m_form->Music().MP().FileName().isEmpty());
        // With an empty list the command tries to switch on and changes nothing.
        m_form->Funkcja(cmdMusic, 0);
        QVERIFY(m_form->Music().MP().FileName().isEmpty());
        // A second call, which would switch the music back, also leaves no file loaded.
        m_form->Funkcja(cmdMusic, 0);
        QVERIFY(m_form->Music().MP().FileName().isEmpty());
    }

    void description_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one") << 0 << QStringList{"one"};
        QTest::newRow("two") << 1 << QStringList{"A", "B"};
        QTest::newRow("none") << 2 << QStringList();
        // Item 3's text keeps its empty middle line.
        QTest::newRow("empty line, tail dropped") << 3 << QStringList{"A", "", "B"};
    }
    void description()
    {
        QFETCH(int, index);
        QFETCH(QStringList, lines);
        select(index);
        QCOMPARE(m_form->OpisLines(), lines);
    }

    // A description far longer than the pane, on a disc of its own (the records are read from
    // the menu file only).
    void longDescriptionFromTop()
    {
        // Two hundred lines, each followed by the 0x05 byte, which OpisLines must count as 200
        // lines.
        QByteArray text;
        for (int i = 0; i < 200; ++i)
            text += "line " + QByteArray::number(i) + "\x05";
        DiscFixture disc(QString(), QStringLiteral("commands"));
        // The menu has two items, so index 1 is the one with the long text.
        disc.Write(QStringLiteral("Dane/Menu.vnlm"), ContentBytes::MenuHead("Long") + ContentBytes::Item("0")
                                                         + ContentBytes::Item("0", "Long", "BRAK", "BRAK", text)
                                                         + ContentBytes::kMenuEnd);
        Application().ClearTerminate();
        TForm1 form(disc.Root());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Item 0 is selected first, so the pane changes from another description to the long one.
        // Its scroll bar and cursor must then be back at the top.
        gMenu(form)->selectionModel()->setCurrentIndex(form.NodeIndex(0), QItemSelectionModel::ClearAndSelect);
        gMenu(form)->selectionModel()->setCurrentIndex(form.NodeIndex(1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(form.OpisLines().size(), 200);
        QCOMPARE(gOpis(form)->verticalScrollBar()->value(), 0);
        QCOMPARE(gOpis(form)->textCursor().position(), 0);
    }

    void leftClickSelects()
    {
        select(0);
        // A left click on row 3's caption selects it and shows its description, replacing row 0's.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, captionPoint(3));
        QCOMPARE(m_form->SelectedIndex(), 3);
        QCOMPARE(m_form->OpisLines(), QStringList({"A", "", "B"}));
    }

    void rightClickPopup_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("shot");
        // run is the expected state of Uruchom and Kopiuj1, and shot that of Screenshot1. Row 4
        // can only be screenshot, and row 0 (lower-case brak) can only be run.
        QTest::newRow("both") << 3 << true << true;
        QTest::newRow("neither") << 5 << false << false;
        QTest::newRow("screenshot only") << 4 << false << true;
        QTest::newRow("lower-case brak runs") << 0 << true << false;
    }
    void rightClickPopup()
    {
        QFETCH(int, index);
        QFETCH(bool, run);
        QFETCH(bool, shot);
        // Row 1 is selected first, so the right click itself must move the selection.
        select(1);
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, captionPoint(index));
        QCOMPARE(m_form->SelectedIndex(), index);
        QVERIFY(PopMenu(*m_form)->isVisible());
        QCOMPARE(Uruchom(*m_form)->isEnabled(), run);
        QCOMPARE(Kopiuj1(*m_form)->isEnabled(), run);
        QCOMPARE(Screenshot1(*m_form)->isEnabled(), shot);
        // The popup is hidden first; the action triggered after it must still act on the
        // right-clicked item and log one line.
        PopMenu(*m_form)->hide();
        // The popup's commands act on the right-clicked item.
        if (run) {
            m_log.clear();
            Uruchom(*m_form)->trigger();
            QCOMPARE(m_log.size(), 1);
        }
    }

    void clickBelowLastRow()
    {
        select(1);
        const QString before = gOpis(*m_form)->toPlainText();
        // 3 pixels above the viewport's bottom, a point that the next line checks is below every
        // row.
        const QPoint below(20, tree()->viewport()->height() - 3);
        QVERIFY(!tree()->indexAt(below).isValid());
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, below);
        // A right click on empty space opens no popup and leaves the selection and the description
        // as they were.
        QVERIFY(!PopMenu(*m_form)->isVisible());
        QCOMPARE(m_form->SelectedIndex(), 1);
        QCOMPARE(gOpis(*m_form)->toPlainText(), before);
    }

    void doubleClick()
    {
        select(3);
        m_log.clear();
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, captionPoint(3));
        QCOMPARE(m_log, QStringList{rooted("open:R/Gry\\Demo\\setup.exe|R/Gry\\Demo\\")});
        // On the expand button, or far right of the caption, nothing runs.
        m_log.clear();
        const QRect r = tree()->visualRect(m_form->NodeIndex(3));
        // 8 pixels left of the row is the expand button; 4 pixels from the viewport's right edge
        // is past the caption.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - 8, r.center().y()));
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(tree()->viewport()->width() - 4, r.center().y()));
        QVERIFY(m_log.isEmpty());
    }

    void keyboard()
    {
        select(0);
        tree()->setFocus();
        // Down moves the selection to the next row, item 1, and shows its description.
        QTest::keyClick(tree(), Qt::Key_Down);
        QCOMPARE(m_form->SelectedIndex(), 1);
        QCOMPARE(m_form->OpisLines(), QStringList({"A", "B"}));
    }

    void keyboardCommands()
    {
        select(3);
        tree()->setFocus();
        m_log.clear();
        // Return runs the selected item as a double click does; the Menu key opens the popup for
        // it.
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(m_log, QStringList{rooted("open:R/Gry\\Demo\\setup.exe|R/Gry\\Demo\\")});
        QTest::keyClick(tree(), Qt::Key_Menu);
        QVERIFY(PopMenu(*m_form)->isVisible());
        QCOMPARE(Screenshot1(*m_form)->isEnabled(), true);
        PopMenu(*m_form)->hide();
    }

    // A right or middle press on the background or the title, released over the link
    // button, opens the link once; a left one does not (it holds the pointer).
    void releaseOverButtonFromElsewhere_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("opened");
        QTest::newRow("background right") << "Image1" << int(Qt::RightButton) << 1;
        QTest::newRow("background middle") << "Image1" << int(Qt::MiddleButton) << 1;
        QTest::newRow("title right") << "gNazwa" << int(Qt::RightButton) << 1;
        QTest::newRow("background left") << "Image1" << int(Qt::LeftButton) << 0;
    }
    void releaseOverButtonFromElsewhere()
    {
        QFETCH(QString, pressed);
        QFETCH(int, button);
        QFETCH(int, opened);
        QWidget *from = m_form->findChild<QWidget *>(pressed);
        QVERIFY(from);
        const QPoint over = m_form->Skin().Buttons()[0]->geometry().center();
        const QPointF local = from->mapFrom(m_form.get(), over);
        // Only a release is sent, with no press before it, straight to the widget that would hold
        // the pointer, at the point over button 0. After a release no buttons are still held.
        QMouseEvent release(QEvent::MouseButtonRelease, local, from->mapToGlobal(local), Qt::MouseButton(button),
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(from, &release);
        // The link is opened exactly as many times as the row expects, and nothing else is logged.
        QCOMPARE(m_log.count(QStringLiteral("open:http:\\\\host\\page|http:\\\\host\\")), opened);
        QCOMPARE(m_log.size(), opened);
    }

    void dragAcrossRowsKeepsPressedRow()
    {
        select(0);
        QWidget *vp = tree()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, captionPoint(3));
        QCOMPARE(m_form->SelectedIndex(), 3);
        // Moves with the left button held, over rows 4, 5 and 0.
        for (int to : {4, 5, 0}) {
            QMouseEvent move(QEvent::MouseMove, captionPoint(to), vp->mapToGlobal(captionPoint(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, captionPoint(0));
        // The selection stays on the row where the press happened, not the row of the release.
        QCOMPARE(m_form->SelectedIndex(), 3);
        QCOMPARE(m_form->OpisLines(), QStringList({"A", "", "B"}));
    }

    void ctrlClickKeepsSelection()
    {
        select(3);
        // Ctrl+click on the selected row, and Ctrl+Space, leave it selected, so Run still finds
        // it.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, captionPoint(3));
        QCOMPARE(m_form->SelectedIndex(), 3);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(m_form->SelectedIndex(), 3);
        m_log.clear();
        m_form->Funkcja(cmdRun, 0);
        QCOMPARE(m_log.size(), 1);
        // Ctrl+click on another row selects that one.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, captionPoint(5));
        QCOMPARE(m_form->SelectedIndex(), 5);
    }

    void popupKeysOpenUnderRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void popupKeysOpenUnderRow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        select(4);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(PopMenu(*m_form)->isVisible());
        // The popup's top must be within 2 pixels of the row's bottom edge in screen coordinates,
        // and not left of the row.
        const QRect row = tree()->visualRect(m_form->NodeIndex(4));
        const QPoint under = tree()->viewport()->mapToGlobal(row.bottomLeft());
        QVERIFY2(qAbs(PopMenu(*m_form)->y() - under.y()) <= 2, qPrintable(QStringLiteral("popup at %1, row ends at %2")
                                                                          .arg(PopMenu(*m_form)->y()).arg(under.y())));
        QVERIFY(PopMenu(*m_form)->x() >= under.x());
        QCOMPARE(Uruchom(*m_form)->isEnabled(), false);
        QCOMPARE(Screenshot1(*m_form)->isEnabled(), true);
        PopMenu(*m_form)->hide();
        // F10 alone is not the popup key.
        QTest::keyClick(tree(), Qt::Key_F10);
        QVERIFY(!PopMenu(*m_form)->isVisible());
    }

    // Tab goes through the controls in the order of their places, row by row: the first
    // button (top 10, left 10), the tree (10, 100), the pane (10, 260), then the buttons.
    void tabOrderByPlace()
    {
        // The window must be active for the focus and Tab keys to reach its widgets.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->Skin().Buttons()[0]->setFocus(Qt::TabFocusReason);
        QList<QWidget *> seen;
        // Records the focused widget before each of five Tabs, starting at button 0.
        for (int i = 0; i < 5; ++i) {
            seen << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        const TGBatonArray &buttons = m_form->Skin().Buttons();
        const QList<QWidget *> expected{buttons[0], gMenu(*m_form), gOpis(*m_form), buttons[1], buttons[2]};
        QCOMPARE(seen, expected);
        // Neither background picture takes focus, so Tab passes over them.
        QCOMPARE(gTlo(*m_form)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(Image1(*m_form)->focusPolicy(), Qt::NoFocus);
        // Enter on a focused button runs its command as a release would.
        m_form->Skin().Buttons()[0]->setFocus(Qt::TabFocusReason);
        m_log.clear();
        QTest::keyClick(m_form->Skin().Buttons()[0], Qt::Key_Return);
        QCOMPARE(m_log, QStringList{"open:http:\\\\host\\page|http:\\\\host\\"});
    }

    void accessibleNames()
    {
        // The skin names its buttons "b"; a button without a name is called by its command.
        for (TBatonG *b : m_form->Skin().Buttons())
            QCOMPARE(b->accessibleName(), QStringLiteral("b"));
        // Without a name, a button falls back to its command's name; an unknown code such as 200
        // gets the generic name.
        QCOMPARE(CommandName(cmdRun), QStringLiteral("Uruchom"));
        QCOMPARE(CommandName(cmdClose), QStringLiteral("Zamknij"));
        QCOMPARE(CommandName(200), QStringLiteral("Przycisk"));
        for (QWidget *w : {static_cast<QWidget *>(gMenu(*m_form)), static_cast<QWidget *>(gOpis(*m_form)),
                           static_cast<QWidget *>(gTlo(*m_form)), static_cast<QWidget *>(Image1(*m_form))})
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        // Screen readers get push buttons they can press, the two background pictures as
        // decorations to pass over, and a title for the tree's one column.
        for (TBatonG *b : m_form->Skin().Buttons()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
            // Each button reports the Button role and offers the press action.
            QCOMPARE(a->role(), QAccessible::Button);
            QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        for (TImage *w : {static_cast<TImage *>(gTlo(*m_form)), Image1(*m_form)}) {
            QVERIFY(w->Decoration());
            QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Graphic);
        }
        QCOMPARE(gMenu(*m_form)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Menu"));
    }

    // The toolkit's own texts are Polish whatever the locale.
    void toolkitSpeaksPolish()
    {
        // The test fails, rather than skips, when the Polish catalogue is missing.
        const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pl.qm");
        if (!QFile::exists(catalogue))
            QFAIL("qtbase_pl.qm is not installed (Debian package qt6-translations-l10n)");
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Tak"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nie"));
        // The data size must not be written with the English word.
        QVERIFY(!QLocale().formattedDataSize(2048).contains(QLatin1String("byte")));
    }

    void fadeStepByCorner_data()
    {
        QTest::addColumn<int>("corner");
        // A count of 1 means only the final value is set. Otherwise the count is the start value
        // twice, then the steps, then the final value. Corners from -5 to 20 give 17 steps, 21 to
        // 60 give 11, and 61 to 200 give 5; the rows test the edge of each band.
        QTest::addColumn<int>("values"); // values set by an activation
        QTest::newRow("-1") << -1 << 1;
        QTest::newRow("-5") << -5 << 2 + 17 + 1;
        QTest::newRow("20") << 20 << 2 + 17 + 1;
        QTest::newRow("21") << 21 << 2 + 11 + 1;
        QTest::newRow("60") << 60 << 2 + 11 + 1;
        QTest::newRow("61") << 61 << 2 + 5 + 1;
        QTest::newRow("200") << 200 << 2 + 5 + 1;
        QTest::newRow("201") << 201 << 1;
    }
    void fadeStepByCorner()
    {
        QFETCH(int, corner);
        QFETCH(int, values);
        // The corner is the skin's: a window of its own per corner.
        DiscFixture disc(QString(), QStringLiteral("commands"));
        // The skin's first line gets the corner as its first number.
        disc.ReplaceLine(QStringLiteral("Dane/Skin.vnls"), 0, ContentBytes::Numbers({corner, 300, 400}));
        Application().ClearTerminate();
        TForm1 form(disc.Root());
        QCOMPARE(form.Skin().Tlo().Corner, corner);
        QList<int> set;
        {
            // A local TestServices stands in front of m_services only within this block, so it
            // records FormActivate's values alone; m_services is back once the block ends.
            TestServices watch;
            watch.alpha = [&](QWidget *, uint8_t v) { set << v; };
            form.FormActivate();
        }
        QCOMPARE(set.size(), values);
        // The fade ends with the window fully opaque.
        QCOMPARE(set.last(), 255);
    }

    void closeEndsWindow()
    {
        // Runs last, since test slots run in the order they are declared, and it hides the shared
        // window.
        m_form->Funkcja(cmdClose, 0);
        QVERIFY(!m_form->isVisible());
    }
};

// Runs the tests under the program's own TApplication.
VORNELLE_TEST_MAIN(TestCommands)
#include "test_commands.moc"
