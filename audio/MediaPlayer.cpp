#include "audio/MediaPlayer.h"

#include "audio/DecoderProcess.h"
#include "audio/MusicFile.h"
#include "audio/SdlLibrary.h"
#include "core/OffThread.h"
#include "core/SysUtils.h"
#include "stream/DecodedStream.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <atomic>

namespace {

// The sound output is shared by every player and opened on the first Open, so that a
// program that never plays music never touches the sound system. Music is decoded in decoder
// processes (TDecodedTrack); this process only plays what they send.
int g_players = 0;
SDL_AudioDeviceID g_output = 0;
SDL_AudioSpec g_format{};
// Opening and closing the output may happen on a worker (TMusicAhead).
std::mutex g_audioMutex;
// Opened files of all players; an output opened ahead and not taken is closed only when
// nothing else has opened a file on it.
std::atomic<int> g_devices{0};
// Openings (TMusicAhead) neither taken nor given back yet: one of them may use the output that
// another one opened.
std::atomic<int> g_openings{0};

const char kNoDevice[] = "No MCI device open";

// The output's format: CD quality, 16-bit stereo; the sound system converts to its own.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kOutputFrames = 2048;

EMCIDeviceError sdlError(const TSdlLibrary &sdl)
{
    const QByteArray text = sdl.GetError();
    if (text.isEmpty())
        return EMCIDeviceError(QByteArrayLiteral("Unknown audio error"));
    return EMCIDeviceError(QByteArray(), QString::fromUtf8(text));
}

void SDLCALL playCurrent(void *, Uint8 *stream, int len);

// True when this call opened the output.
bool openAudio()
{
    const std::lock_guard lock(g_audioMutex);
    if (g_output)
        return false;
    // SDL is opened here, by the first music, not by the program's start; a library that
    // cannot be opened fails the opening as an output that cannot.
    const TSdlLibrary &sdl = Sdl();
    // Qt owns the process's signals; SDL must not install its own quit handlers.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw sdlError(sdl);
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kOutputFrames;
    want.callback = playCurrent;
    // Exactly this format: the sound system converts to its own.
    const SDL_AudioDeviceID output = sdl.OpenAudioDevice(nullptr, 0, &want, &g_format, 0);
    if (output == 0) {
        EMCIDeviceError error = sdlError(sdl);
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    g_output = output;
    sdl.PauseAudioDevice(g_output, 0);
    return true;
}

void closeAudio()
{
    const std::lock_guard lock(g_audioMutex);
    if (!g_output)
        return;
    Sdl().CloseAudioDevice(g_output);
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    g_output = 0;
}

// The output's format, once open.
SDL_AudioSpec outputFormat()
{
    const std::lock_guard lock(g_audioMutex);
    return g_format;
}

// A file, checked and handed to its decoder, whose first sound is ready; and whether
// opening it opened the output.
struct TLoadedMusic
{
    std::shared_ptr<const TTrackFile> file;
    std::unique_ptr<TDecodedTrack> track;
    bool openedAudio = false;
    std::exception_ptr error;
};

// The file as the decoder gets it: MIDI files and modules are read whole here (the check
// read a MIDI file already), within their limits; other kinds are read by the decoder as it
// plays, from the file opened here.
std::shared_ptr<const TTrackFile> handOver(const QString &fileName, const TMusicCheck &check)
{
    switch (check.Kind) {
    case TMusicKind::Midi:
        return TTrackFile::FromBytes(DecodedStream::kMidi, check.Midi);
    case TMusicKind::Module:
    case TMusicKind::Unknown: {
        TReadResult read = ReadFileBytes(fileName, kMaxModuleBytes + 1);
        if (!read.ok() && (read.error().code == ENOENT || read.error().code == EACCES))
            throw EMCIDeviceError("The specified file cannot be opened");
        if (!read.ok())
            throw EMCIDeviceError("Cannot read file ", fileName, ": " + read.error().message);
        const QByteArray bytes = std::move(read).value();
        if (bytes.size() > kMaxModuleBytes)
            throw EMCIDeviceError("Module file too large (" + QByteArray::number(bytes.size()) + " bytes)");
        return TTrackFile::FromBytes(DecodedStream::kModule, bytes);
    }
    default:
        break;
    }
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EMCIDeviceError("The specified file cannot be opened");
    fcntl(fd, F_SETFL, 0); // the decoder's reads may wait for the medium
    return std::make_shared<TTrackFile>(DecodedStream::kSampled, fd);
}

// The opening's work, on any thread; its error is kept, with whether the output was opened
// on the way.
// An opening ahead does not wait for the decoder's first sound: start-up goes on meanwhile,
// and what the decoder meets at the start is raised by the first call that asks about the
// track (the music's poll).
TLoadedMusic loadMusic(const QString &fileName, bool waitForSound)
{
    TLoadedMusic loaded;
    try {
        // Only a regular file: a pipe or a device named by a disc would block the program.
        if (!QFileInfo(fileName).isFile())
            throw EMCIDeviceError("The specified file was not found or is not a file");
        // What a decoder would trust blindly, or read whole, is checked first.
        const TMusicCheck check = CheckMusicFile(fileName);
        if (check.Refused && check.Refused->code != 0)
            throw EMCIDeviceError("Cannot read file ", fileName, ": " + check.Refused->message);
        if (check.Refused)
            throw EMCIDeviceError(check.Refused->message);
        loaded.openedAudio = openAudio();
        loaded.file = handOver(fileName, check);
        loaded.track = std::make_unique<TDecodedTrack>(loaded.file, outputFormat(), waitForSound);
    } catch (...) {
        loaded.error = std::current_exception();
    }
    return loaded;
}

} // namespace

// One opened file, played by a decoder process. Played out is measured in the output's
// frames, so position and length agree with what has been heard; a format that tells no
// length (MIDI) has one once it has ended.
struct TMediaPlayer::Device
{
    Device(std::shared_ptr<const TTrackFile> file, std::unique_ptr<TDecodedTrack> track)
        : file(std::move(file))
        , track(std::move(track))
        , lengthMs(kLengthToCome)
    {
        ++g_devices;
    }
    ~Device()
    {
        Unplug();
        track.reset();
        --g_devices;
    }
    Q_DISABLE_COPY_MOVE(Device)

    static Device *current; // the device the output plays, under the output's lock

    // (The output may not be open yet while an opening ahead is pending.)
    void Unplug()
    {
        if (g_output)
            Sdl().LockAudioDevice(g_output);
        if (current == this)
            current = nullptr;
        if (g_output)
            Sdl().UnlockAudioDevice(g_output);
    }

    bool IsCurrent() const
    {
        Sdl().LockAudioDevice(g_output);
        const bool is = current == this;
        Sdl().UnlockAudioDevice(g_output);
        return is;
    }
    bool Running() const { return started && !paused && !ended && IsCurrent(); }
    bool Drained() const { return track->Drained(); }

    // The length, once the decoder has told it (a track opened ahead may still be waiting
    // for its decoder's first sound).
    qint64 LengthMs()
    {
        if (lengthMs == kLengthToCome)
            lengthMs = track->LengthMs().value_or(kLengthToCome);
        return lengthMs == kLengthToCome ? -1 : lengthMs;
    }

    qint64 PlayedMs() const
    {
        Sdl().LockAudioDevice(g_output);
        const qint64 frames = playedFrames;
        Sdl().UnlockAudioDevice(g_output);
        return frames * 1000 / qMax(1, g_format.freq);
    }

    // A failure of the decoder while the track plays ends it: raised once, by the call that
    // meets it, and the device is closed by its player.
    void RaiseFailure() const
    {
        const QByteArray failure = track->Failure();
        if (failure.startsWith(DecodedStream::kReadFailure))
            throw EMCIDeviceError("Cannot read file ", fileName,
                                  ": " + failure.mid(qsizetype(std::strlen(DecodedStream::kReadFailure))));
        if (!failure.isEmpty())
            throw EMCIDeviceError(QByteArray(), QString::fromUtf8(failure));
    }

    QString fileName; // named in a failure to read it

    void NoticeEnd()
    {
        if (!Running() || !Drained())
            return;
        endMs = LengthMs() >= 0 ? LengthMs() : PlayedMs();
        ended = true;
    }

    // Plays from the start: a new decoder when this one has been played from before.
    void Start()
    {
        std::unique_ptr<TDecodedTrack> fresh;
        if (started)
            fresh = std::make_unique<TDecodedTrack>(file, g_format);
        Sdl().LockAudioDevice(g_output);
        if (fresh)
            std::swap(track, fresh);
        current = this;
        playedFrames = 0;
        paused = false;
        Sdl().UnlockAudioDevice(g_output);
        started = true;
    }

    std::shared_ptr<const TTrackFile> file;
    std::unique_ptr<TDecodedTrack> track; // replaced under the output's lock
    static constexpr qint64 kLengthToCome = -2;
    qint64 lengthMs;
    bool started = false;
    bool paused = false; // read by the output's thread under its lock
    bool ended = false;
    qint64 endMs = 0;
    qint64 playedFrames = 0; // written by the output's thread under its lock
};

TMediaPlayer::Device *TMediaPlayer::Device::current = nullptr;

namespace {

void SDLCALL playCurrent(void *, Uint8 *stream, int len)
{
    std::memset(stream, g_format.silence, size_t(len));
    TMediaPlayer::Device *d = TMediaPlayer::Device::current;
    if (!d || d->paused)
        return;
    const int frameBytes = g_format.channels * int(SDL_AUDIO_BITSIZE(g_format.format) / 8);
    const int given = d->track->Fill(stream, len);
    d->playedFrames += given / qMax(1, frameBytes);
}

} // namespace

TMediaPlayer::TMediaPlayer(QObject *parent)
    : QObject(parent)
{
    ++g_players;
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
    if (--g_players == 0)
        closeAudio();
}

bool AudioOutputOpen()
{
    const std::lock_guard lock(g_audioMutex);
    return g_output != 0;
}

namespace {

// An opening's result, given back: the output it opened goes again, unless a file plays on it
// meanwhile or another opening under way may play on it. On the main thread, where players
// open and close files.
void releaseOpening(TLoadedMusic &loaded)
{
    --g_openings;
    loaded.track.reset();
    if (loaded.openedAudio && g_devices == 0 && g_openings == 0)
        closeAudio();
}

} // namespace

// Shared by the opening's thread and its owner; an owner that goes first leaves the result to
// be given back when it comes.
struct TMusicAhead::Job
{
    QString fileName;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool dropped = false;
    std::optional<TLoadedMusic> loaded;
};

TMusicAhead::TMusicAhead(const QString &fileName)
    : m_job(std::make_shared<Job>())
{
    m_job->fileName = fileName;
    ++g_openings;
    RunOffThread([job = m_job] {
        TLoadedMusic loaded = loadMusic(job->fileName, false);
        std::unique_lock lock(job->mutex);
        if (job->dropped) {
            lock.unlock();
            auto held = std::make_shared<TLoadedMusic>(std::move(loaded));
            DeliverToMainThread([held] { releaseOpening(*held); });
            return;
        }
        job->loaded = std::move(loaded);
        job->done = true;
        job->finished.notify_all();
    });
}

TMusicAhead::~TMusicAhead()
{
    if (!m_job)
        return;
    std::unique_lock lock(m_job->mutex);
    if (!m_job->done) {
        // Still reading (a slow disc, a drive that hangs): not waited for.
        m_job->dropped = true;
        return;
    }
    std::optional<TLoadedMusic> loaded = std::move(m_job->loaded);
    lock.unlock();
    if (loaded)
        releaseOpening(*loaded);
}

bool TMusicAhead::Ready() const
{
    if (!m_job)
        return false;
    const std::lock_guard lock(m_job->mutex);
    return m_job->done;
}

void TMediaPlayer::Open(TMusicAhead *ahead)
{
    Close();
    TLoadedMusic loaded;
    if (ahead && ahead->m_job && ahead->m_job->fileName == m_fileName) {
        // Taken when its opening is over: the music's tick asks only then.
        const std::shared_ptr<TMusicAhead::Job> job = std::move(ahead->m_job);
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&job] { return job->done; });
        loaded = std::move(*job->loaded);
        --g_openings;
    } else {
        loaded = loadMusic(m_fileName, true);
    }
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    m_device = std::make_unique<Device>(std::move(loaded.file), std::move(loaded.track));
    m_device->fileName = m_fileName;
}

// A device whose opening or decoder failed is closed, and the failure raised.
void TMediaPlayer::CheckDevice() const
{
    try {
        m_device->RaiseFailure();
    } catch (...) {
        m_device.reset();
        throw;
    }
}

void TMediaPlayer::Play()
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return; // already at its end, and nothing rewinds
    if (d.Running())
        return;
    if (d.LengthMs() == 0) {
        // Nothing to play: at its end at once.
        d.started = d.ended = true;
        d.endMs = 0;
        return;
    }
    if (d.IsCurrent() && d.paused) {
        Sdl().LockAudioDevice(g_output);
        d.paused = false;
        Sdl().UnlockAudioDevice(g_output);
    } else {
        // Either never played, or another player took the output meanwhile: from the start.
        try {
            d.Start();
        } catch (...) {
            m_device.reset();
            throw;
        }
    }
}

void TMediaPlayer::Stop()
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    Device &d = *m_device;
    d.NoticeEnd();
    if (!d.Running())
        return;
    // Paused rather than halted, so that the next Play goes on from here.
    Sdl().LockAudioDevice(g_output);
    d.paused = true;
    Sdl().UnlockAudioDevice(g_output);
}

void TMediaPlayer::Close()
{
    m_device.reset();
}

bool TMediaPlayer::IsOpen() const
{
    return bool(m_device);
}

qint64 TMediaPlayer::Position() const
{
    if (!m_device)
        return 0;
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return d.endMs;
    if (!d.started)
        return 0;
    // The end is reported once the output has played the track out.
    const qint64 ms = d.PlayedMs();
    return d.LengthMs() > 0 ? qMin(ms, d.LengthMs() - 1) : ms;
}

qint64 TMediaPlayer::Length() const
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    return d.ended ? d.endMs : d.LengthMs();
}
