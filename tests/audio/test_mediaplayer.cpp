#include "LowerTestMain.h"

#include "DamagedWaves.h"
#include "audio/MediaPlayer.h"
#include "audio/MusicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <optional>

// The player runs on SDL's disk driver, which writes what it would play to a file: what a
// track sounded like can be read back once the player that opened the output is gone.
class TestMediaPlayer final : public QObject
{
    Q_OBJECT

private:
    static QString Fixture(const char *name)
    {
        return QStringLiteral(VORNELLE_FIXTURES "/music/") + QLatin1String(name);
    }

    // Polls as the main window's timer does, with a generous bound.
    static bool WaitForEnd(const TMediaPlayer &mp)
    {
        return QTest::qWaitFor([&] { return mp.Position() == mp.Length(); }, 15000);
    }

    // Largest sample in the output written since the audio was last opened; -1 if none.
    int OutputPeak() const
    {
        QFile file(m_output);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray raw = file.readAll();
        if (raw.size() < 2)
            return -1;
        int peak = 0;
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(raw.constData() + i))));
        return peak;
    }

    static void ExpectNoDevice(const std::function<void()> &call)
    {
        try {
            call();
            QFAIL("no error raised");
        } catch (const EMCIDeviceError &e) {
            QCOMPARE(e.Message(), QByteArray("No MCI device open"));
        }
    }

    // Opens the player's file where a refusal is expected: the refusal's text, or nothing when
    // the file opened.
    static std::optional<QByteArray> OpenRefusal(TMediaPlayer &mp)
    {
        try {
            mp.Open();
        } catch (const EMCIDeviceError &e) {
            return e.Message();
        }
        return std::nullopt;
    }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // A file of the given size that begins with a fixture's bytes (none when start is empty);
    // the rest is a hole, which costs nothing on the disc.
    static void WriteSized(const QString &path, const QString &start, qint64 size)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!start.isEmpty()) {
            QFile fixture(start);
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            file.write(fixture.readAll());
        }
        QVERIFY(file.resize(size));
    }

    QTemporaryDir m_dir;
    QString m_output;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_output = m_dir.filePath(QStringLiteral("output.raw"));
        // Before anything opens audio; the test runner's own choice (dummy) writes nothing.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_output));
    }

    void playsEachFormatToItsEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("minLength");
        QTest::addColumn<qint64>("maxLength");
        QTest::newRow("wav") << Fixture("tone.wav") << qint64(300) << qint64(300);
        QTest::newRow("ogg") << Fixture("tone.ogg") << qint64(290) << qint64(310);
        QTest::newRow("mp3") << Fixture("tone.mp3") << qint64(290) << qint64(400);
        QTest::newRow("flac") << Fixture("tone.flac") << qint64(250) << qint64(250);
        QTest::newRow("module") << Fixture("tune.mod") << qint64(1000) << qint64(1000);
        // Half a second of notes and the synthesiser's tail, measured by the player's clock.
        QTest::newRow("midi") << Fixture("tune.mid") << qint64(400) << qint64(10000);
    }

    void playsEachFormatToItsEnd()
    {
        QFETCH(QString, file);
        QFETCH(qint64, minLength);
        QFETCH(qint64, maxLength);
        qint64 length = 0;
        {
            TMediaPlayer mp;
            mp.SetFileName(file);
            mp.Open();
            QVERIFY(mp.IsOpen());
            QCOMPARE(mp.Position(), qint64(0));
            mp.Play();
            QVERIFY(mp.Position() != mp.Length());
            QVERIFY(WaitForEnd(mp));
            length = mp.Length();
            // Ended stays ended: the poll sees the same answer on every tick.
            QCOMPARE(mp.Position(), length);
            QVERIFY(mp.IsOpen());
        } // the last player goes: the output is closed and complete
        QVERIFY2(length >= minLength && length <= maxLength, qPrintable(QString::number(length)));
        QVERIFY2(OutputPeak() > 2000, qPrintable(QString::number(OutputPeak())));
    }

    // Tracks of the two ways of playing (the mixer's music, the MIDI synthesizer's stream)
    // follow one another in one player and in two: each plays from its start to its end, so
    // each took the mixer's music stream from the one before.
    void kindsTakeTurns_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("twoPlayers");
        const QString midi = Fixture("tune.mid");
        const QString ogg = Fixture("tone.ogg");
        QTest::newRow("midi, ogg, midi") << QStringList{midi, ogg, midi} << false;
        QTest::newRow("ogg, midi, ogg") << QStringList{ogg, midi, ogg} << false;
        QTest::newRow("two players: midi, ogg, midi again") << QStringList{midi, ogg, midi} << true;
        QTest::newRow("two players: midi, midi, midi again") << QStringList{midi, midi, midi} << true;
    }
    void kindsTakeTurns()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, twoPlayers);
        TMediaPlayer first;
        TMediaPlayer second;
        for (int i = 0; i < files.size(); ++i) {
            // With two players the first plays again at the end, after the second took over.
            TMediaPlayer &mp = twoPlayers && i == 1 ? second : first;
            if (!(twoPlayers && i == 2)) {
                mp.SetFileName(files[i]);
                mp.Open();
            }
            mp.Play();
            if (twoPlayers && i == 0) {
                QTest::qWait(100);
                mp.Stop(); // part-way; the second player takes the stream, this one starts again
                continue;
            }
            QVERIFY2(WaitForEnd(mp), qPrintable(QStringLiteral("track %1 did not end").arg(i)));
            QVERIFY(mp.Length() > 0);
        }
    }

    void emptyTrackIsAtItsEnd()
    {
        TMediaPlayer mp;
        mp.SetFileName(Fixture("empty.ogg"));
        mp.Open();
        QCOMPARE(mp.Length(), qint64(0));
        QCOMPARE(mp.Position(), qint64(0));
        mp.Play();
        QCOMPARE(mp.Position(), mp.Length());

        // A MIDI file without notes has no length to report, but still ends.
        mp.SetFileName(Fixture("empty.mid"));
        mp.Open();
        mp.Play();
        QVERIFY(WaitForEnd(mp));
        QVERIFY(mp.Length() >= 0);
    }

    void stopKeepsThePositionAndPlayGoesOn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("wav") << Fixture("long.wav");
        QTest::newRow("midi") << Fixture("tune.mid");
    }

    void stopKeepsThePositionAndPlayGoesOn()
    {
        QFETCH(QString, file);
        TMediaPlayer mp;
        mp.SetFileName(file);
        mp.Open();
        mp.Play();
        QTest::qWait(60);
        mp.Stop();
        QVERIFY(mp.IsOpen());
        const qint64 stoppedAt = mp.Position();
        QTest::qWait(400);
        QCOMPARE(mp.Position(), stoppedAt);
        QVERIFY(mp.Position() != mp.Length());
        mp.Stop(); // stopping a stopped device is no error
        mp.Play();
        QVERIFY(WaitForEnd(mp));
        QVERIFY(mp.Length() > stoppedAt);
        // At its end a further Play rewinds nothing.
        const qint64 end = mp.Length();
        mp.Play();
        QCOMPARE(mp.Position(), end);
    }

    void withoutDeviceOnlyPositionAnswers()
    {
        TMediaPlayer mp;
        ExpectNoDevice([&] { mp.Stop(); });
        ExpectNoDevice([&] { mp.Length(); });
        ExpectNoDevice([&] { mp.Play(); });
        QCOMPARE(mp.Position(), qint64(0));
        mp.Close();
        mp.Close();
        QVERIFY(!mp.IsOpen());

        mp.SetFileName(Fixture("tone.wav"));
        mp.Open();
        mp.Play();
        mp.Close();
        mp.Close();
        QVERIFY(!mp.IsOpen());
        ExpectNoDevice([&] { mp.Stop(); });
        QCOMPARE(mp.Position(), qint64(0));
    }

    void openFailureLeavesNothingOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << Fixture("no-such-track.ogg");
        QTest::newRow("garbage ogg") << Fixture("garbage.ogg");
        QTest::newRow("garbage midi") << Fixture("garbage.mid");
        QTest::newRow("truncated ogg") << Fixture("truncated.ogg");
        QTest::newRow("truncated midi") << Fixture("truncated.mid");
        QTest::newRow("garbage of no kind") << Fixture("garbage.bin");
        QTest::newRow("folder") << QStringLiteral(VORNELLE_FIXTURES "/music");
        QTest::newRow("empty name") << QString();
    }

    void openFailureLeavesNothingOpen()
    {
        QFETCH(QString, file);
        TMediaPlayer mp;
        mp.SetFileName(Fixture("tone.wav"));
        mp.Open();
        mp.Play();
        mp.SetFileName(file);
        const auto refusal = OpenRefusal(mp);
        QVERIFY2(refusal, "opened");
        QVERIFY(!refusal->isEmpty());
        QVERIFY(*refusal != "No MCI device open");
        QVERIFY(!mp.IsOpen());
        QCOMPARE(mp.FileName(), file);
        ExpectNoDevice([&] { mp.Length(); });
        // The next good file opens as usual.
        mp.SetFileName(Fixture("tone.ogg"));
        mp.Open();
        QVERIFY(mp.IsOpen());
    }

    // The synthesizer is made with the sound output; without a usable sound font a MIDI track
    // is refused at its opening, and the next output (another sound font) plays MIDI again.
    void midiWithoutSoundFontIsRefused_data()
    {
        QTest::addColumn<QByteArray>("soundFonts");
        QTest::newRow("missing") << QByteArray("/no/such/font.sf2");
        QTest::newRow("not a sound font") << QFile::encodeName(Fixture("garbage.bin"));
        QTest::newRow("empty entries only") << QByteArray(":;:");
    }
    void midiWithoutSoundFontIsRefused()
    {
        QFETCH(QByteArray, soundFonts);
        const QByteArray before = qgetenv("SDL_SOUNDFONTS");
        const auto restore = qScopeGuard([&] { qputenv("SDL_SOUNDFONTS", before); });
        QVERIFY(!AudioOutputOpen());
        qputenv("SDL_SOUNDFONTS", soundFonts);
        {
            TMediaPlayer mp;
            mp.SetFileName(Fixture("tune.mid"));
            const auto refusal = OpenRefusal(mp);
            QVERIFY2(refusal, "opened");
            QVERIFY(!refusal->isEmpty());
            QVERIFY(!mp.IsOpen());
            // Other kinds play on the same output.
            mp.SetFileName(Fixture("tone.wav"));
            mp.Open();
            mp.Play();
            QVERIFY(WaitForEnd(mp));
        }
        qputenv("SDL_SOUNDFONTS", before);
        TMediaPlayer mp;
        mp.SetFileName(Fixture("tune.mid"));
        mp.Open();
        mp.Play();
        QVERIFY(WaitForEnd(mp));
    }

    // A file the module library would crash on, or fail to read and then wait for ever on the
    // next, is read by a child first and refused, each time it comes round; the player plays on
    // with the next file.
    void damagedModuleIsRefused_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        const QString damaged = QStringLiteral("Module file is damaged");
        QTest::newRow("crash s3m") << QStringLiteral("damaged.s3m") << QStringLiteral("s3m") << damaged;
        QTest::newRow("crash mod") << QStringLiteral("damaged.s3m") << QStringLiteral("mod") << damaged;
        QTest::newRow("crash it") << QStringLiteral("damaged.s3m") << QStringLiteral("it") << damaged;
        QTest::newRow("unreadable s3m") << QStringLiteral("stuck.s3m") << QStringLiteral("s3m") << damaged;
        QTest::newRow("unreadable xm") << QStringLiteral("stuck.s3m") << QStringLiteral("xm") << damaged;
    }

    void damagedModuleIsRefused()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, extension);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(QStringLiteral("damaged.") + extension);
        QFile::remove(path);
        QVERIFY(QFile::copy(Fixture(qPrintable(fixture)), path));
        TMediaPlayer mp;
        for (int round = 0; round < 2; ++round) {
            mp.SetFileName(path);
            try {
                mp.Open();
                QFAIL("opened");
            } catch (const EMCIDeviceError &e) {
                QCOMPARE(e.Message(), message);
            }
            QVERIFY(!mp.IsOpen());
        }
        mp.SetFileName(Fixture("tune.mod"));
        mp.Open();
        mp.Play();
        QVERIFY(mp.Position() != mp.Length());
    }

    // Headers the mixer's WAVE and AIFF readers would take as they are: refused before the
    // mixer sees them, with the reason in the text of the failed open.
    void damagedWaveHeadersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto &[name, bytes] : DamagedWaves::All())
            QTest::newRow(name) << bytes;
    }
    void damagedWaveHeadersAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(bytes.startsWith("FORM") ? QStringLiteral("damaged.aiff")
                                                                     : QStringLiteral("damaged.wav"));
        WriteFile(path, bytes);
        TMediaPlayer mp;
        mp.SetFileName(path);
        const auto refusal = OpenRefusal(mp);
        QVERIFY2(refusal, "opened");
        QVERIFY2(refusal->startsWith("Not a valid WAVE file: ") || refusal->startsWith("Not a valid AIFF file: "),
                 refusal->constData());
        QVERIFY(!mp.IsOpen());
        // Whatever the name says: the mixer takes a file of no known name by its first bytes.
        const QString unnamed = m_dir.filePath(QStringLiteral("damaged.sound"));
        WriteFile(unnamed, bytes);
        mp.SetFileName(unnamed);
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, mp.Open());
    }

    // FLAC stream information with a sample rate no recording has is refused the same way.
    void flacWithAbsurdRateIsRefused_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::newRow("0 Hz") << 0u;
        QTest::newRow("1048575 Hz") << 0xFFFFFu;
    }
    void flacWithAbsurdRateIsRefused()
    {
        QFETCH(quint32, rate);
        QFile tone(Fixture("tone.flac"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        QByteArray bytes = tone.readAll();
        // The 20-bit rate starts 10 bytes into the stream information block.
        char *p = bytes.data() + 8 + 10;
        p[0] = char(rate >> 12);
        p[1] = char(rate >> 4);
        p[2] = char((rate << 4) | (p[2] & 0x0F));
        const QString path = m_dir.filePath(QStringLiteral("rate.flac"));
        WriteFile(path, bytes);
        TMediaPlayer mp;
        mp.SetFileName(path);
        const auto refusal = OpenRefusal(mp);
        QVERIFY2(refusal, "opened");
        QCOMPARE(*refusal, "Not a valid FLAC file: sample rate " + QByteArray::number(rate));
    }

    // The same checks let every usual recording through.
    void usualWaveHeadersOpen_data()
    {
        using namespace DamagedWaves;
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("8-bit mono") << Wave(Pcm(1, 8000, 8));
        QTest::newRow("16-bit stereo 44.1 kHz") << Wave(Pcm(2, 44100, 16));
        QTest::newRow("24-bit stereo 96 kHz") << Wave(Pcm(2, 96000, 24), {}, 6 * 1024);
        QTest::newRow("32-bit float") << Wave({3, 2, 48000, 48000 * 8, 8, 32});
        QTest::newRow("mu-law") << Wave(Format{7, 1, 8000, 8000, 1, 8});
        QTest::newRow("list and sampler chunks")
            << Wave(Pcm(1, 22050, 16),
                    Chunk("LIST", 16, QByteArray("INFOINAM\x04\0\0\0abc\0", 16))
                        + Chunk("smpl", 60, QByteArray(28, '\0') + QByteArray("\x01\0\0\0", 4)
                                                + QByteArray(28, '\0')));
        QTest::newRow("aiff 16-bit stereo") << Aiff(2, 16, 44100);
    }
    void usualWaveHeadersOpen()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(bytes.startsWith("FORM") ? QStringLiteral("usual.aiff")
                                                                     : QStringLiteral("usual.wav"));
        WriteFile(path, bytes);
        TMediaPlayer mp;
        mp.SetFileName(path);
        mp.Open();
        QVERIFY(mp.IsOpen());
        mp.Play();
        QVERIFY(WaitForEnd(mp));
    }

    // A MIDI file is read whole by the synthesiser: beyond a size no song reaches it is refused
    // unread (a hole of 1 GiB costs nothing on the disc, so the test makes one).
    void oversizedMidiIsRefusedUnread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("1 GiB") << QStringLiteral("huge.mid") << (qint64(1) << 30);
        QTest::newRow("one byte over") << QStringLiteral("over.midi") << kMaxMidiBytes + 1;
        QTest::newRow("unnamed, by its header") << QStringLiteral("huge.bin") << (qint64(1) << 30);
    }
    void oversizedMidiIsRefusedUnread()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        const QString path = m_dir.filePath(name);
        WriteSized(path, Fixture("tune.mid"), size);
        TMediaPlayer mp;
        mp.SetFileName(path);
        const auto refusal = OpenRefusal(mp);
        QVERIFY2(refusal, "opened");
        QVERIFY2(refusal->contains("too large"), refusal->constData());
        QVERIFY(!mp.IsOpen());
        QFile::remove(path);

        // At the limit it is read, and the player goes on to the track's end as usual.
        WriteSized(path, Fixture("tune.mid"), qMin(size, kMaxMidiBytes));
        mp.Open();
        QVERIFY(mp.IsOpen());
        QFile::remove(path);
    }

    // Readers that would search a whole file for what is not there: an Ogg stream's last page
    // (searched backwards from the end), a FLAC signature (searched forwards). Such files are
    // refused from their first and last bytes; files of 1 GiB, holes after a real start.
    void searchedFilesAreRefusedUnread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start"); // fixture whose bytes begin the file; empty: none
        QTest::addColumn<QByteArray>("messagePart"); // empty: it opens
        QTest::newRow("ogg, a hole after its pages") << QStringLiteral("hole.ogg") << Fixture("tone.ogg")
                                                     << QByteArray("Ogg file: no page at its end");
        QTest::newRow("ogg of zeros") << QStringLiteral("zeros.ogg") << QString()
                                      << QByteArray("Ogg file: no page at its start");
        QTest::newRow("flac of zeros") << QStringLiteral("zeros.flac") << QString()
                                       << QByteArray("FLAC file: no FLAC signature");
        QTest::newRow("flac, a hole after its frames") << QStringLiteral("hole.flac") << Fixture("tone.flac")
                                                       << QByteArray();
        QTest::newRow("mp3, a hole after its frames") << QStringLiteral("hole.mp3") << Fixture("tone.mp3")
                                                      << QByteArray();
    }
    void searchedFilesAreRefusedUnread()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QByteArray, messagePart);
        const QString path = m_dir.filePath(name);
        WriteSized(path, start, qint64(1) << 30);
        TMediaPlayer mp;
        mp.SetFileName(path);
        if (messagePart.isEmpty()) {
            mp.Open();
            QVERIFY(mp.IsOpen());
        } else {
            const auto refusal = OpenRefusal(mp);
            QVERIFY2(refusal, "opened");
            QVERIFY2(refusal->contains(messagePart), refusal->constData());
        }
        mp.Close();
        QFile::remove(path);
    }

    void openReplacesTheOpenTrack()
    {
        TMediaPlayer mp;
        mp.SetFileName(Fixture("tone.wav"));
        mp.Open();
        mp.Play();
        mp.SetFileName(Fixture("tone.flac"));
        mp.Open();
        QCOMPARE(mp.Length(), qint64(250));
        QCOMPARE(mp.Position(), qint64(0));
    }

    // Whatever the sample disc carries as music must open and start.
    void sampleDiscTracksPlay()
    {
        const QDir dir(QStringLiteral(VORNELLE_DEMO "/Muzyka"));
        const QFileInfoList tracks = dir.entryInfoList(QDir::Files, QDir::Name);
        QVERIFY(!tracks.isEmpty());
        TMediaPlayer mp;
        for (const QFileInfo &track : tracks) {
            mp.SetFileName(track.filePath());
            try {
                mp.Open();
                mp.Play();
            } catch (const EMCIDeviceError &e) {
                QFAIL(qPrintable(track.fileName() + QStringLiteral(": ") + QString::fromUtf8(e.Message())));
            }
            QVERIFY(mp.Length() != 0);
            QVERIFY(mp.Position() != mp.Length());
        }
    }

    // An opening given back after it opened the sound output leaves the output open for
    // another opening still under way, which then plays on it.
    void openingGivenBackLeavesTheOutputToTheNext()
    {
        TMediaPlayer mp;
        mp.SetFileName(Fixture("tone.wav"));
        auto first = std::make_unique<TMusicAhead>(mp.FileName());
        QTRY_VERIFY(first->Ready());
        QVERIFY(AudioOutputOpen());
        TMusicAhead second(mp.FileName());
        QTRY_VERIFY(second.Ready());
        first.reset();
        QVERIFY(AudioOutputOpen());
        mp.Open(&second);
        mp.Play();
        QVERIFY(WaitForEnd(mp));
    }

    void noAudioDeviceFailsOpenAndRecovers()
    {
        const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        {
            TMediaPlayer mp;
            mp.SetFileName(Fixture("tone.wav"));
            const auto refusal = OpenRefusal(mp);
            QVERIFY2(refusal, "opened without an audio device");
            QVERIFY(!refusal->isEmpty());
            QVERIFY(!mp.IsOpen());
            ExpectNoDevice([&] { mp.Stop(); });
            qputenv("SDL_AUDIODRIVER", driver);
            mp.Open();
            mp.Play();
            QVERIFY(WaitForEnd(mp));
        }
        QVERIFY(OutputPeak() > 2000);
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "test_mediaplayer.moc"
