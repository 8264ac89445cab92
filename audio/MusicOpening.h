#pragma once

#include "audio/DecoderProcess.h"

#include <QString>

#include <exception>
#include <memory>

// A music file opened for playing: checked, handed to its decoder, whose first sound is ready
// when it was waited for; and whether opening it opened the sound output. What the opening met
// is kept, to be raised by whoever plays it.
struct TLoadedMusic
{
    std::shared_ptr<const TTrackFile> file;
    std::unique_ptr<TDecodedTrack> track;
    bool openedAudio = false;
    std::exception_ptr error;
};

// The opening's work, on any thread: the sound output opened, the file checked and its decoder
// started. Its error is kept, with whether the output was opened on the way.
// An opening ahead does not wait for the decoder's first sound: start-up goes on meanwhile,
// and what the decoder meets at the start is raised by the first call that asks about the
// track (the music's poll).
TLoadedMusic LoadMusic(const QString &fileName, bool waitForSound);
