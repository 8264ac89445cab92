/*
 * Runs the process's one SDL playback device. Open starts it, fill hands the current feed's
 * decoded bytes to SDL's thread, and the counts of players, files and pending openings decide when
 * close shuts it. m_mutex guards opening, closing and the format, while the device lock
 * (lock/unlock) guards the current feed pointer and each feed's fields against fill.
 */
#include "audio/SoundOutput.h"

#include "audio/DecoderProcess.h"
#include "audio/DeviceError.h"
#include "audio/SdlLibrary.h"

#include <cstring>

namespace {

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

} // namespace

TSoundOutput &TSoundOutput::Process()
{
    static TSoundOutput output;
    return output;
}

bool TSoundOutput::Open()
{
    const std::lock_guard lock(m_mutex);
    // Already open: false tells the caller this opening did not open it, so giving the opening
    // back will not close it.
    if (m_output)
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
    want.callback = fill;
    want.userdata = this;
    // Exactly this format: the sound system converts to its own.
    const SDL_AudioDeviceID output = sdl.OpenAudioDevice(nullptr, 0, &want, &m_format, 0);
    if (output == 0) {
        EMCIDeviceError error = sdlError(sdl);
        // The error text is taken before the subsystem initialised above is quit, so a failed
        // opening leaves the audio subsystem as it was.
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    m_output = output;
    // Unpaused at once: fill plays silence until a feed is made current.
    sdl.PauseAudioDevice(m_output, 0);
    return true;
}

void TSoundOutput::close()
{
    const std::lock_guard lock(m_mutex);
    if (!m_output)
        return;
    Sdl().CloseAudioDevice(m_output);
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    m_output = 0;
}

bool TSoundOutput::IsOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_output != 0;
}

SDL_AudioSpec TSoundOutput::Format() const
{
    const std::lock_guard lock(m_mutex);
    return m_format;
}

void TSoundOutput::PlayerMade()
{
    ++m_players;
}

void TSoundOutput::PlayerGone()
{
    // The last player closes the output, whatever files or openings remain.
    if (--m_players == 0)
        close();
}

void TSoundOutput::FileOpened()
{
    ++m_files;
}

void TSoundOutput::FileClosed()
{
    --m_files;
}

void TSoundOutput::OpeningBegun()
{
    ++m_openings;
}

void TSoundOutput::OpeningTaken()
{
    --m_openings;
}

void TSoundOutput::OpeningGivenBack(bool openedOutput)
{
    --m_openings;
    // Only the opening that opened the output closes it, and only when no file and no other
    // opening may still use it.
    if (openedOutput && m_files == 0 && m_openings == 0)
        close();
}

void TSoundOutput::lock() const
{
    if (m_output)
        Sdl().LockAudioDevice(m_output);
}

void TSoundOutput::unlock() const
{
    if (m_output)
        Sdl().UnlockAudioDevice(m_output);
}

void TSoundOutput::Play(TFeed &feed, std::unique_ptr<TDecodedTrack> fresh)
{
    lock();
    if (fresh)
        std::swap(feed.track, fresh);
    // After the swap the replaced track sits in fresh and is destroyed when this returns, after
    // unlock, outside the device lock.
    m_current = &feed;
    feed.playedFrames = 0;
    feed.paused = false;
    unlock();
}

void TSoundOutput::SetPaused(TFeed &feed, bool paused)
{
    lock();
    feed.paused = paused;
    unlock();
}

void TSoundOutput::Unplug(const TFeed &feed)
{
    lock();
    if (m_current == &feed)
        m_current = nullptr;
    unlock();
}

bool TSoundOutput::IsPlaying(const TFeed &feed) const
{
    lock();
    const bool is = m_current == &feed;
    unlock();
    return is;
}

qint64 TSoundOutput::PlayedMs(const TFeed &feed) const
{
    lock();
    const qint64 frames = feed.playedFrames;
    unlock();
    // 88200 frames at 44100 Hz give 2000 ms; qMax keeps a zero rate before opening from dividing
    // by zero.
    return frames * 1000 / qMax(1, m_format.freq);
}

void SDLCALL TSoundOutput::fill(void *output, Uint8 *stream, int len)
{
    const TSoundOutput &self = *static_cast<const TSoundOutput *>(output);
    // Silence first, so a missing, paused or short feed leaves the rest of the buffer silent.
    std::memset(stream, self.m_format.silence, size_t(len));
    TFeed *feed = self.m_current;
    if (!feed || feed->paused)
        return;
    // At 16-bit stereo a frame is 2 × 16 / 8 = 4 bytes, so 4096 bytes given count as 1024 frames.
    const int frameBytes = self.m_format.channels * int(SDL_AUDIO_BITSIZE(self.m_format.format) / 8);
    const int given = feed->track->Fill(stream, len);
    feed->playedFrames += given / qMax(1, frameBytes);
}
