#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Turns one music file into the sound stream the player plays (stream/DecodedStream.h).
// Which reader reads it is the player's choice, made from the file's name and first bytes
// (the kinds below); the file comes as an open descriptor and is only read.
enum class TDecodeKind { Sampled, Midi, Module };

// The kind's name as the player passes it, and back; false for a name of no kind.
const char *DecodeKindName(TDecodeKind kind);
bool DecodeKindFromName(std::string_view name, TDecodeKind &kind);

// What the decoder reads whole (MIDI, modules): no more than this.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t(16) * 1024 * 1024;

struct TDecodeRequest
{
    TDecodeKind Kind = TDecodeKind::Sampled;
    int TrackFd = 0;
    // The rate of the player's output; MIDI and modules are rendered at it.
    std::uint32_t Rate = 44100;
    // MIDI: the sound fonts, open, and their names for messages; a later one takes precedence
    // over an earlier one.
    std::vector<int> FontFds;
    std::vector<std::string> FontNames;
};

// Receives the stream's bytes; false when nobody reads them any more, which ends the work.
using TStreamSink = std::function<bool(std::string_view bytes)>;

// Opens what a track of that kind is decoded with (the synthesizer, the module library). The
// decoder calls it before it confines itself, after which no library can be opened; false
// with the message for the player ("Cannot open the MIDI synthesizer: " and the loader's
// reason). DecodeTrack opens them too when they are not open yet.
bool OpenLibrariesFor(TDecodeKind kind, std::string &error);

// Writes the whole stream: the head, the sound, and END, or FAIL with the reason. Returns
// false when the sink gave up.
bool DecodeTrack(const TDecodeRequest &request, const TStreamSink &sink);
