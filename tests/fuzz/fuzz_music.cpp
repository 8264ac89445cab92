// The music opening path on bytes: a track named by the disc, opened and played for a moment
// through the real player, which checks it and hands it to a decoder process (vornelle-decode,
// built with the same sanitizers) to read. The decoder may crash, hang or send anything: the
// player must only ever fail the track with a message. A crash or an arithmetic trap in the
// player's process counts as a finding.
//
// The first byte of an input chooses the file's extension (the player picks a file's reader
// by its extension first, by its first bytes otherwise); the rest is the file.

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
    // SDL's disk driver into nothing, a buffer every two milliseconds: the output takes the
    // decoded sound about twenty times faster than it would play, and no sound device is
    // needed.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    // The decoder of this build, unless the caller names another.
    setenv("VORNELLE_DECODER", VORNELLE_DECODER_BUILT, 0);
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
        // A moment of playing, then as the poll does.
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
