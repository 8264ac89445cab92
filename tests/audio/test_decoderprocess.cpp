#include "LowerTestMain.h"

#include "DamagedWaves.h"
#include "DecoderChildren.h"
#include "audio/MediaPlayer.h"
#include "stream/DecodedStream.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <optional>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(VORNELLE_FIXTURES "/music/") + QLatin1String(name);
}

// A 16-bit mono tone as a WAV file, long enough that its decoder is still at work while it
// plays.
QByteArray toneWav(int seconds)
{
    constexpr int rate = 22050;
    const int samples = rate * seconds;
    QByteArray wave = DamagedWaves::Wave(DamagedWaves::Pcm(1, rate, 16), {}, samples * 2);
    char *data = wave.data() + wave.size() - samples * 2;
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), data + 2 * i);
    return wave;
}

// The failure a call on the open player raises, if any.
std::optional<QByteArray> raised(TMediaPlayer &mp)
{
    try {
        mp.Position();
        mp.Length();
    } catch (const EMCIDeviceError &e) {
        return e.Message();
    }
    return std::nullopt;
}

// The libraries this process has mapped, by file name.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0)
            names += QString::fromUtf8(line.mid(slash + 1));
    }
    names.removeDuplicates();
    return names;
}

} // namespace

// Music is decoded in a decoder process: whatever goes wrong there ends the track with one
// error, raised by the call that meets it, and never the player. Real decoders are made to
// fail from outside (a signal: a crash, a hang) while they play a long track; programs that
// are no decoder stand in for one that sends what is no stream.
class TestDecoderProcess final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_long;

    // Runs with VORNELLE_DECODER set to `program` for the scope of the returned guard.
    static auto decoderProgram(const QString &program)
    {
        const QByteArray before = qgetenv("VORNELLE_DECODER");
        qputenv("VORNELLE_DECODER", QFile::encodeName(program));
        return qScopeGuard([before] { qputenv("VORNELLE_DECODER", before); });
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return {};
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_long = write(QStringLiteral("long.wav"), toneWav(30));
        QVERIFY(!m_long.isEmpty());
    }

    // A decoder that crashes, hangs or is killed while its track plays: the track fails once,
    // with the file's text, the player closes it, and the next track plays.
    void failsWhilePlaying_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("crash") << SIGSEGV;
        QTest::newRow("hang") << SIGSTOP;
        QTest::newRow("killed") << SIGKILL;
    }
    void failsWhilePlaying()
    {
        QFETCH(int, signal);
        TMediaPlayer mp;
        mp.SetFileName(m_long);
        mp.Open();
        mp.Play();
        QTRY_VERIFY(mp.Position() > 100);
        const QList<pid_t> running = DecoderChildren();
        QCOMPARE(running.size(), 1);
        QCOMPARE(kill(running[0], signal), 0);
        std::optional<QByteArray> failure;
        // Once raised, the failure is not raised again: the device is gone.
        QTRY_VERIFY_WITH_TIMEOUT(failure || (failure = raised(mp)), 15000);
        QCOMPARE(*failure, QByteArray("Music file is damaged"));
        QVERIFY(!mp.IsOpen());
        QCOMPARE(mp.Position(), qint64(0));
        QTRY_VERIFY(DecoderChildren().isEmpty());

        mp.SetFileName(fixture("tone.ogg"));
        mp.Open();
        mp.Play();
        QTRY_VERIFY_WITH_TIMEOUT(mp.Position() == mp.Length(), 10000);
    }

    // What comes back is not a stream a decoder writes: refused at the opening, or failed as
    // soon as it is met, and nothing is left running.
    void noStreamFromTheDecoder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        const int16_t sound[4] = {100, -100, 100, -100};
        const QByteArray head = QByteArray::fromStdString(DecodedStream::Head(44100, 2, 44100));
        const QByteArray pcm = QByteArray::fromStdString(DecodedStream::Pcm(sound, 4));
        // /bin/cat hands the file back as the stream.
        QTest::newRow("garbage") << QStringLiteral("/bin/cat") << QByteArray(4096, '\x55') << false;
        QTest::newRow("stops without its end") << QStringLiteral("/bin/cat") << head + pcm << true;
        QTest::newRow("sound before its head") << QStringLiteral("/bin/cat") << pcm + head << false;
        QTest::newRow("nothing at all") << QStringLiteral("/bin/true") << QByteArray(64, '\x55') << false;
    }
    void noStreamFromTheDecoder()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        const QString track = write(QStringLiteral("stream.mp3"), bytes);
        const auto restore = decoderProgram(program);
        TMediaPlayer mp;
        mp.SetFileName(track);
        std::optional<QByteArray> failure;
        try {
            mp.Open();
            QVERIFY(opens);
            mp.Play();
            QTRY_VERIFY(failure || (failure = raised(mp)));
        } catch (const EMCIDeviceError &e) {
            failure = e.Message();
        }
        QCOMPARE(failure.value_or(QByteArray()), QByteArray("Music file is damaged"));
        QVERIFY(!mp.IsOpen());
    }

    // A decoder that never says anything is given up on, and one that cannot be started is
    // reported with the reason.
    void silentOrMissingDecoder()
    {
        const QString silent = write(QStringLiteral("silent.sh"), "#!/bin/sh\nexec sleep 60\n");
        TMediaPlayer mp;
        mp.SetFileName(fixture("tone.ogg"));
        {
            const auto restore = decoderProgram(silent);
            QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, mp.Open());
            QVERIFY(!mp.IsOpen());
            QVERIFY(DecoderChildren().isEmpty());
        }
        {
            const auto restore = decoderProgram(QStringLiteral("/no/such/vornelle-decode"));
            try {
                mp.Open();
                QFAIL("opened");
            } catch (const EMCIDeviceError &e) {
                QVERIFY2(e.Message().contains("/no/such/vornelle-decode"), e.Message().constData());
            }
        }
        mp.Open();
        QVERIFY(mp.IsOpen());
    }

    // A decoder without its execute bit (a disc burned without the mode, or mounted without
    // execute permission) is started through the dynamic loader it names.
    void decoderWithoutExecuteBit()
    {
        const QString copy = m_dir.filePath(QStringLiteral("vornelle-decode"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(qEnvironmentVariable("VORNELLE_DECODER"), copy));
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const auto restore = decoderProgram(copy);
        TMediaPlayer mp;
        mp.SetFileName(fixture("tone.ogg"));
        mp.Open();
        mp.Play();
        QTRY_VERIFY_WITH_TIMEOUT(mp.Position() == mp.Length(), 10000);
        QVERIFY(mp.Length() > 0);
    }

    // A session whose standard error is a file (a desktop session's log): what the decoding
    // libraries write there costs nothing, and the track plays to its end.
    void standardErrorInAFile()
    {
        QFile tone(fixture("tone.mp3"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        const QString track = write(QStringLiteral("trailing.mp3"), tone.readAll() + QByteArray(65536, '\x5a'));
        const QString log = m_dir.filePath(QStringLiteral("session.log"));
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const int saved = dup(STDERR_FILENO);
        dup2(logFile.handle(), STDERR_FILENO);
        const auto restore = qScopeGuard([saved] {
            dup2(saved, STDERR_FILENO);
            close(saved);
        });
        TMediaPlayer mp;
        mp.SetFileName(track);
        mp.Open();
        mp.Play();
        QTRY_VERIFY_WITH_TIMEOUT(mp.Position() == mp.Length(), 10000);
        QVERIFY(mp.Length() > 0);
        // The decoder did write there: the sound library's notes on the garbage.
        QVERIFY(QFileInfo(log).size() > 0);
    }

    // While each kind of music plays, this process holds none of the decoders' libraries. The
    // sound server's client library (when SDL's build links it) brings the sound file library
    // for its own sample cache; it may be mapped only with it.
    void playerMapsNoDecoder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("wav") << QString();
        QTest::newRow("ogg") << fixture("tone.ogg");
        QTest::newRow("midi") << fixture("tune.mid");
        QTest::newRow("module") << fixture("tune.mod");
        QTest::newRow("flac") << fixture("tone.flac");
    }
    void playerMapsNoDecoder()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            file = m_long;
        TMediaPlayer mp;
        mp.SetFileName(file);
        mp.Open();
        mp.Play();
        QTRY_VERIFY(mp.Position() > 0);
        const QStringList mapped = mappedLibraries();
        QVERIFY(mapped.contains(QStringLiteral("vornelle-decode")) == false);
        for (const QString &lib : mapped) {
            for (const char *decoder : {"libmodplug", "libfluidsynth", "libSDL2_mixer", "libinstpatch",
                                        "libvorbisfile", "libopusfile", "libxmp", "libgme", "libwavpack"})
                QVERIFY2(!lib.startsWith(QLatin1String(decoder)), qPrintable(lib));
        }
        const bool soundFiles = mapped.filter(QStringLiteral("libsndfile")).size() > 0;
        const bool soundServer = mapped.filter(QStringLiteral("libpulsecommon")).size() > 0;
        QVERIFY(!soundFiles || soundServer);
    }
};

QTEST_GUILESS_MAIN(TestDecoderProcess)
#include "test_decoderprocess.moc"
