#include "audio/MidiSynth.h"

#include "audio/DeviceError.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Everything below is used under this lock: the mixer's thread renders with it held, the
// program's threads make the synthesizer and open, start, pause and drop tracks with it held.
// The mixer's own lock is taken (by Mix_HookMusic) only without this one, as the mixer's
// thread takes the two the other way round.
std::mutex g_lock;

struct TSynth
{
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    Uint16 format = 0; // the output's, for rendering into it
    int channels = 0;
};
TSynth g_synth;
int g_tracks = 0;

// The synthesizer, made on first use with the output's rate and every sound font asked for
// (a later one takes precedence over an earlier one, as the mixer stacks them).
fluid_synth_t *synth()
{
    if (g_synth.synth)
        return g_synth.synth;
    TSynth s;
    int frequency = 0;
    if (!Mix_QuerySpec(&frequency, &s.format, &s.channels))
        throw EMCIDeviceError("Audio device hasn't been opened");
    const QStringList fonts = SoundFontCandidates();
    if (fonts.isEmpty())
        throw EMCIDeviceError("No sound font for MIDI music");
    s.settings = new_fluid_settings();
    if (!s.settings)
        throw EMCIDeviceError("Failed to create the MIDI synthesizer");
    fluid_settings_setnum(s.settings, "synth.sample-rate", double(frequency));
    // As loud as the mixer's own MIDI music at its full volume, which sets this gain (the
    // library's default is 0.2).
    fluid_settings_setnum(s.settings, "synth.gain", 1.2);
    // The instruments' samples are read when the music selects them, not all at once.
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    s.synth = new_fluid_synth(s.settings);
    int loaded = 0;
    if (s.synth) {
        for (const QString &font : fonts)
            loaded += fluid_synth_sfload(s.synth, QFile::encodeName(font).constData(), 1) != FLUID_FAILED;
    }
    if (!s.synth || loaded == 0) {
        if (s.synth)
            delete_fluid_synth(s.synth);
        delete_fluid_settings(s.settings);
        throw EMCIDeviceError(QByteArray(), QStringLiteral("Failed to load the sound font %1").arg(fonts.join(u';')));
    }
    g_synth = s;
    return g_synth.synth;
}

// The track the mixer's music stream plays, if any.
TMidiTrack::State *g_playing = nullptr;

// Fills `len` bytes of the output with the synthesizer's next frames, interleaved in the
// output's format and channels (stereo 16-bit straight from the synthesizer; mono takes the
// mean of the two sides, further channels stay silent); other formats are left silent.
void renderInto(Uint8 *stream, int len)
{
    const int channels = std::max(1, g_synth.channels);
    if (g_synth.format == AUDIO_S16SYS && channels == 2) {
        fluid_synth_write_s16(g_synth.synth, len / 4, stream, 0, 2, stream, 1, 2);
        return;
    }
    const int sampleBytes = g_synth.format == AUDIO_S16SYS ? 2 : g_synth.format == AUDIO_F32SYS ? 4 : 0;
    if (sampleBytes == 0)
        return;
    const int frames = len / (sampleBytes * channels);
    thread_local std::vector<float> left, right;
    left.resize(size_t(frames));
    right.resize(size_t(frames));
    fluid_synth_write_float(g_synth.synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const float v = channels == 1 ? (left[size_t(i)] + right[size_t(i)]) / 2 : c == 0 ? left[size_t(i)] : c == 1 ? right[size_t(i)] : 0.0f;
            Uint8 *at = stream + (i * channels + c) * sampleBytes;
            if (sampleBytes == 4) {
                std::memcpy(at, &v, 4);
            } else {
                const Sint16 s = Sint16(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
                std::memcpy(at, &s, 2);
            }
        }
    }
}

} // namespace

struct TMidiTrack::State
{
    QByteArray bytes;
    fluid_player_t *player = nullptr;
    bool started = false;
    bool paused = false;
};

namespace {

bool atItsEnd(const TMidiTrack::State &s)
{
    return fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING;
}

// The mixer's music stream while a track holds it: silence unless the track plays.
void SDLCALL mixMusic(void *, Uint8 *stream, int len)
{
    std::memset(stream, 0, size_t(len));
    const std::lock_guard lock(g_lock);
    if (g_playing && g_synth.synth && !g_playing->paused && !atItsEnd(*g_playing))
        renderInto(stream, len);
}

fluid_player_t *newPlayer(const QByteArray &bytes)
{
    fluid_player_t *player = new_fluid_player(synth());
    if (!player)
        throw EMCIDeviceError("Failed to create the MIDI player");
    if (fluid_player_add_mem(player, bytes.constData(), size_t(bytes.size())) != FLUID_OK) {
        delete_fluid_player(player);
        throw EMCIDeviceError("The MIDI player refused the file");
    }
    return player;
}

} // namespace

TMidiTrack::TMidiTrack(const QByteArray &bytes)
    : m(std::make_unique<State>())
{
    const std::lock_guard lock(g_lock);
    m->bytes = bytes;
    m->player = newPlayer(m->bytes);
    ++g_tracks;
}

TMidiTrack::~TMidiTrack()
{
    bool wasPlaying = false;
    {
        const std::lock_guard lock(g_lock);
        wasPlaying = g_playing == m.get();
        if (wasPlaying)
            g_playing = nullptr;
        delete_fluid_player(m->player);
        --g_tracks;
    }
    if (wasPlaying)
        Mix_HookMusic(nullptr, nullptr);
}

void TMidiTrack::Start()
{
    {
        const std::lock_guard lock(g_lock);
        if (m->started) {
            // From the beginning again: a fresh player of the same bytes.
            fluid_player_t *player = newPlayer(m->bytes);
            delete_fluid_player(m->player);
            m->player = player;
        }
        // Notes of whatever played before end here.
        fluid_synth_system_reset(g_synth.synth);
        fluid_player_play(m->player);
        m->started = true;
        m->paused = false;
        g_playing = m.get();
    }
    Mix_HookMusic(mixMusic, nullptr);
}

void TMidiTrack::Pause()
{
    const std::lock_guard lock(g_lock);
    m->paused = true;
}

void TMidiTrack::Resume()
{
    const std::lock_guard lock(g_lock);
    m->paused = false;
}

bool TMidiTrack::Playing() const
{
    const std::lock_guard lock(g_lock);
    return m->started && (m->paused || !atItsEnd(*m));
}

QStringList SoundFontCandidates()
{
    const QByteArray asked = qgetenv("SDL_SOUNDFONTS");
    if (!asked.isEmpty()) {
        QStringList fonts;
        for (const QByteArray &part : asked.split(';')) {
            for (const QByteArray &path : part.split(':')) {
                if (!path.isEmpty())
                    fonts += QFile::decodeName(path);
            }
        }
        return fonts;
    }
    for (const QString &folder : {SupportDir() + QStringLiteral("sf2"), QStringLiteral("/usr/share/sounds/sf2")}) {
        const QDir dir(folder);
        QStringList names{QStringLiteral("TimGM6mb.sf2"), QStringLiteral("default-GM.sf2")};
        // By suffix rather than a name filter, which the toolkit would compile into a pattern.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
            if (name.endsWith(QStringLiteral(".sf2"), Qt::CaseInsensitive))
                names += name;
        }
        for (const QString &name : std::as_const(names)) {
            const QFileInfo info(dir, name);
            if (info.isFile() && info.isReadable())
                return {info.filePath()};
        }
    }
    return {};
}

void ReleaseMidiSynth()
{
    const std::lock_guard lock(g_lock);
    if (g_tracks > 0 || !g_synth.synth)
        return;
    delete_fluid_synth(g_synth.synth);
    delete_fluid_settings(g_synth.settings);
    g_synth = TSynth{};
}
