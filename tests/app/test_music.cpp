#include "ContentBytes.h"
#include "DamagedWaves.h"
#include "DecoderChildren.h"
#include "DiscFixture.h"
#include "FormParts.h"
#include "StartHarness.h"
#include "TestMain.h"
#include "TestServices.h"

#include "app/Unit1.h"
#include "desktop/Application.h"
#include "content/Ansi.h"
#include "audio/MediaPlayer.h"
#include "core/Paths.h"
#include "desktop/U_Blend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QDeadlineTimer>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <cmath>
#include <memory>

namespace {

// A 16-bit mono tone of the given length, as a WAV file.
QByteArray toneWav(int ms)
{
    constexpr int rate = 22050;
    const int samples = rate * ms / 1000;
    QByteArray wave = DamagedWaves::Wave(DamagedWaves::Pcm(1, rate, 16), {}, samples * 2);
    char *data = wave.data() + wave.size() - samples * 2;
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), data + 2 * i);
    return wave;
}

// A menu of one item and the given music lines (content paths).
QByteArray menuWithMusic(const QList<QByteArray> &music)
{
    QByteArray m = ContentBytes::MenuHead("Muzyka") + ContentBytes::Item("0", "Item", "BRAK", "BRAK", "");
    for (const QByteArray &path : music)
        m += ContentBytes::Music(path);
    return m + ContentBytes::kMenuEnd;
}

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VORNELLE_FIXTURES "/music/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// The background music of the main window on SDL's dummy audio driver: the player's
// FileName is the music state (empty = off), Timer1 moves on when a track has ended.
class TestMusic final : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    QStringList m_boxes;

    std::unique_ptr<TForm1> start(const DiscFixture &disc, bool ticking = true)
    {
        m_boxes.clear();
        Application().ClearTerminate();
        auto form = std::make_unique<TForm1>(disc.Root());
        WaitForFirstTrack(*form);
        // The tests that drive the poll themselves tick it by hand.
        if (!ticking)
            form->Music().Timer1().stop();
        return form;
    }

    // A disc whose music is the given files (names in UTF-8), written into Muzyka; the menu
    // names them in its own code page.
    static void setMusic(const DiscFixture &disc, const QList<QPair<QByteArray, QByteArray>> &files,
                         const QList<QByteArray> &extraLines = {})
    {
        QList<QByteArray> lines;
        for (const auto &[name, bytes] : files) {
            disc.Write(QStringLiteral("Muzyka/") + QString::fromUtf8(name), bytes);
            lines << "Muzyka\\" + ToAnsi(QString::fromUtf8(name));
        }
        disc.Write(QStringLiteral("Dane/Menu.vnlm"), menuWithMusic(lines + extraLines));
    }

    static QString track(const TForm1 &form, const QString &name)
    {
        return TContentPath(form.RootDir() + QStringLiteral("Muzyka\\") + name).Local();
    }

    static QSet<QString> tracks(const TForm1 &form)
    {
        QSet<QString> all;
        for (const TContentPath &path : form.Music().MusicList())
            all.insert(path.Local());
        return all;
    }

    // Runs the command the way a button's release does: through the event loop, so that
    // an error reaches the application's error handler.
    static void command(TForm1 &form, uint8_t code)
    {
        bool ran = false;
        QTimer::singleShot(0, &form, [&form, &ran, code] {
            ran = true;
            form.Funkcja(code, 0);
        });
        QTRY_VERIFY(ran);
    }

    // A track is opened off the window's thread: the ticks (by hand here) play it once open.
    static bool tickUntilOpen(TForm1 &form)
    {
        const QDeadlineTimer deadline(10000);
        for (form.Music().Timer1Timer(); form.Music().Starting() && !deadline.hasExpired(); form.Music().Timer1Timer())
            QTest::qWait(10);
        return form.Music().MP().IsOpen();
    }

private slots:
    void initTestCase()
    {
        m_services.alpha = [](QWidget *, uint8_t) {};
        m_services.messageBox = [this](const QString &text, const QString &, unsigned) {
            m_boxes << text;
            return int(IDOK);
        };
    }

    void startUpPlaysTheSampleDisc()
    {
        DiscFixture disc;
        auto form = start(disc);
        // Every track of the sample disc is in its menu.
        QCOMPARE(form->Music().MusicList().size(),
                 QDir(disc.Root() + QStringLiteral("Muzyka")).entryList(QDir::Files).size());
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(form->Music().MP().IsOpen());
        QVERIFY(tracks(*form).contains(form->Music().MP().FileName()));
    }

    // The first track is drawn at the start, but nothing of it is opened until the window's
    // first frame is on the screen; then it plays without a command.
    void firstTrackAfterTheFirstFrame()
    {
        DiscFixture disc;
        m_boxes.clear();
        Application().ClearTerminate();
        auto form = std::make_unique<TForm1>(disc.Root());
        QVERIFY(form->Music().On());
        QTest::qWait(200);
        QVERIFY(form->Music().Starting());
        QVERIFY(!form->Music().MP().IsOpen());
        QVERIFY(!AudioOutputOpen());
        QSignalSpy shown(form.get(), &TForm1::FirstFrameShown);
        form->show();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form->Music().MP().IsOpen(), 10000);
        QVERIFY(!form->Music().Starting());
        QVERIFY(tracks(*form).contains(form->Music().MP().FileName()));
        QVERIFY(m_boxes.isEmpty());
    }

    void noMusicLinesNoMusic()
    {
        DiscFixture disc;
        setMusic(disc, {});
        auto form = start(disc);
        QVERIFY(form->Music().MusicList().isEmpty());
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        command(*form, cmdMusic);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        QVERIFY(m_boxes.isEmpty());
    }

    // Off keeps the stopped device; on closes it and starts a random track from its start.
    void commandSwitchesOffAndOn()
    {
        DiscFixture disc;
        setMusic(disc, {{"a.wav", toneWav(2000)}, {"b.wav", toneWav(2000)}, {"c.wav", toneWav(2000)}});
        auto form = start(disc);
        const QSet<QString> all = tracks(*form);
        QCOMPARE(all.size(), 3);
        QVERIFY(all.contains(form->Music().MP().FileName()));

        QSet<QString> picked;
        int repeats = 0;
        QString last = form->Music().MP().FileName();
        for (int round = 0; round < 60; ++round) {
            command(*form, cmdMusic);
            QVERIFY(form->Music().MP().FileName().isEmpty());
            QVERIFY(form->Music().MP().IsOpen());
            const qint64 stoppedAt = form->Music().MP().Position();
            QTest::qWait(20);
            QCOMPARE(form->Music().MP().Position(), stoppedAt); // stopped, not playing on

            command(*form, cmdMusic);
            const QString now = form->Music().MP().FileName();
            QVERIFY2(all.contains(now), qPrintable(now));
            QTRY_VERIFY(form->Music().MP().IsOpen());
            QVERIFY(form->Music().MP().Position() < 1000); // from its start, not resumed
            picked.insert(now);
            repeats += now == last;
            last = now;
        }
        QCOMPARE(picked, all);
        QVERIFY(repeats > 0); // the same track may come again
        QVERIFY(m_boxes.isEmpty());
    }

    // One track: each time it ends, the next tick closes, opens and plays it again.
    void oneTrackReplays()
    {
        DiscFixture disc;
        setMusic(disc, {{"krótki.wav", toneWav(120)}});
        auto form = start(disc, false);
        const QString name = track(*form, QString::fromUtf8("krótki.wav"));
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(' ')));
        QCOMPARE(form->Music().MP().FileName(), name);
        // The track of the start-up was opened ahead: its length comes with its decoder's
        // first sound, after the window's first frame.
        QTRY_VERIFY(form->Music().MP().Length() > 0);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(form->Music().MP().Length() > 0);
            // While it plays, a tick leaves it alone.
            QVERIFY(form->Music().MP().Position() < form->Music().MP().Length());
            form->Music().Timer1Timer();
            QVERIFY(form->Music().MP().Position() < form->Music().MP().Length());
            QTRY_VERIFY_WITH_TIMEOUT(form->Music().MP().Position() == form->Music().MP().Length(), 10000);
            form->Music().Timer1Timer();
            QCOMPARE(form->Music().MP().FileName(), name);
            QVERIFY(tickUntilOpen(*form));
            // Its length comes with the decoder's first sound.
            QTRY_VERIFY2(form->Music().MP().Length() > 0 && form->Music().MP().Position() < form->Music().MP().Length(),
                         "not started again from its beginning");
        }

        // The timer does the same on its own: the position falls back several times.
        form->Music().Timer1().start();
        int restarts = 0;
        qint64 previous = form->Music().MP().Position();
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const qint64 now = form->Music().MP().Position();
                                     restarts += now < previous;
                                     previous = now;
                                     return restarts >= 2;
                                 }()),
                                 15000);
        QVERIFY(m_boxes.isEmpty());
    }

    // A track of length 0 is at its end at once: the next tick picks again, until the
    // playable track comes; that one then plays on through the ticks.
    void emptyTrackMovesOn()
    {
        DiscFixture disc;
        setMusic(disc, {{"empty.ogg", fixture("empty.ogg")}, {"long.wav", toneWav(3000)}});
        auto form = start(disc, false);
        const QString empty = track(*form, QStringLiteral("empty.ogg"));
        const QString longTrack = track(*form, QStringLiteral("long.wav"));
        QTRY_VERIFY(form->Music().MP().Length() >= 0);
        for (int tick = 0; tick < 200 && form->Music().MP().FileName() == empty; ++tick) {
            QTRY_VERIFY(form->Music().MP().Length() >= 0); // known with the decoder's first sound
            QCOMPARE(form->Music().MP().Length(), qint64(0));
            QCOMPARE(form->Music().MP().Position(), qint64(0));
            form->Music().Timer1Timer();
            QVERIFY(tickUntilOpen(*form));
        }
        QCOMPARE(form->Music().MP().FileName(), longTrack);
        qint64 previous = form->Music().MP().Position();
        for (int tick = 0; tick < 10; ++tick) {
            QTest::qWait(33);
            form->Music().Timer1Timer();
            QCOMPARE(form->Music().MP().FileName(), longTrack);
            QVERIFY(form->Music().MP().Position() >= previous);
            previous = form->Music().MP().Position();
        }
        QVERIFY(previous > 0);
        QVERIFY(m_boxes.isEmpty());
    }

    // A track whose header no real recording has: at start-up and when the music is switched
    // on, one error box each time, and the window all the same; never a dead player.
    void damagedWaveHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto &[name, bytes] : DamagedWaves::All())
            QTest::newRow(name) << bytes;
    }
    void damagedWaveHeader()
    {
        QFETCH(QByteArray, bytes);
        DiscFixture disc;
        setMusic(disc, {{bytes.startsWith("FORM") ? "zła.aiff" : "zła.wav", bytes}});
        auto form = start(disc);
        QCOMPARE(form->Music().MusicList().size(), 1);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].startsWith(QLatin1String("Not a valid ")), qPrintable(m_boxes[0]));
        QVERIFY(form->Music().MP().FileName().isEmpty());
        // Start-up went on to its end: the window is shown.
        QVERIFY(!form->Abandoned());
        QVERIFY(!Application().Terminated());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(100);
        QCOMPARE(m_boxes.size(), 1);

        command(*form, cmdMusic);
        QTRY_COMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1], m_boxes[0]);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        QVERIFY(form->isVisible());
    }

    // A MIDI file far beyond any song (a hole of 1 GiB after a valid start) is refused unread:
    // one box, no memory taken, the window shown.
    void oversizedMidi()
    {
        DiscFixture disc;
        setMusic(disc, {{"wielki.mid", fixture("tune.mid")}});
        {
            QFile file(disc.Root() + QStringLiteral("Muzyka/wielki.mid"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(qint64(1) << 30));
        }
        auto form = start(disc);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].startsWith(QLatin1String("MIDI file too large")), qPrintable(m_boxes[0]));
        QVERIFY(!Application().Terminated());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(100);
        QCOMPARE(m_boxes.size(), 1);
    }

    // The track that ended cannot be opened again when a tick starts it anew: the tick reports
    // it once, whether the timer ticks or a tick is run by hand; the music is then off, the
    // next ticks stay quiet, and the window goes on.
    void tickMeetsUnplayableTrack_data()
    {
        QTest::addColumn<bool>("byTimer");
        QTest::newRow("tick by hand") << false;
        QTest::newRow("timer") << true;
    }
    void tickMeetsUnplayableTrack()
    {
        QFETCH(bool, byTimer);
        DiscFixture disc;
        setMusic(disc, {{"krótki.wav", toneWav(120)}});
        auto form = start(disc, false);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(' ')));
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->Music().MP().Position() == form->Music().MP().Length(), 10000);
        disc.Remove(QStringLiteral("Muzyka/krótki.wav"));
        if (byTimer)
            form->Music().Timer1().start();
        else
            QVERIFY(!tickUntilOpen(*form));
        QTRY_COMPARE(m_boxes.size(), 1);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        form->Music().Timer1Timer();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(form->isVisible());
        command(*form, cmdMusic);
        if (!byTimer)
            QVERIFY(!tickUntilOpen(*form));
        QTRY_COMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1], m_boxes[0]);
    }

    // A track that cannot be opened is reported once; the music is then off, the ticks stay
    // quiet, and the command tries again (and reports again).
    void unplayableTrack_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is missing
        QTest::newRow("missing") << QByteArray("brak.ogg") << QByteArray();
        QTest::newRow("garbage ogg") << QByteArray("zepsuty.ogg") << fixture("garbage.ogg");
        QTest::newRow("truncated ogg") << QByteArray("ucięty.ogg") << fixture("truncated.ogg");
        QTest::newRow("garbage midi") << QByteArray("zepsuty.mid") << fixture("garbage.mid");
    }
    void unplayableTrack()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        DiscFixture disc;
        if (bytes.isEmpty())
            setMusic(disc, {}, {"Muzyka\\" + ToAnsi(QString::fromUtf8(name))});
        else
            setMusic(disc, {{name, bytes}});
        auto form = start(disc);
        QCOMPARE(form->Music().MusicList().size(), 1);
        // What the decoder refuses at the start-up comes with the first tick after it.
        QTRY_COMPARE(m_boxes.size(), 1);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        QTest::qWait(300); // about nine ticks
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(form->Music().MP().FileName().isEmpty());

        command(*form, cmdMusic);
        QTRY_COMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1], m_boxes[0]);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QTest::qWait(300);
        QCOMPARE(m_boxes.size(), 2);
    }

    // Whatever makes a track's decoder fail (a crash of the real decoder on a damaged module,
    // a crash, hang or kill while a track plays): one box with the file's text (the error
    // handler ends it with a full stop), the music off,
    // a window whose event loop never stops turning, and the next good track plays when the
    // music is switched on again.
    void decoderFailure_data()
    {
        QTest::addColumn<QByteArray>("module"); // a damaged module, played from the start-up
        QTest::addColumn<int>("signal");        // else: a long track whose decoder gets this
        QTest::addColumn<QString>("text");
        // The module library crashes on it.
        QTest::newRow("crash: damaged module") << QByteArray("damaged.s3m") << 0 << QStringLiteral("Module file is damaged.");
        // Its samples ask for 1.07 GiB: beyond the decoder's memory limit, the library's next
        // allocation fails, and the decoder ends by abort.
        QTest::newRow("huge allocation: damaged module") << QByteArray("huge-abort.it") << 0
                                                         << QStringLiteral("Module file is damaged.");
        QTest::newRow("crash while playing") << QByteArray() << int(SIGSEGV) << QStringLiteral("Music file is damaged.");
        QTest::newRow("endless while playing") << QByteArray() << int(SIGSTOP) << QStringLiteral("Music file is damaged.");
        QTest::newRow("stream stops while playing") << QByteArray() << int(SIGKILL) << QStringLiteral("Music file is damaged.");
    }
    void decoderFailure()
    {
        QFETCH(QByteArray, module);
        QFETCH(int, signal);
        QFETCH(QString, text);
#if defined(__SANITIZE_ADDRESS__)
        if (module == "huge-abort.it")
            QSKIP("the address sanitizer's reserved address space rules out the decoder's memory limit");
#endif
        DiscFixture disc;
        if (!module.isEmpty())
            setMusic(disc, {{"zepsuty." + module.split('.').last(), fixture(module.constData())}});
        else
            setMusic(disc, {{"długi.wav", toneWav(30000)}});
        auto form = start(disc);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        // The event loop's longest pause while the failure is found out.
        QElapsedTimer sinceBeat;
        qint64 longestPause = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, [&] {
            longestPause = qMax(longestPause, sinceBeat.restart());
        });
        sinceBeat.start();
        heartbeat.start(10);

        if (module.isEmpty()) {
            QTRY_VERIFY(form->Music().MP().Position() > 100);
            const QList<pid_t> decoders = DecoderChildren();
            QCOMPARE(decoders.size(), 1);
            QCOMPARE(kill(decoders[0], signal), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 15000);
        QCOMPARE(m_boxes[0], text);
        QVERIFY(form->Music().MP().FileName().isEmpty());
        QVERIFY(!form->Music().MP().IsOpen());
        QTest::qWait(200);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(form->isVisible());
        heartbeat.stop();
        // The decoder's silence is waited for on a thread of its own: a pause of the window
        // as long as that wait (2 s) would show here.
        QVERIFY2(longestPause < 1000, qPrintable(QString::number(longestPause)));
        QTRY_VERIFY(DecoderChildren().isEmpty());

        // The next good track: the damaged module replaced, or the same file played anew.
        if (!module.isEmpty())
            disc.Write(QStringLiteral("Muzyka/zepsuty.") + QString::fromLatin1(module.split('.').last()), fixture("tune.mod"));
        command(*form, cmdMusic);
        QTRY_VERIFY(form->Music().MP().IsOpen());
        QTRY_VERIFY(form->Music().MP().Position() > 100);
        QCOMPARE(m_boxes.size(), 1);
    }
};

VORNELLE_TEST_MAIN(TestMusic)
#include "test_music.moc"
