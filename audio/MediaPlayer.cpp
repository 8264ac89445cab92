#include "audio/MediaPlayer.h"

#include "core/Workers.h"
#include "audio/MidiSynth.h"
#include "audio/ModuleCheck.h"
#include "audio/MusicFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <mutex>

namespace {

// The audio output is shared by every player and opened on the first Open, so that a
// program that never plays music never touches the sound system.
int g_players = 0;
bool g_audioOpen = false;
// Opening and closing the output may happen on a worker (TMusicAhead).
std::mutex g_audioMutex;
// Opened files of all players; an output opened ahead and not taken is closed only when
// nothing else has opened a file on it.
int g_devices = 0;
// The device whose music the mixer holds; the mixer plays one music at a time.
const void *g_current = nullptr;

const char kNoDevice[] = "No MCI device open";

// The sound library's last error: its own text (UTF-8, and it may quote a file name).
EMCIDeviceError mixerError()
{
    const QByteArray text = Mix_GetError();
    if (text.isEmpty())
        return EMCIDeviceError(QByteArrayLiteral("Unknown audio error"));
    return EMCIDeviceError(QByteArray(), QString::fromUtf8(text));
}

// True when this call opened the output.
bool openAudio()
{
    const std::lock_guard lock(g_audioMutex);
    if (g_audioOpen)
        return false;
    // Qt owns the process's signals; SDL must not install its own quit handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw mixerError();
    // A decoder that fails to start here shows up as an error when a file of its kind opens.
    // MIDI is ours (TMidiTrack), not the mixer's.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        EMCIDeviceError error = mixerError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    g_audioOpen = true;
    return true;
}

void closeAudio()
{
    const std::lock_guard lock(g_audioMutex);
    if (!g_audioOpen)
        return;
    ReleaseMidiSynth();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audioOpen = false;
}

qint64 secondsToMs(double seconds)
{
    return qint64(std::llround(seconds * 1000.0));
}

// A file's music, read and ready to play, and whether reading it opened the output.
struct TLoadedMusic
{
    QByteArray bytes; // what the music was read from, when read from memory; goes after it
    std::unique_ptr<Mix_Music, decltype(&Mix_FreeMusic)> music{nullptr, &Mix_FreeMusic};
    std::unique_ptr<TMidiTrack> midi; // in place of the music, for MIDI
    bool openedAudio = false;
    std::exception_ptr error;
};

// The opening's work, on any thread; its error is kept, with whether the output was opened
// on the way.
TLoadedMusic loadMusic(const QString &fileName)
{
    TLoadedMusic loaded;
    try {
        // Only a regular file: a pipe or a device named by a disc would block the program.
        if (!QFileInfo(fileName).isFile())
            throw EMCIDeviceError("The specified file was not found or is not a file");
        // What the mixer's readers would trust blindly, or read whole, is checked first.
        const TMusicCheck check = CheckMusicFile(fileName);
        if (!check.Refused.isEmpty())
            throw EMCIDeviceError(check.Refused);
        loaded.openedAudio = openAudio();
        if (check.Kind == TMusicKind::Module || check.Kind == TMusicKind::Unknown) {
            // Read as a module only once a child has read it so without harm, and from the
            // very bytes the child read.
            int frequency = MIX_DEFAULT_FREQUENCY;
            int channels = 2;
            Mix_QuerySpec(&frequency, nullptr, &channels);
            TCheckedModule module = CheckModule(fileName, frequency, channels);
            if (!module.Refused.isEmpty())
                throw EMCIDeviceError(module.Refused);
            loaded.bytes = std::move(module.Bytes);
            SDL_RWops *memory = SDL_RWFromConstMem(loaded.bytes.constData(), int(loaded.bytes.size()));
            if (!memory)
                throw mixerError();
            loaded.music.reset(Mix_LoadMUSType_RW(memory, MUS_MOD, SDL_TRUE));
        } else if (check.Kind == TMusicKind::Midi) {
            // The very bytes the check read.
            loaded.midi = std::make_unique<TMidiTrack>(check.Midi);
            return loaded;
        } else {
            loaded.music.reset(Mix_LoadMUS(QFile::encodeName(fileName).constData()));
        }
        if (!loaded.music)
            throw mixerError();
    } catch (...) {
        loaded.error = std::current_exception();
    }
    return loaded;
}

} // namespace

// One opened file: the mixer's music, or a MIDI track of ours. Formats whose decoder tells
// neither length nor position (MIDI) are timed by a clock while they play, and their length
// becomes known when they end.
struct TMediaPlayer::Device
{
    Device(Mix_Music *music, std::unique_ptr<TMidiTrack> midi, QByteArray bytes)
        : music(music)
        , midi(std::move(midi))
        , bytes(std::move(bytes))
    {
        ++g_devices;
        const double duration = music ? Mix_MusicDuration(music) : -1;
        lengthMs = duration >= 0 ? secondsToMs(duration) : -1;
    }
    ~Device()
    {
        if (g_current == this) {
            if (music)
                Mix_HaltMusic();
            g_current = nullptr;
        }
        midi.reset();
        if (music)
            Mix_FreeMusic(music);
        --g_devices;
    }
    Q_DISABLE_COPY_MOVE(Device)

    bool Running() const { return g_current == this && started && !paused && !ended; }
    qint64 ClockMs() const { return playedMs + (Running() ? clock.elapsed() : 0); }

    // The mixer drops its music when it has played to its end; that is the only sign of the
    // end for a format without a length.
    void NoticeEnd()
    {
        if (!Running() || (midi ? midi->Playing() : Mix_PlayingMusic()))
            return;
        endMs = lengthMs >= 0 ? lengthMs : ClockMs();
        ended = true;
    }

    // Takes the mixer's music stream, from the start.
    void Start()
    {
        if (midi) {
            Mix_HaltMusic();
            midi->Start();
        } else {
            Mix_HookMusic(nullptr, nullptr); // a MIDI track's, if one held the stream
            if (Mix_PlayMusic(music, 0) != 0)
                throw mixerError();
        }
    }

    Mix_Music *music;
    std::unique_ptr<TMidiTrack> midi;
    const QByteArray bytes; // outlives the music read from it
    qint64 lengthMs;
    bool started = false;
    bool paused = false;
    bool ended = false;
    qint64 endMs = 0;
    qint64 playedMs = 0;
    QElapsedTimer clock;
};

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
    return g_audioOpen;
}

struct TMusicAhead::Job
{
    QString fileName;
    TJob<TLoadedMusic> opening;
};

TMusicAhead::TMusicAhead(TWorkers &workers, const QString &fileName)
    : m_job(std::make_unique<Job>(Job{fileName, TJob<TLoadedMusic>(workers, [fileName] { return loadMusic(fileName); })}))
{
}

TMusicAhead::~TMusicAhead()
{
    if (!m_job)
        return;
    std::optional<TLoadedMusic> loaded = m_job->opening.Cancel();
    m_job.reset();
    if (!loaded)
        return;
    loaded->music.reset();
    loaded->midi.reset();
    // The output this opening opened goes again, unless a file plays on it meanwhile.
    if (loaded->openedAudio && g_devices == 0)
        closeAudio();
}

void TMediaPlayer::Open(TMusicAhead *ahead)
{
    Close();
    TLoadedMusic loaded;
    if (ahead && ahead->m_job && ahead->m_job->fileName == m_fileName) {
        const std::unique_ptr<TMusicAhead::Job> job = std::move(ahead->m_job);
        loaded = job->opening.Take();
    } else {
        loaded = loadMusic(m_fileName);
    }
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    m_device = std::make_unique<Device>(loaded.music.release(), std::move(loaded.midi), std::move(loaded.bytes));
}

void TMediaPlayer::Play()
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return; // already at its end, and nothing rewinds
    if (d.Running())
        return;
    if (d.lengthMs == 0) {
        // Nothing to play (and some decoders refuse to seek in it): at its end at once.
        d.started = d.ended = true;
        d.endMs = 0;
        return;
    }
    if (g_current == &d && d.paused) {
        if (d.midi)
            d.midi->Resume();
        else
            Mix_ResumeMusic();
    } else {
        // Either never played, or another player took the mixer meanwhile: from the start.
        d.Start();
        g_current = &d;
        d.playedMs = 0;
    }
    d.started = true;
    d.paused = false;
    d.clock.start();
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
    if (d.midi)
        d.midi->Pause();
    else
        Mix_PauseMusic();
    d.playedMs = d.ClockMs();
    d.paused = true;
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
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return d.endMs;
    if (!d.started)
        return 0; // some decoders tell where parsing left the file until they play
    const double seconds = d.music ? Mix_GetMusicPosition(d.music) : -1;
    if (seconds < 0)
        return d.ClockMs();
    // Decoders tell what they have decoded, which runs ahead of what is heard and may reach
    // the length (or pass an estimated one) while the last block still plays: the end is
    // reported once the mixer has played the track out.
    const qint64 ms = secondsToMs(seconds);
    return d.lengthMs > 0 ? qMin(ms, d.lengthMs - 1) : ms;
}

qint64 TMediaPlayer::Length() const
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    Device &d = *m_device;
    d.NoticeEnd();
    return d.ended ? d.endMs : d.lengthMs;
}
