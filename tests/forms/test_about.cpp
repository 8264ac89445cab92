/*
 * Tests the about window TF_Info and its TWLabelLink control against faked TestServices. The open
 * hook records each address opened as "file|params" in m_opened, and the alpha hook records every
 * blend value set on the form named F_Info in m_alpha. Modal showings are driven by WhenModal,
 * which waits until the form is fully faded in (alpha 255) before reading its labels and closing
 * it, so the recorded alpha list covers the whole fade in and out. Mouse entry and leave are sent
 * as raw events through hover, so no real pointer is needed.
 */
#include "ModalDriver.h"
#include "FadeValues.h"
#include "TestMain.h"
#include "TestServices.h"

#include "controls/Image.h"
#include "controls/WLabelLink.h"
#include "forms/U_Info.h"
#include "desktop/Shell.h"
#include "desktop/U_Blend.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Reads the colour the label paints its text with; the hover tests compare it before and after
// entry.
QColor textColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// Sends an enter event at local point (2, 2), with its global position mapped from the widget, or
// a plain Leave event; sendEvent delivers it synchronously, so the colour can be checked right
// after the call.
void hover(QWidget *w, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    // Each call of the open service as "file|params", in order; a link with empty params records
    // as "address|".
    QStringList m_opened;
    // Blend values set on F_Info only, so fades of other windows do not mix in.
    QList<int> m_alpha;

private slots:
    void initTestCase()
    {
        // Hooks are set once for the whole case; init clears what they recorded before each test
        // function.
        m_services.open = [this](const QString &file, const QString &params) { m_opened << file + "|" + params; };
        m_services.alpha = [this](QWidget *form, uint8_t value) {
            if (form->objectName() == QLatin1String("F_Info"))
                m_alpha << value;
        };
    }
    void init()
    {
        m_opened.clear();
        m_alpha.clear();
    }

    // Checks the form as built, before any showing: layout, the link's address equal to its shown
    // text, colours, font, and a blend value that starts at 0.
    void window()
    {
        TF_Info form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Vornelle 3"));
        QCOMPARE(form.size(), QSize(269, 288));
        QCOMPARE(form.Image1->geometry(), QRect(0, 0, 269, 160));
        QVERIFY(!form.Image1->Picture().Empty());
        QCOMPARE(form.L_ProgName->geometry(), QRect(4, 165, 261, 32));
        QCOMPARE(form.L_ProgRight->geometry(), QRect(4, 215, 261, 32));
        QCOMPARE(form.L_Link->geometry(), QRect(29, 260, 208, 18));
        QCOMPARE(form.L_Link->LINK(), form.L_Link->text());
        QVERIFY(form.L_Link->LINK().startsWith(QLatin1String("http://")));
        QCOMPARE(textColor(form.L_Link), QColor(Qt::red));
        QCOMPARE(form.L_Link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(textColor(form.L_ProgName), QColor(Qt::white));
        QVERIFY(form.L_ProgName->font().bold());
        QCOMPARE(form.L_ProgName->font().pixelSize(), 13);
        QCOMPARE(AlphaBlendValue(&form), uint8_t(0));
    }

    // Each showing sets the texts anew and fades in; each close fades out.
    void activationTwice()
    {
        TF_Info form;
        for (int round = 0; round < 2; ++round) {
            // Stale texts show whether the showing itself rewrites the labels; the step reads them
            // only after the fade-in has reached 255.
            form.L_ProgName->setText(QStringLiteral("stale"));
            form.L_ProgRight->setText(QStringLiteral("stale"));
            m_alpha.clear();
            QString name;
            QString right;
            QList<int> atOpen;
            WhenModal([](QWidget *w) { return AlphaBlendValue(w) == 255; },
                      [&](QWidget *w) {
                          name = form.L_ProgName->text();
                          right = form.L_ProgRight->text();
                          // Copied at the moment of full opacity, so it holds the fade-in alone;
                          // after exec returns m_alpha also holds the fade-out.
                          atOpen = m_alpha;
                          w->close();
                      });
            form.exec();
            QCOMPARE(name, QStringLiteral("Vornelle 3\nwersja: 3.0"));
            QVERIFY2(right.contains(QLatin1String("Vornelle 3")), qPrintable(right));
            // Compared with the sequence FadeValues builds for step 5, fading in, then in followed
            // by out.
            QCOMPARE(atOpen, FadeValues(5, true));
            QCOMPARE(m_alpha, FadeValues(5, true) + FadeValues(5, false));
            QVERIFY(!form.isVisible());
        }
    }

    // Escape is sent while the form is fully shown; visibility is read before the step closes it,
    // so open proves that Escape alone left it up.
    void escapeDoesNotClose()
    {
        TF_Info form;
        bool open = false;
        WhenModal([](QWidget *w) { return AlphaBlendValue(w) == 255; },
                  [&](QWidget *w) {
                      QTest::keyClick(w, Qt::Key_Escape);
                      open = w->isVisible();
                      w->close();
                  });
        form.exec();
        QVERIFY(open);
    }

    // A click opens the address through the shell, raises no OnClick, and the window stays.
    void linkClick()
    {
        TF_Info form;
        int clicks = 0;
        connect(form.L_Link, &TWLabelLink::OnClick, this, [&] { ++clicks; });
        bool open = false;
        WhenModal([](QWidget *w) { return AlphaBlendValue(w) == 255; },
                  [&](QWidget *w) {
                      QTest::mouseClick(form.L_Link, Qt::LeftButton);
                      open = w->isVisible();
                      w->close();
                  });
        form.exec();
        // The shell gets the link's own address with empty params, exactly once.
        QCOMPARE(m_opened, QStringList{form.L_Link->LINK() + "|"});
        QCOMPARE(clicks, 0);
        QVERIFY(open);
    }

    // Sends the raw events of a double click straight to a bare label; m_opened must then hold a
    // single entry, so the double-click press must not open the address a second time.
    void linkDoubleClickOpensOnce()
    {
        TWLabelLink link;
        link.SetLINK(QStringLiteral("http://example.org/"));
        link.resize(100, 20);
        // What the window system delivers: press, release, then the second press as a
        // double click, and its release.
        const QPointF at(10, 10);
        const QPointF global = link.mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // Buttons held after each event: none after a release, the left one during the
            // presses.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, global, Qt::LeftButton, held, {});
            QCoreApplication::sendEvent(&link, &e);
        }
        QCOMPARE(m_opened, QStringList{"http://example.org/|"});
    }

    // Entry turns the link white and leaving turns it back red; the third entry shows the change
    // repeats.
    void linkHover()
    {
        TF_Info form;
        hover(form.L_Link, true);
        QCOMPARE(textColor(form.L_Link), QColor(Qt::white));
        hover(form.L_Link, false);
        QCOMPARE(textColor(form.L_Link), QColor(Qt::red));
        hover(form.L_Link, true);
        QCOMPARE(textColor(form.L_Link), QColor(Qt::white));
    }

    // A label built with no settings: a mailto address, the text LabelLink, blue text and a
    // pointing-hand cursor.
    void labelDefaults()
    {
        TWLabelLink label;
        QVERIFY(label.LINK().startsWith(QLatin1String("mailto:")));
        QVERIFY(label.LINK().contains(QLatin1Char('@')));
        QCOMPARE(label.text(), QStringLiteral("LabelLink"));
        QCOMPARE(textColor(&label), QColor(Qt::blue));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    // Rows: which button, whether the release lands inside the 80 x 20 label ((200, 5) is outside
    // it), and whether the address should open.
    void labelButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("releaseInside");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left click") << int(Qt::LeftButton) << true << true;
        QTest::newRow("right click") << int(Qt::RightButton) << true << false;
        QTest::newRow("left, released outside") << int(Qt::LeftButton) << false << false;
    }
    void labelButtons()
    {
        QFETCH(int, button);
        QFETCH(bool, releaseInside);
        QFETCH(bool, opens);
        TWLabelLink label;
        // An address with a space: m_opened must hold it unchanged, so it reaches the service as
        // written.
        label.SetLINK(QStringLiteral("http://example.invalid/a b"));
        label.resize(80, 20);
        int clicks = 0;
        int entered = 0;
        connect(&label, &TWLabelLink::OnClick, this, [&] { ++clicks; });
        connect(&label, &TWLabelLink::OnMouseEnter, this, [&] { ++entered; });
        label.show();
        // The label must be on screen before the press and release are simulated.
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::mousePress(&label, Qt::MouseButton(button), {}, QPoint(5, 5));
        QTest::mouseRelease(&label, Qt::MouseButton(button), {}, releaseInside ? QPoint(6, 6) : QPoint(200, 5));
        QCOMPARE(m_opened, opens ? QStringList{"http://example.invalid/a b|"} : QStringList());
        // Whatever the button, a click never raises OnClick, while OnMouseEnter still fires once
        // per entry, as the hover below checks.
        QCOMPARE(clicks, 0);
        const int before = entered;
        hover(&label, true);
        QCOMPARE(entered, before + 1);
    }
};

VORNELLE_TEST_MAIN(TestAbout)
#include "test_about.moc"
