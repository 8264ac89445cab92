#include "StartHarness.h"
#include "TestMain.h"

#include "app/Unit1.h"
#include "controls/BatonG.h"
#include "platform/Application.h"
#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

#include <memory>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    StartHarness m_harness;
    QList<StartHarness::Box> &m_boxes = m_harness.boxes;

    std::unique_ptr<TForm1> start(const DiscFixture &disc) { return m_harness.Start(disc); }

private slots:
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
        QVERIFY2(m_boxes.isEmpty(), m_boxes.isEmpty() ? "" : qPrintable(m_boxes[0].text));
        QCOMPARE(form->gNazwa->text(), QString::fromUtf8("Vornelle 3 — płyta pokazowa"));
        QCOMPARE(form->gMenu->model()->rowCount(), 4);
        QCOMPARE(form->gMenu->model()->index(3, 0).data().toString(), QString::fromUtf8("O płycie"));
        QCOMPARE(form->size(), QSize(640, 420));
        QCOMPARE(int(form->Buttons.size()), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(form->Buttons[size_t(i)]->Tag(), i + 4);
        QCOMPARE(form->gMenu->geometry(), QRect(34, 78, 262, 236));
        QVERIFY(!form->mask().isEmpty());
        QVERIFY(!form->MusicList.isEmpty());
        for (const QString &music : form->MusicList)
            QVERIFY(music.startsWith(disc.Root()));
        // Bottom to top: background, drag surface, title, buttons in order, tree and pane.
        const QObjectList order = form->children();
        auto at = [&](QObject *o) { return order.indexOf(o); };
        QVERIFY(at(form->gTlo) < at(form->Image1));
        QVERIFY(at(form->Image1) < at(form->gNazwa));
        QVERIFY(at(form->gNazwa) < at(form->Buttons[0]));
        for (size_t i = 1; i < form->Buttons.size(); ++i)
            QVERIFY(at(form->Buttons[i - 1]) < at(form->Buttons[i]));
        QVERIFY(at(form->Buttons.back()) < at(form->gMenu));
        QVERIFY(at(form->gMenu) < at(form->gOpis));
        // Controls carry the names of the stored window.
        for (const char *name : {"gTlo", "Image1", "gNazwa", "gMenu", "gOpis", "MP", "PopMenu", "Timer1"})
            QVERIFY2(form->findChild<QObject *>(QString::fromLatin1(name)), name);
    }

    void missingContentFile_data()
    {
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
        QVERIFY(!form->isVisible());
    }

    void wrongVersionEndsQuietly()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Menu.vnlm", 0, "3.0 ");
        disc.Remove("Dane/Skin/TLO.jpg"); // its message must not appear either
        auto form = start(disc);
        QVERIFY(!form->Abandoned());
        QVERIFY(Application().Terminated());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(form->gMenu->model()->rowCount(), 4); // everything was still read
    }

    void skinFieldError()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 1, "\x01" "12a\x04" "1\x04" "1\x04" "1\x04");
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("'12a' is not a valid integer value."));
        QCOMPARE(m_boxes[0].caption, QString("Vornelle 3"));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QVERIFY(!Application().Terminated());
        // The plain design-time window with the menu as read, no buttons, no music.
        QCOMPARE(form->size(), QSize(353, 168));
        QVERIFY(form->Buttons.empty());
        QCOMPARE(form->gMenu->model()->rowCount(), 4);
        QCOMPARE(form->gNazwa->text(), QString::fromUtf8("Vornelle 3 — płyta pokazowa"));
        QVERIFY(form->MP->FileName().isEmpty());
    }

    void skinSize()
    {
        DiscFixture disc;
        disc.ReplaceLine("Dane/Skin.vnls", 0, "\x01" "0\x04" "480\x04" "640\x04");
        auto form = start(disc);
        QCOMPARE(form->size(), QSize(640, 480));
    }

    void missingBackground()
    {
        DiscFixture disc;
        disc.Remove("Dane/Skin/TLO.jpg");
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString::fromUtf8("Brak pliku z grafiką!"));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QVERIFY(Application().Terminated());
        QCOMPARE(form->size(), QSize(353, 168));
        QCOMPARE(int(form->Buttons.size()), 9); // still laid out and given its buttons
    }

    void missingButtonPicture()
    {
        DiscFixture disc;
        disc.Remove("Dane/Skin/2_C.bmp");
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.endsWith('.'));
        QCOMPARE(m_boxes[0].flags, unsigned(MB_ICONERROR));
        QCOMPARE(int(form->Buttons.size()), 9);
        QVERIFY(form->Buttons[1]);
        QCOMPARE(form->Buttons[1]->geometry(), QRect(112, 334, 56, 56));
        // The failing button keeps the default place and size; those after it never exist.
        QCOMPARE(form->Buttons[2]->geometry(), QRect(0, 0, 105, 105));
        QVERIFY(!form->Buttons[3]);
    }

    void menuError()
    {
        DiscFixture disc;
        QByteArray menu = disc.Read("Dane/Menu.vnlm");
        menu.replace("\x02" "1\x04Powitanie", "\x02" "1x\x04Powitanie");
        disc.Write("Dane/Menu.vnlm", menu);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QString("'1x' is not a valid integer value."));
        QCOMPARE(form->gMenu->model()->rowCount(), 1); // the item before it stays
        QCOMPARE(int(form->MenuRecs.size()), 2);
        QCOMPARE(form->size(), QSize(353, 168)); // the skin was never read
    }

    void errorText_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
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
