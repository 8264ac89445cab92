// The music opening path on bytes: a track named by the disc, opened and played for a moment
// through the real player, so that the mixer and every decoder below it read the file. A
// crash or an arithmetic trap anywhere below counts as much as one in our code.
//
// The first byte of an input chooses the file's extension (the mixer picks its reader by the
// extension first, by the first bytes otherwise); the rest is the file.

#include "FuzzCheck.h"

#include "audio/MediaPlayer.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdint>
#include <cstdlib>

namespace {

const char *const kExtensions[] = {"wav", "mid", "ogg", "mp3", "flac", "opus", "mod", "xm",
                                   "s3m", "it",  "aiff", "voc", "kar", "bin"};

QString g_dir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // SDL's disk driver into nothing, a buffer every two milliseconds: the mixer decodes
    // about twenty times faster than it would play, and no sound device is needed.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    g_dir = QDir::tempPath() + QStringLiteral("/vornelle-fuzz-music-") + QString::number(getpid());
    QDir().mkpath(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *ext = kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)];
    const QString path = g_dir + QStringLiteral("/track.") + QLatin1String(ext);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    static TMediaPlayer mp; // the audio output stays open between inputs, as in the player
    mp.SetFileName(path);
    try {
        mp.Open();
        FUZZ_CHECK(mp.IsOpen());
        mp.Play();
        // A moment of decoding in the mixer's thread, then as the poll does.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20 && mp.Position() != mp.Length())
            QThread::msleep(2);
        const qint64 length = mp.Length();
        FUZZ_CHECK(length >= -1);
        mp.Stop();
        mp.Close();
        FUZZ_CHECK(!mp.IsOpen());
    } catch (const EMCIDeviceError &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
        FUZZ_CHECK(!mp.IsOpen() || e.Message() != "No MCI device open");
        mp.Close();
    }
    return 0;
}
