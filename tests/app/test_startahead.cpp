#include "ContentBytes.h"
#include "DiscFixture.h"
#include "FormParts.h"
#include "StartHarness.h"
#include "TestMain.h"
#include "TestServices.h"

#include "app/Unit1.h"
#include "controls/BatonG.h"
#include "pictures/PicturesAhead.h"
#include "desktop/Application.h"
#include "audio/MediaPlayer.h"
#include "core/Paths.h"

#include <algorithm>
#include <memory>

// The start-up's work begun ahead on worker threads: whatever step fails, nothing of it is
// left running or open when the error box comes, nor once the start-up is over.
class TestStartAhead : public QObject
{
    Q_OBJECT

private:
    struct Box
    {
        QString text;
        int workers;
        bool audioOpen;
    };
    QList<Box> m_boxes;
    TestServices m_services;

    std::unique_ptr<TForm1> start(const DiscFixture &disc)
    {
        m_boxes.clear();
        Application().ClearTerminate();
        auto form = std::make_unique<TForm1>(disc.Root());
        WaitForFirstTrack(*form);
        return form;
    }

private slots:
    void initTestCase()
    {
        m_services.messageBox = [this](const QString &text, const QString &, unsigned) {
            m_boxes.append({text, TWorkers::Live(), AudioOutputOpen()});
            return int(IDOK);
        };
    }

    void init()
    {
        QCOMPARE(TWorkers::Live(), 0);
        QVERIFY(!AudioOutputOpen());
    }

    // The sample disc: everything begun ahead was taken, the music plays, no worker is left.
    void sampleDisc()
    {
        DiscFixture disc;
        auto form = start(disc);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(TWorkers::Live(), 0);
        QVERIFY(form->Music().MP().IsOpen());
        QVERIFY(std::any_of(form->Music().MusicList().cbegin(), form->Music().MusicList().cend(),
                            [&](const TContentPath &m) { return m.Local() == form->Music().MP().FileName(); }));
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        QVERIFY(!form->Skin().Buttons().back()->Obraz()->Empty());
        form.reset();
        QVERIFY(!AudioOutputOpen());
    }

    // A step that fails while pictures are decoded ahead: the box comes at that step, with the
    // workers gone, and no music is begun (its first track is opened only after a start-up
    // that went through).
    void failureBeforeTheMusic_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("box");
        QTest::newRow("skin field") << "Dane/Skin.vnls" << 1 << ContentBytes::Record('\x01', {"12a", "1", "1", "1"})
                                    << "'12a' is not a valid integer value.";
        QTest::newRow("damaged mask") << "Dane/Skin/TLO_Alpha.jpg" << -1 << QByteArray(4000, '\x5a') << "JPEG";
        QTest::newRow("damaged first button") << "Dane/Skin/0_A.bmp" << -1 << QByteArray(300, 'x') << "0_A.bmp";
        QTest::newRow("damaged last button") << "Dane/Skin/4_C.bmp" << -1 << QByteArray(300, 'x') << "4_C.bmp";
    }
    void failureBeforeTheMusic()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, box);
        DiscFixture disc;
        if (line >= 0)
            disc.ReplaceLine(file, line, bytes);
        else
            disc.Write(file, bytes);
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.contains(box), qPrintable(m_boxes[0].text));
        QCOMPARE(m_boxes[0].workers, 0);
        QVERIFY(!m_boxes[0].audioOpen);
        QVERIFY(!form->Music().MP().IsOpen());
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QCOMPARE(TWorkers::Live(), 0);
        QVERIFY(!AudioOutputOpen());
    }

    // Start-up abandoned for a missing skin file, after the menu was read: nothing is left
    // open or running.
    void abandonedAfterTheMenu()
    {
        DiscFixture disc;
        disc.Remove("Dane/Skin.vnls");
        auto form = start(disc);
        QVERIFY(form->Abandoned());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(TWorkers::Live(), 0);
        QVERIFY(!AudioOutputOpen());
        QVERIFY(!form->Music().MP().IsOpen());
    }

    // The first track fails to open on the worker: its box comes when the tick takes the
    // opening, after the skin was applied, with the opening's worker gone.
    void firstTrackFails()
    {
        DiscFixture disc;
        const QList<QByteArray> lines = disc.Read("Dane/Menu.vnlm").split('\n');
        QByteArray menu;
        for (const QByteArray &l : lines) {
            if (!l.startsWith('\x06'))
                menu += l + '\n';
            else if (l.contains("Fale.ogg"))
                menu += l + '\n';
        }
        disc.Write("Dane/Menu.vnlm", menu.left(menu.size() - 1));
        disc.Write("Muzyka/Fale.ogg", QByteArray(5000, 'x'));
        auto form = start(disc);
        QCOMPARE(form->Music().MusicList().size(), 1);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].workers, 0);
        // The skin was applied before the music's box.
        QCOMPARE(form->size(), PlayerDisc::kWindow);
        QCOMPARE(int(form->Skin().Buttons().size()), PlayerDisc::kButtons);
        QVERIFY(!form->Music().MP().IsOpen());
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QCOMPARE(TWorkers::Live(), 0);
    }
};

VORNELLE_TEST_MAIN(TestStartAhead)
#include "test_startahead.moc"
