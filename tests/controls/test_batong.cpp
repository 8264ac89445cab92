#include "TestMain.h"

#include "controls/BatonG.h"
#include "controls/PointerRouter.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

TPicture solid(QColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    TPicture p;
    p.SetImage(image, true);
    return p;
}

// Which of the three pictures the button displays: A, B (hover), C (click), or - for none.
char shown(const TBatonG &b)
{
    if (b.Picture().Empty())
        return '-';
    const QRgb c = b.Picture().Image().pixel(0, 0);
    return c == qRgb(255, 0, 0) ? 'A' : c == qRgb(0, 255, 0) ? 'B' : c == qRgb(0, 0, 255) ? 'C' : '?';
}

void enter(TBatonG &b)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), b.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&b, &e);
}

void leave(TBatonG &b)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &e);
}

} // namespace

class TestBatonG : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;

    TBatonG *make(bool click, bool over)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(200, 200);
        auto *b = new TBatonG(m_window.get());
        b->SetObraz(solid(Qt::red));
        b->SetObrazClick(solid(Qt::blue));
        b->SetObrazOver(solid(Qt::green));
        b->SetCzy_Click(click);
        b->SetCzy_Over(over);
        b->SetWaitTime(0);
        b->setGeometry(10, 10, 50, 50);
        m_window->show();
        return b;
    }

private slots:
    void defaults()
    {
        TBatonG b;
        QCOMPARE(b.WaitTime(), uint16_t(100));
        QVERIFY(b.Czy_Click());
        QVERIFY(b.Czy_Over());
        QVERIFY(b.Obraz()->Empty() && b.ObrazClick()->Empty() && b.ObrazOver()->Empty());
        QVERIFY(b.Picture().Empty());
        QCOMPARE(b.size(), QSize(105, 105));
    }

    // Each step: e = enter, l = leave, p = left press, r = left release, R = right release
    // over the button, m = middle press; the expected picture after each step.
    void stateTable_data()
    {
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("pictures");
        QTest::newRow("both: whole click") << true << true << "eprl" << "BCBA";
        QTest::newRow("both: dragged off") << true << true << "eplr" << "BCAB";
        QTest::newRow("both: right click") << true << true << "eR" << "BB";
        QTest::newRow("both: middle press") << true << true << "em" << "BB";
        QTest::newRow("click only") << true << false << "eprl" << "ACAA";
        QTest::newRow("over only") << false << true << "eprl" << "BBBA";
        QTest::newRow("neither") << false << false << "eprl" << "AAAA";
    }
    void stateTable()
    {
        QFETCH(bool, click);
        QFETCH(bool, over);
        QFETCH(QString, steps);
        QFETCH(QString, pictures);
        TBatonG *b = make(click, over);
        QCOMPARE(shown(*b), 'A');
        QString got;
        for (QChar s : steps) {
            switch (s.toLatin1()) {
            case 'e': enter(*b); break;
            case 'l': leave(*b); break;
            case 'p': QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5)); break;
            case 'r': QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5)); break;
            case 'R': QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(5, 5)); break;
            case 'm': QTest::mousePress(b, Qt::MiddleButton, {}, QPoint(5, 5)); break;
            }
            got += QLatin1Char(shown(*b));
        }
        QCOMPARE(got, pictures);
    }

    // Screen readers: a picture button is a push button under its name that they can press,
    // as Space would; the window's background is a decoration they pass over; a picture is a
    // graphic.
    void screenReaders_data()
    {
        QTest::addColumn<int>("kind"); // 0 button, 1 decoration button, 2 picture
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("pressable");
        QTest::addColumn<bool>("invisible");
        QTest::newRow("button") << 0 << int(QAccessible::Button) << true << false;
        QTest::newRow("background") << 1 << int(QAccessible::Graphic) << false << true;
        QTest::newRow("picture") << 2 << int(QAccessible::Graphic) << false << false;
    }

    void screenReaders()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        QFETCH(bool, pressable);
        QFETCH(bool, invisible);
        TBatonG *b = make(true, true);
        TImage *control = b;
        if (kind == 1)
            b->SetDecoration(true);
        if (kind == 2) {
            control = new TImage(m_window.get());
            control->show();
        }
        control->setAccessibleName(QStringLiteral("Uruchom"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
        QVERIFY(a);
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Uruchom"));
        QCOMPARE(bool(a->state().invisible), invisible);
        QVERIFY(a->actionInterface());
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(a->actionInterface()->actionNames().contains(press), pressable);
        QSignalSpy ups(control, &TImage::OnMouseUp);
        a->actionInterface()->doAction(press);
        QCOMPARE(ups.count(), pressable ? 1 : 0);
        if (pressable)
            QCOMPARE(ups.first().at(1).value<Qt::MouseButton>(), Qt::LeftButton);
    }

    void eventsInOrder()
    {
        TBatonG *b = make(true, true);
        QStringList events;
        connect(b, &TBatonG::OnMouseEnter, this, [&] { events << "enter:" + QString(shown(*b)); });
        connect(b, &TBatonG::OnMouseLeave, this, [&] { events << "leave:" + QString(shown(*b)); });
        connect(b, &TImage::OnMouseDown, this, [&](QObject *, Qt::MouseButton) { events << "down:" + QString(shown(*b)); });
        connect(b, &TImage::OnClick, this, [&] { events << "click:" + QString(shown(*b)); });
        connect(b, &TImage::OnMouseUp, this, [&](QObject *s, Qt::MouseButton button) {
            QCOMPARE(s, b);
            events << QString("up%1:").arg(button == Qt::LeftButton ? "L" : "R") + QString(shown(*b));
        });
        enter(*b);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(5, 5));
        leave(*b);
        // Enter is raised before the hover picture, leave before the normal one; the release
        // event comes after the button has switched back to its hover picture.
        QCOMPARE(events, QStringList({"enter:A", "down:C", "click:C", "upL:B", "upR:B", "leave:B"}));
    }

    void waitBlocksBeforeRelease()
    {
        TBatonG *b = make(true, true);
        b->SetWaitTime(120);
        QElapsedTimer clock;
        qint64 at = -1;
        connect(b, &TImage::OnMouseUp, this, [&] { at = clock.elapsed(); });
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        clock.start();
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY2(at >= 115, qPrintable(QString::number(at)));
        // Without a hover picture there is no wait.
        b->SetCzy_Over(false);
        clock.restart();
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY2(at < 100, qPrintable(QString::number(at)));
    }

    void dragOffWhilePressed()
    {
        TBatonG *b = make(true, true);
        QStringList events;
        connect(b, &TBatonG::OnMouseEnter, this, [&] { events << "enter"; });
        connect(b, &TBatonG::OnMouseLeave, this, [&] { events << "leave"; });
        enter(*b);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QMouseEvent out(QEvent::MouseMove, QPointF(80, 5), b->mapToGlobal(QPointF(80, 5)), Qt::NoButton,
                        Qt::LeftButton, {});
        QCoreApplication::sendEvent(b, &out);
        QCOMPARE(shown(*b), 'A');
        QMouseEvent back(QEvent::MouseMove, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(b, &back);
        QCOMPARE(shown(*b), 'B');
        QCoreApplication::sendEvent(b, &out);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(80, 5));
        QCOMPARE(shown(*b), 'B');
        // The window system's own leave after the release is the same crossing: the hover
        // picture stays until the pointer comes back and leaves again.
        leave(*b);
        QCOMPARE(shown(*b), 'B');
        enter(*b);
        leave(*b);
        QCOMPARE(shown(*b), 'A');
        QCOMPARE(events, QStringList({"enter", "leave", "enter", "leave", "enter", "leave"}));
    }

    void pictureSetters()
    {
        TBatonG *b = make(false, false);
        b->SetObrazClick(solid(Qt::yellow)); // ignored while the flag is off
        b->SetCzy_Click(true);
        QCOMPARE(b->ObrazClick()->Image().pixel(0, 0), qRgb(0, 0, 255));
        b->SetCzy_Over(true);
        enter(*b);
        b->SetObraz(solid(Qt::red)); // shown at once, even under the pointer
        QCOMPARE(shown(*b), 'A');
    }

    void emptyHoverBlanks()
    {
        TBatonG *b = make(true, true);
        b->ObrazOver()->Clear();
        enter(*b);
        QCOMPARE(shown(*b), '-');
        leave(*b);
        QCOMPARE(shown(*b), 'A');
    }

    void transparentKeysBottomLeft()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 3, qRgb(255, 0, 255));
        image.setPixel(2, 1, qRgb(255, 0, 255));
        TPicture p;
        p.SetImage(image, true);
        const QImage keyed = p.TransparentPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(keyed.pixel(0, 3)), 0);
        QCOMPARE(qAlpha(keyed.pixel(2, 1)), 0);
        QCOMPARE(qAlpha(keyed.pixel(1, 1)), 255);
        // Pictures of other kinds are never keyed.
        TPicture jpegLike;
        jpegLike.SetImage(image, false);
        QVERIFY(!jpegLike.TransparentPixmap().hasAlphaChannel());
    }
    void keyRunsReleaseStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void keyRunsReleaseStep()
    {
        QFETCH(int, key);
        TBatonG *b = make(true, true);
        b->SetWaitTime(60);
        QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        QSignalSpy ups(b, &TImage::OnMouseUp);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(b, Qt::Key(key));
        // As a release: the wait, the hover picture, then one OnMouseUp.
        QCOMPARE(ups.count(), 1);
        QVERIFY(clock.elapsed() >= 55);
        QCOMPARE(shown(*b), 'B');
        // Other keys do nothing.
        QTest::keyClick(b, Qt::Key_A);
        QTest::keyClick(b, Qt::Key_Tab);
        QCOMPARE(ups.count(), 1);
    }

    void focusMarkOverPicture()
    {
        TBatonG *b = make(true, true);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        b->clearFocus(); // the active window may have given it the focus already
        const QImage plain = b->grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        const QImage marked = b->grab().toImage();
        QVERIFY(marked != plain);
        // The mark lies over the picture's edge, the middle shows the picture as before.
        QCOMPARE(marked.pixel(25, 25), plain.pixel(25, 25));
        b->clearFocus();
        QCOMPARE(b->grab().toImage(), plain);
    }

    // A right or middle press on some other control of the window, released over a button,
    // reaches that button; while it is held, the pictures follow the pointer.
    void otherButtonsRouted_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void otherButtonsRouted()
    {
        QFETCH(int, button);
        const auto held = Qt::MouseButton(button);
        TBatonG *b = make(true, true);
        auto *title = new QLabel(QStringLiteral("title"), m_window.get());
        title->setGeometry(100, 100, 80, 20);
        title->show();
        auto *other = new TBatonG(m_window.get());
        other->setGeometry(100, 10, 50, 50);
        other->show();
        new TPointerRouter(m_window.get());
        QSignalSpy ups(b, &TImage::OnMouseUp);
        QSignalSpy otherUps(other, &TImage::OnMouseUp);
        QSignalSpy enters(b, &TBatonG::OnMouseEnter);
        QSignalSpy leaves(b, &TBatonG::OnMouseLeave);

        auto send = [](QWidget *to, QEvent::Type type, QPoint windowPos, Qt::MouseButton which, Qt::MouseButtons buttons) {
            const QPointF local = to->mapFrom(to->window(), windowPos);
            QMouseEvent e(type, local, to->mapToGlobal(local), which, buttons, Qt::NoModifier);
            QApplication::sendEvent(to, &e);
        };
        // Held over the button: its hover picture; off it again: its normal picture.
        send(title, QEvent::MouseMove, QPoint(30, 30), Qt::NoButton, held);
        QCOMPARE(enters.count(), 1);
        QCOMPARE(shown(*b), 'B');
        send(title, QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, held);
        QCOMPARE(leaves.count(), 1);
        QCOMPARE(shown(*b), 'A');
        // Released over it: its release step and command, once.
        send(title, QEvent::MouseButtonRelease, QPoint(30, 30), held, Qt::NoButton);
        QCOMPARE(ups.count(), 1);
        QCOMPARE(ups.at(0).at(1).value<Qt::MouseButton>(), held);
        // Pressed on one button, released over another: the other one's.
        send(b, QEvent::MouseButtonRelease, QPoint(120, 30), held, Qt::NoButton);
        QCOMPARE(otherUps.count(), 1);
        QCOMPARE(ups.count(), 1);
        // Released over nothing: nothing.
        send(b, QEvent::MouseButtonRelease, QPoint(190, 190), held, Qt::NoButton);
        QCOMPARE(ups.count(), 1);
        QCOMPARE(otherUps.count(), 1);
        // The left button holds the pointer: its release stays with the pressed control.
        send(b, QEvent::MouseButtonRelease, QPoint(120, 30), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(ups.count(), 2);
        QCOMPARE(otherUps.count(), 1);
    }
};

VORNELLE_TEST_MAIN(TestBatonG)
#include "test_batong.moc"
