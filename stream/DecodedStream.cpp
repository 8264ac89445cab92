/*
 * Writes the decoder's messages and reads them back. Each writer lays out tag, little-endian
 * length and payload through message(). TStreamReader appends fed bytes to m_buffer and cuts whole
 * messages off at m_at, checking each against the order HEAD, PCM..., then END or FAIL. Its state
 * goes Start to Playing on HEAD, to Done on END or FAIL, and to Broken on any message out of
 * place, after which Feed and Next do nothing. Data points into m_buffer, which Feed may compact.
 */
#include "stream/DecodedStream.h"

#include <cstring>

namespace {

void putLe32(std::string &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::uint32_t le32(const char *p)
{
    std::uint32_t v = 0;
    // Built from the last byte down: bytes 01 02 00 00 give 0x0201 = 513.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(p[i]);
    return v;
}

std::string message(const char (&tag)[5], std::string_view payload)
{
    std::string out(tag, 4);
    putLe32(out, std::uint32_t(payload.size()));
    out += payload;
    return out;
}

} // namespace

namespace DecodedStream {

std::string Head(std::uint32_t rate, std::uint32_t channels, std::int64_t frames)
{
    std::string payload;
    putLe32(payload, rate);
    putLe32(payload, channels);
    // Low word first; an unknown length of -1 goes out as FF FF FF FF twice, and Next rebuilds it
    // as -1.
    putLe32(payload, std::uint32_t(std::uint64_t(frames)));
    putLe32(payload, std::uint32_t(std::uint64_t(frames) >> 32));
    return message("HEAD", payload);
}

std::string Pcm(const std::int16_t *samples, std::size_t count)
{
    // Two bytes a sample, low first: -2 is 0xFFFE, written FE FF.
    std::string payload(count * 2, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = std::uint16_t(samples[i]);
        payload[2 * i] = char(v & 0xFF);
        payload[2 * i + 1] = char(v >> 8);
    }
    return message("PCM ", payload);
}

std::string End()
{
    return message("END ", {});
}

std::string Fail(std::string_view reason)
{
    // Cut to kMaxReasonBytes, the longest FAIL payload the reader accepts.
    return message("FAIL", reason.substr(0, kMaxReasonBytes));
}

} // namespace DecodedStream

void TStreamReader::Feed(const void *bytes, std::size_t size)
{
    // Bytes after END, FAIL or a break are dropped.
    if (Finished())
        return;
    // Read bytes are dropped only once they are at least half the buffer, so each erase moves no
    // more than it frees; it also ends the life of earlier messages' Data.
    if (m_at > 0 && m_at >= m_buffer.size() / 2) {
        m_buffer.erase(0, m_at);
        m_at = 0;
    }
    m_buffer.append(static_cast<const char *>(bytes), size);
}

bool TStreamReader::broken(TMessage &message, const char *why)
{
    m_state = TState::Broken;
    m_reason = why;
    m_buffer.clear();
    m_at = 0;
    message = TMessage{};
    message.Kind = TKind::Broken;
    message.Data = m_reason;
    return true;
}

bool TStreamReader::Next(TMessage &message)
{
    using namespace DecodedStream;
    if (m_state == TState::Broken || m_state == TState::Done)
        return false;
    if (Pending() < kHeaderBytes)
        return false;
    const char *at = m_buffer.data() + m_at;
    const std::string_view tag(at, 4);
    const std::uint32_t length = le32(at + 4);
    // Every message's payload is bounded, so a wrong length is known before it has arrived.
    const std::uint32_t limit = tag == "HEAD" ? 16 : tag == "PCM " ? kMaxPcmBytes : tag == "FAIL" ? kMaxReasonBytes : 0;
    if (tag != "HEAD" && tag != "PCM " && tag != "END " && tag != "FAIL")
        return broken(message, "unknown message");
    if (length > limit)
        return broken(message, "message too long");
    // The payload is still arriving; at most 8 + 65536 bytes wait in the buffer for one message.
    if (Pending() < kHeaderBytes + length)
        return false;
    const std::string_view payload(at + kHeaderBytes, length);
    // Consumed before the checks below; a break clears the buffer and resets m_at anyway.
    m_at += kHeaderBytes + length;
    message = TMessage{};
    if (tag == "HEAD") {
        if (m_state != TState::Start)
            return broken(message, "second head");
        if (length != 16)
            return broken(message, "head of the wrong size");
        message.Kind = TKind::Head;
        message.Rate = le32(payload.data());
        message.Channels = le32(payload.data() + 4);
        message.Frames = std::int64_t(std::uint64_t(le32(payload.data() + 8)) | std::uint64_t(le32(payload.data() + 12)) << 32);
        if (message.Rate < kMinRate || message.Rate > kMaxRate)
            return broken(message, "sample rate out of range");
        if (message.Channels != 1 && message.Channels != 2)
            return broken(message, "channels out of range");
        // Only -1 stands for unknown: a high word 0xFFFFFFFF with low word 0xFFFFFFFE gives -2 and
        // is refused.
        if (message.Frames < -1)
            return broken(message, "negative length");
        m_channels = message.Channels;
        m_state = TState::Playing;
        return true;
    }
    if (tag == "FAIL") {
        // A failure may come before the head: the file was refused at its opening.
        m_reason.assign(payload);
        m_state = TState::Done;
        message.Kind = TKind::Fail;
        message.Data = m_reason;
        return true;
    }
    // A FAIL was taken above in any state; END and PCM need the head first.
    if (m_state != TState::Playing)
        return broken(message, "sound before the head");
    if (tag == "END ") {
        m_state = TState::Done;
        message.Kind = TKind::End;
        return true;
    }
    // Whole frames only: stereo needs a multiple of 4 bytes, so a 6-byte payload breaks the
    // stream, and so does an empty one.
    if (length == 0 || length % (2 * m_channels) != 0)
        return broken(message, "partial frame");
    message.Kind = TKind::Pcm;
    message.Data = payload;
    return true;
}
