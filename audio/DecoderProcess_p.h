#pragma once

#include <sys/types.h>

class TTrackFile;

// A decoder process started on a track: its process, and the reading end of the stream it
// sends (not blocking).
struct TDecoderStart
{
    pid_t pid = -1;
    int stream = -1;
};

// Starts a decoder on the file, read from its beginning, for the output's rate, with the
// sound fonts when the file is MIDI music; EMCIDeviceError, with nothing left running, when
// it cannot be started.
TDecoderStart StartDecoder(const TTrackFile &file, int rate);
