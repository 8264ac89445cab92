/*
 * Drives a TMenuTree over a three-row QStandardItemModel by sending synthetic mouse and key events
 * straight to the tree or its viewport, and checks the outcome through QSignalSpy and the
 * selection model. init fills the model and builds a fresh, shown tree before every test, and
 * cleanup destroys that tree, so no test sees another's current item, selection or remembered
 * press. Points come from visualRect, so they are in viewport coordinates, which is where click
 * delivers them.
 */
#include "TestMain.h"

#include "controls/MenuTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// On release the held-buttons set is empty, as after a real release, while a press or double-click
// reports its own button as held; the global position is derived from the widget so both
// coordinates agree.
void click(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = {})
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// The tree's own rules of presses and keys, seen through its signals.
class TestMenuTree : public QObject
{
    Q_OBJECT

    QStandardItemModel m_model;
    std::unique_ptr<TMenuTree> m_tree;

    // Centre of a row's cell in viewport coordinates, the space click expects.
    QPoint rowPoint(int row) const { return m_tree->visualRect(m_model.index(row, 0)).center(); }

private slots:
    void init()
    {
        // The model is a member kept across tests, so without clearing, rows would pile up from
        // one test to the next.
        m_model.clear();
        for (const char *caption : {"Pierwszy", "Drugi", "Trzeci"})
            m_model.appendRow(new QStandardItem(QString::fromUtf8(caption)));
        m_tree = std::make_unique<TMenuTree>();
        m_tree->setHeaderHidden(true);
        m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
        m_tree->setModel(&m_model);
        // The double-click test expects a point near the viewport's bottom to lie below all three
        // rows, which this height leaves room for.
        m_tree->resize(200, 120);
        m_tree->show();
    }

    void cleanup() { m_tree.reset(); }

    void leftPressIsReportedAtOnceAndSelects()
    {
        QSignalSpy down(m_tree.get(), &TMenuTree::OnMouseDown);
        const QPoint at = rowPoint(1);
        click(m_tree->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, at);
        QCOMPARE(down.size(), 1);
        QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(down[0][1].toPoint(), at);
        QCOMPARE(m_tree->currentIndex().row(), 1);
    }

    // The first release reports the point of the press (row 2), not of the release (row 0); a
    // second release with no new press adds nothing, so each remembered press is spent once.
    void rightPressIsReportedOnReleaseAtThePressPlace()
    {
        QSignalSpy down(m_tree.get(), &TMenuTree::OnMouseDown);
        const QPoint pressed = rowPoint(2);
        click(m_tree->viewport(), QEvent::MouseButtonPress, Qt::RightButton, pressed);
        QCOMPARE(down.size(), 0);
        click(m_tree->viewport(), QEvent::MouseButtonRelease, Qt::RightButton, rowPoint(0));
        QCOMPARE(down.size(), 1);
        QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(down[0][1].toPoint(), pressed);
        // A release without its press reports nothing.
        click(m_tree->viewport(), QEvent::MouseButtonRelease, Qt::RightButton, pressed);
        QCOMPARE(down.size(), 1);
    }

    // In SingleSelection, Qt's item views let Ctrl+click deselect the selected item; here row 0
    // must stay selected.
    void ctrlClickKeepsTheSelection()
    {
        click(m_tree->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, rowPoint(0));
        click(m_tree->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, rowPoint(0));
        QVERIFY(m_tree->selectionModel()->isSelected(m_model.index(0, 0)));
        click(m_tree->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, rowPoint(0), Qt::ControlModifier);
        click(m_tree->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, rowPoint(0), Qt::ControlModifier);
        QVERIFY(m_tree->selectionModel()->isSelected(m_model.index(0, 0)));
    }

    void keysOfTheCurrentItem_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("withCurrent");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("popups");
        // Return and keypad Enter raise OnRunKey, the Menu key and Shift+F10 raise OnPopupKey, F10
        // alone raises nothing, and with no current item no key raises anything.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << 1 << 0;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 0 << true << 1 << 0;
        QTest::newRow("menu key") << int(Qt::Key_Menu) << 0 << true << 0 << 1;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true << 0 << 1;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << 0 << true << 0 << 0;
        QTest::newRow("Enter, nothing current") << int(Qt::Key_Return) << 0 << false << 0 << 0;
        QTest::newRow("menu key, nothing current") << int(Qt::Key_Menu) << 0 << false << 0 << 0;
    }

    void keysOfTheCurrentItem()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, withCurrent);
        QFETCH(int, runs);
        QFETCH(int, popups);
        m_tree->setCurrentIndex(withCurrent ? m_model.index(1, 0) : QModelIndex());
        QSignalSpy run(m_tree.get(), &TMenuTree::OnRunKey);
        // The key is then sent through ::key, because the QFETCH variable named key hides the
        // helper of that name.
        QSignalSpy popup(m_tree.get(), &TMenuTree::OnPopupKey);
        ::key(m_tree.get(), key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(run.size(), runs);
        QCOMPARE(popup.size(), popups);
        if (popups) {
            const QRect r = m_tree->visualRect(m_model.index(1, 0));
            // OnPopupKey carries the centre of the current row's cell and a global point on the
            // row's bottom edge, 4 pixels in from its left.
            QCOMPARE(popup[0][0].toPoint(), r.center());
            QCOMPARE(popup[0][1].toPoint(), m_tree->viewport()->mapToGlobal(QPoint(r.left() + 4, r.bottom())));
        }
    }

    void doubleClickOnTheCaptionOnly()
    {
        QSignalSpy dbl(m_tree.get(), &TMenuTree::OnDblClick);
        const QRect cell = m_tree->visualRect(m_model.index(0, 0));
        const QPoint onCaption(cell.left() + 2, cell.center().y());
        const QPoint rightOfCaption(cell.right() - 2, cell.center().y());
        // OnItem holds on the caption text only: not on the empty part of the row to its right,
        // nor on empty space below the rows.
        QVERIFY(m_tree->OnItem(onCaption));
        QVERIFY(!m_tree->OnItem(rightOfCaption));
        QVERIFY(!m_tree->OnItem(QPoint(cell.left() + 2, m_tree->viewport()->height() - 2)));
        click(m_tree->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, onCaption);
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl[0][0].toPoint(), onCaption);
        // A right-button double-click does not raise OnDblClick.
        click(m_tree->viewport(), QEvent::MouseButtonDblClick, Qt::RightButton, onCaption);
        QCOMPARE(dbl.size(), 1);
    }
};

VORNELLE_TEST_MAIN(TestMenuTree)
#include "test_menutree.moc"
