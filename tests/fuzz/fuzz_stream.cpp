// The stream a decoder process sends the player, read as the player reads it: in pieces of
// the sizes the first byte chooses (a pipe cuts a stream anywhere). Whatever the bytes, the
// reader gives only messages a decoder may send, in an order a decoder may send them, and
// stops at the first that is not.

#include "FuzzCheck.h"

#include "stream/DecodedStream.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    ++data;
    --size;
    TStreamReader reader;
    bool head = false;
    bool finished = false;
    uint32_t channels = 0;
    size_t read = 0;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        reader.Feed(data + at, n);
        TStreamReader::TMessage m;
        while (reader.Next(m)) {
            FUZZ_CHECK(!finished);
            switch (m.Kind) {
            case TStreamReader::TKind::Head:
                FUZZ_CHECK(!head);
                FUZZ_CHECK(m.Channels == 1 || m.Channels == 2);
                FUZZ_CHECK(m.Rate >= DecodedStream::kMinRate && m.Rate <= DecodedStream::kMaxRate);
                FUZZ_CHECK(m.Frames >= -1);
                head = true;
                channels = m.Channels;
                read += DecodedStream::kHeaderBytes + 16;
                break;
            case TStreamReader::TKind::Pcm:
                FUZZ_CHECK(head);
                FUZZ_CHECK(!m.Data.empty() && m.Data.size() <= DecodedStream::kMaxPcmBytes);
                FUZZ_CHECK(m.Data.size() % (2 * channels) == 0);
                // The samples are the input's own bytes, where the stream has them.
                FUZZ_CHECK(std::memcmp(m.Data.data(), data + read + DecodedStream::kHeaderBytes, m.Data.size()) == 0);
                read += DecodedStream::kHeaderBytes + m.Data.size();
                break;
            case TStreamReader::TKind::End:
                FUZZ_CHECK(head);
                finished = true;
                break;
            case TStreamReader::TKind::Fail:
                FUZZ_CHECK(m.Data.size() <= DecodedStream::kMaxReasonBytes);
                finished = true;
                break;
            case TStreamReader::TKind::Broken:
                FUZZ_CHECK(!m.Data.empty());
                finished = true;
                break;
            }
            FUZZ_CHECK(reader.Finished() == finished);
        }
    }
    return 0;
}
