#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the decoder process writes to the player: a run of messages, each a four-letter tag,
// the payload's length (32 bits, little-endian) and the payload.
//
//   HEAD  first and once: the sample rate, the channels (1 or 2), and the length in frames
//         (-1 when the format does not tell it before the end); 4 + 4 + 8 bytes, little-endian
//   PCM   frames of signed 16-bit samples, little-endian, the channels interleaved
//   END   the track has been decoded to its end; nothing follows
//   FAIL  the file cannot be decoded: the reason (UTF-8); nothing follows
//
// Anything else, or a stream that stops before END or FAIL, means the decoder went wrong.
namespace DecodedStream {

inline constexpr std::uint32_t kMinRate = 1000;
inline constexpr std::uint32_t kMaxRate = 384000;
inline constexpr std::uint32_t kMaxPcmBytes = 64 * 1024;
inline constexpr std::uint32_t kMaxReasonBytes = 1024;
inline constexpr std::size_t kHeaderBytes = 8;

// The kinds of file a decoder is started for, as the player names them on its command line.
inline constexpr char kSampled[] = "sampled"; // read by the sound file library
inline constexpr char kMidi[] = "midi";       // rendered by the synthesizer
inline constexpr char kModule[] = "module";   // played by the tracker-module library

// How a failure's reason begins when the track's file could not be read (the system's words
// follow); the player, which knows the file's name, puts it in.
inline constexpr char kReadFailure[] = "Cannot read file: ";

std::string Head(std::uint32_t rate, std::uint32_t channels, std::int64_t frames);
std::string Pcm(const std::int16_t *samples, std::size_t count);
std::string End();
std::string Fail(std::string_view reason);

} // namespace DecodedStream

// Reads the stream as it arrives, in pieces of any size. Once it has seen a message out of
// place, it reports the stream broken and reads nothing more.
class TStreamReader
{
public:
    enum class TKind { Head, Pcm, End, Fail, Broken };
    struct TMessage
    {
        TKind Kind = TKind::Broken;
        std::uint32_t Rate = 0;     // Head
        std::uint32_t Channels = 0; // Head
        std::int64_t Frames = -1;   // Head
        std::string_view Data;      // Pcm: the samples' bytes; Fail, Broken: the reason
    };

    void Feed(const void *bytes, std::size_t size);
    // The next whole message; false until one has arrived. Data stays valid until the next
    // call of Feed or Next.
    bool Next(TMessage &message);
    // Bytes fed and not yet read as messages.
    std::size_t Pending() const { return m_buffer.size() - m_at; }
    bool Finished() const { return m_state == TState::Done || m_state == TState::Broken; }
    bool Broken() const { return m_state == TState::Broken; }
    std::uint32_t Channels() const { return m_channels; }

private:
    enum class TState { Start, Playing, Done, Broken };
    bool broken(TMessage &message, const char *why);

    std::string m_buffer;
    std::size_t m_at = 0;
    TState m_state = TState::Start;
    std::uint32_t m_channels = 0;
    std::string m_reason;
};
