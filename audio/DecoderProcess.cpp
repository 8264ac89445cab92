#include "audio/DecoderProcess.h"

#include "audio/DecoderProcess_p.h"
#include "audio/DeviceError.h"
#include "audio/SdlLibrary.h"
#include "core/Paths.h"
#include "core/SettingNames.h"
#include "stream/DecodedStream.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcDecoder, "vornelle.decoder")

namespace {

using Clock = std::chrono::steady_clock;

// How long the decoder may take for a track's first sound, and stay quiet later while its
// sound is wanted, before it counts as stuck. Generous: a slow machine renders a second of
// MIDI music in a fraction of that.
constexpr std::chrono::milliseconds kQuietLimit(2000);
// How much decoded sound is kept ready ahead of the output, in the output's bytes.
constexpr int kAheadMs = 500;

} // namespace

TTrackFile::TTrackFile(QByteArray kind, int fd)
    : m_kind(std::move(kind))
    , m_fd(fd)
{
}

std::shared_ptr<TTrackFile> TTrackFile::FromBytes(QByteArray kind, const QByteArray &bytes)
{
    const int fd = memfd_create("vornelle-track", MFD_CLOEXEC);
    if (fd < 0)
        throw EMCIDeviceError(QByteArray("Cannot hold the music file: ") + qt_error_string(errno).toLocal8Bit());
    auto file = std::make_shared<TTrackFile>(std::move(kind), fd);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EMCIDeviceError(QByteArray("Cannot hold the music file: ") + qt_error_string(errno).toLocal8Bit());
        at += n;
    }
    return file;
}

TTrackFile::~TTrackFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

QByteArray TTrackFile::DamagedText() const
{
    if (m_kind == DecodedStream::kModule)
        return "Module file is damaged";
    if (m_kind == DecodedStream::kMidi)
        return "MIDI file is damaged";
    return "Music file is damaged";
}

QString DecoderProgram()
{
    const QString asked = qEnvironmentVariable(SettingName::kDecoder);
    if (!asked.isEmpty())
        return asked;
    // A disc burned without modes holds it without an execute bit: it is started through the
    // dynamic loader then.
    const QString packed = SupportDir() + QStringLiteral("vornelle-decode");
    if (QFileInfo(packed).isFile())
        return packed;
    return ExecutableDir() + QStringLiteral("vornelle-decode");
}

struct TDecodedTrack::State
{
    std::shared_ptr<const TTrackFile> file;
    const TSdlLibrary *sdl = nullptr; // the process's SDL, taken (and opened if need be) by the constructor
    SDL_AudioSpec output{};
    pid_t pid = -1;
    int stream = -1; // the decoder's end of the stream, read here
    std::thread reader;

    mutable std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    TStreamReader parser;
    SDL_AudioStream *converter = nullptr; // made from the head
    std::optional<qint64> lengthMs;
    bool sound = false; // the first sound, or the end, has come
    bool ended = false; // the decoder ended the track
    QByteArray failure;

    // Until the first sound (or the end) has come; EMCIDeviceError, with the decoder ended,
    // when it does not come.
    void AwaitFirstSound();

    // With the lock held.
    void Fail(const QByteArray &why);
    bool Done() const { return stop || ended || !failure.isEmpty(); }

    // On the reader's thread: the decoder's stream, read until the track is done.
    void Read();
    enum class TNext { Stop, Again, Read };
    // Waits for the decoder's next bytes, or for room when enough is ready.
    TNext AwaitStream(Clock::time_point &lastHeard);
    // One block of the stream read and handled; false when the reading is over.
    bool TakeBlock(std::vector<char> &block, Clock::time_point &lastHeard);
    void Handle(const TStreamReader::TMessage &m);
    int AheadBytes() const;

    // Ends the decoder and the reading, whatever their state.
    void Finish();
};

void TDecodedTrack::State::AwaitFirstSound()
{
    QByteArray why;
    {
        // The reader gives up on a quiet decoder by itself; this bound only backs it up.
        std::unique_lock guard(lock);
        const bool came = changed.wait_for(guard, kQuietLimit + std::chrono::milliseconds(500),
                                           [this] { return sound || !failure.isEmpty(); });
        why = !came ? file->DamagedText() : failure;
    }
    if (!why.isEmpty()) {
        Finish();
        throw EMCIDeviceError(why);
    }
}

void TDecodedTrack::State::Fail(const QByteArray &why)
{
    if (failure.isEmpty())
        failure = why;
    changed.notify_all();
}

void TDecodedTrack::State::Read()
{
    std::vector<char> block(65536);
    Clock::time_point lastHeard = Clock::now();
    for (;;) {
        const TNext next = AwaitStream(lastHeard);
        if (next == TNext::Stop)
            return;
        if (next == TNext::Read && !TakeBlock(block, lastHeard))
            return;
    }
}

TDecodedTrack::State::TNext TDecodedTrack::State::AwaitStream(Clock::time_point &lastHeard)
{
    {
        std::unique_lock guard(lock);
        if (Done())
            return TNext::Stop;
        // Enough is ready: the decoder waits, blocked on its full pipe, and that is no
        // silence of its own.
        if (converter && sdl->AudioStreamAvailable(converter) >= AheadBytes()) {
            changed.wait_for(guard, std::chrono::milliseconds(20));
            lastHeard = Clock::now();
            return TNext::Again;
        }
    }
    pollfd p{stream, POLLIN, 0};
    const int ready = poll(&p, 1, 20);
    if (ready < 0 && errno != EINTR) {
        const std::lock_guard guard(lock);
        Fail(file->DamagedText());
        return TNext::Stop;
    }
    if (ready <= 0) {
        if (Clock::now() - lastHeard > kQuietLimit) {
            qCWarning(lcDecoder) << "the decoder went quiet for" << kQuietLimit.count() << "ms";
            const std::lock_guard guard(lock);
            Fail(file->DamagedText());
            return TNext::Stop;
        }
        return TNext::Again;
    }
    return TNext::Read;
}

bool TDecodedTrack::State::TakeBlock(std::vector<char> &block, Clock::time_point &lastHeard)
{
    const ssize_t n = read(stream, block.data(), block.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    const std::lock_guard guard(lock);
    if (stop)
        return false; // ended from here
    if (n <= 0) {
        // The decoder is gone before its stream ended.
        qCWarning(lcDecoder) << "the decoder stopped before the end of its stream";
        Fail(file->DamagedText());
        return false;
    }
    lastHeard = Clock::now();
    parser.Feed(block.data(), size_t(n));
    TStreamReader::TMessage m;
    while (failure.isEmpty() && parser.Next(m))
        Handle(m);
    changed.notify_all();
    return true;
}

void TDecodedTrack::State::Handle(const TStreamReader::TMessage &m)
{
    switch (m.Kind) {
    case TStreamReader::TKind::Head:
        converter = sdl->NewAudioStream(AUDIO_S16LSB, Uint8(m.Channels), int(m.Rate), output.format,
                                        output.channels, output.freq);
        if (!converter) {
            Fail(QByteArray("Cannot convert the music: ") + sdl->GetError());
            return;
        }
        lengthMs = m.Frames >= 0 ? qint64(std::llround(double(m.Frames) * 1000.0 / m.Rate)) : qint64(-1);
        return;
    case TStreamReader::TKind::Pcm:
        if (sdl->AudioStreamPut(converter, m.Data.data(), int(m.Data.size())) != 0)
            Fail(QByteArray("Cannot convert the music: ") + sdl->GetError());
        sound = true;
        return;
    case TStreamReader::TKind::End:
        sdl->AudioStreamFlush(converter);
        ended = sound = true;
        return;
    case TStreamReader::TKind::Fail:
        Fail(m.Data.empty() ? file->DamagedText() : QByteArray(m.Data.data(), qsizetype(m.Data.size())));
        return;
    case TStreamReader::TKind::Broken:
        qCWarning(lcDecoder) << "the decoder's stream is broken:" << m.Data.data();
        Fail(file->DamagedText());
        return;
    }
}

int TDecodedTrack::State::AheadBytes() const
{
    return output.freq * output.channels * int(SDL_AUDIO_BITSIZE(output.format) / 8) * kAheadMs / 1000;
}

void TDecodedTrack::State::Finish()
{
    {
        const std::lock_guard guard(lock);
        stop = true;
        changed.notify_all();
    }
    if (pid > 0)
        kill(pid, SIGKILL);
    if (reader.joinable())
        reader.join();
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    if (stream >= 0)
        close(stream);
    stream = -1;
    if (converter)
        sdl->FreeAudioStream(converter);
    converter = nullptr;
}

TDecodedTrack::TDecodedTrack(std::shared_ptr<const TTrackFile> file, const SDL_AudioSpec &output, bool waitForSound)
    : m(std::make_unique<State>())
{
    m->sdl = &Sdl();
    m->file = std::move(file);
    m->output = output;
    const TDecoderStart started = StartDecoder(*m->file, output.freq);
    m->pid = started.pid;
    m->stream = started.stream;
    m->reader = std::thread([state = m.get()] { state->Read(); });
    if (waitForSound)
        m->AwaitFirstSound();
}

TDecodedTrack::~TDecodedTrack()
{
    m->Finish();
}

int TDecodedTrack::Fill(Uint8 *out, int len)
{
    const std::lock_guard guard(m->lock);
    if (!m->converter || !m->failure.isEmpty())
        return 0;
    const int got = m->sdl->AudioStreamGet(m->converter, out, len);
    m->changed.notify_all();
    return qMax(0, got);
}

std::optional<qint64> TDecodedTrack::LengthMs() const
{
    const std::lock_guard guard(m->lock);
    return m->lengthMs;
}

bool TDecodedTrack::Drained() const
{
    const std::lock_guard guard(m->lock);
    return m->ended && m->failure.isEmpty() && (!m->converter || m->sdl->AudioStreamAvailable(m->converter) == 0);
}

QByteArray TDecodedTrack::Failure() const
{
    const std::lock_guard guard(m->lock);
    return m->failure;
}
