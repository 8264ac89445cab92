#pragma once

#include <QtGlobal>

#include <SDL_audio.h> // the types only: SDL is opened when needed (audio/SdlLibrary.h)

#include <atomic>
#include <memory>
#include <mutex>

class TDecodedTrack;

// The process's sound output: one SDL output, opened by the first music that plays, so that a
// program that never plays music never touches the sound system. It is one for the process
// because everything that plays shares it: every player, and every opening ahead on its worker,
// plays on the same output (SDL's sound subsystem is itself the process's), and an output
// opened ahead is closed only when nothing else plays on it. The output's thread plays one
// feed at a time, the current one; music is decoded in decoder processes (TDecodedTrack), this
// process only plays what they send.
class TSoundOutput final
{
public:
    // What the output's thread plays: a track, whether it is held, and how many of the
    // output's frames it has given. Changed only through the output (under its lock) once the
    // output may be playing it.
    struct TFeed
    {
        std::unique_ptr<TDecodedTrack> track;
        bool paused = false;
        qint64 playedFrames = 0;
    };

    static TSoundOutput &Process();

    // Opens the output when it is not open, on any thread; true when this call opened it.
    // EMCIDeviceError when SDL or the output cannot be opened (the output stays closed).
    bool Open();
    bool IsOpen() const;
    // The output's format, once open.
    SDL_AudioSpec Format() const;

    // Players keep the output open: it is closed when the last one goes.
    void PlayerMade();
    void PlayerGone();
    // Files opened by the players, which an output opened ahead stays open for.
    void FileOpened();
    void FileClosed();
    // Openings ahead (TMusicAhead), neither taken nor given back: one of them may play on the
    // output another one opened. Given back on the main thread, where players open and close
    // files; the output that opening opened goes again unless a file or an opening may use it.
    void OpeningBegun();
    void OpeningTaken();
    void OpeningGivenBack(bool openedOutput);

    // The feed the output plays from its start, in place of the one it played; `fresh`, when
    // given, replaces the feed's track first.
    void Play(TFeed &feed, std::unique_ptr<TDecodedTrack> fresh);
    // Holds or releases the feed where it is.
    void SetPaused(TFeed &feed, bool paused);
    // The output plays nothing when it played this feed (it may not be open yet while an
    // opening ahead is pending).
    void Unplug(const TFeed &feed);
    bool IsPlaying(const TFeed &feed) const;
    // How much of the feed the output has played, in milliseconds of its frames.
    qint64 PlayedMs(const TFeed &feed) const;

private:
    TSoundOutput() = default;
    Q_DISABLE_COPY_MOVE(TSoundOutput)

    void close();
    // On the output's thread: the current feed's sound, or silence.
    static void SDLCALL fill(void *output, Uint8 *stream, int len);
    // Holds the output's thread off the feeds (nothing to hold while the output is closed).
    void lock() const;
    void unlock() const;

    int m_players = 0;
    // Opening and closing may happen on a worker (TMusicAhead).
    mutable std::mutex m_mutex;
    SDL_AudioDeviceID m_output = 0;
    SDL_AudioSpec m_format{};
    std::atomic<int> m_files{0};
    std::atomic<int> m_openings{0};
    TFeed *m_current = nullptr; // under the output's lock
};
