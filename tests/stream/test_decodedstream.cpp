/*
 * Checks the framed stream that DecodedStream writes and TStreamReader reads back. readAll feeds
 * an encoded stream to one reader in slices of a chosen size and drains every complete message
 * into a TSeen after each slice. The same expectations therefore hold whether the bytes arrive
 * whole, one at a time or cut across message borders. raw builds a message by hand from a
 * four-byte tag, a little-endian 32-bit length and a payload, so the broken-stream rows can make
 * frames the encoders never write.
 */
#include "LowerTestMain.h"

#include "stream/DecodedStream.h"

#include <string>
#include <vector>

namespace {

using TKind = TStreamReader::TKind;

// What a reader gave back over a whole stream: the kind of each message in order, plus the
// payloads the tests compare.
struct TSeen
{
    std::vector<TKind> kinds;
    std::string pcm;  // every PCM payload, in order
    std::string text; // the last reason
    // The last Head message read; it stays default-constructed if none came.
    TStreamReader::TMessage head;
};

// Feeds the stream in pieces of the given size (0: whole) and reads every message.
TSeen readAll(const std::string &stream, size_t piece)
{
    TStreamReader reader;
    TSeen seen;
    // Pulls messages until Next reports that no whole one is buffered, so a message split over two
    // slices is counted once, after its last byte arrives.
    auto drain = [&] {
        TStreamReader::TMessage m;
        while (reader.Next(m)) {
            seen.kinds.push_back(m.Kind);
            if (m.Kind == TKind::Head)
                seen.head = m;
            if (m.Kind == TKind::Pcm)
                seen.pcm.append(m.Data);
            if (m.Kind == TKind::Fail || m.Kind == TKind::Broken)
                seen.text.assign(m.Data);
        }
    };
    // Piece 0 means one Feed of the whole stream. For a 20-byte stream and piece 3 the slices are
    // 3, 3, 3, 3, 3, 3 and 2, the last one cut short by std::min. An empty stream feeds nothing.
    const size_t step = piece == 0 ? stream.size() : piece;
    for (size_t at = 0; at < stream.size(); at += step) {
        reader.Feed(stream.data() + at, std::min(step, stream.size() - at));
        drain();
    }
    return seen;
}

// The tag array holds four characters plus the terminator, and only the four are copied. The
// length goes lowest byte first, so a 6-byte payload gets the length bytes 6, 0, 0, 0.
std::string raw(const char (&tag)[5], const std::string &payload)
{
    std::string out(tag, 4);
    const auto n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xFF);
    return out + payload;
}

} // namespace

// Lets std::string be a QTest data column and be fetched with QFETCH in brokenStreams.
Q_DECLARE_METATYPE(std::string)

// The stream between the decoder process and the player, as written by one and read by the
// other, whatever pieces the pipe cuts it into; and everything else is a broken stream.
class TestDecodedStream final : public QObject
{
    Q_OBJECT

private slots:
    void roundTripInAnyPieces_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("whole") << 0;
        QTest::newRow("bytes") << 1;
        QTest::newRow("threes") << 3;
        // Slices of 13 bytes end inside one message and start inside the next.
        QTest::newRow("across messages") << 13;
    }
    void roundTripInAnyPieces()
    {
        QFETCH(int, piece);
        const std::vector<int16_t> first{1, -1, 32767, -32768};
        const std::vector<int16_t> second{256, -256};
        const std::string stream = DecodedStream::Head(48000, 2, 3) + DecodedStream::Pcm(first.data(), first.size())
                                   + DecodedStream::Pcm(second.data(), second.size()) + DecodedStream::End();
        const TSeen seen = readAll(stream, size_t(piece));
        QCOMPARE(seen.kinds, (std::vector<TKind>{TKind::Head, TKind::Pcm, TKind::Pcm, TKind::End}));
        QCOMPARE(seen.head.Rate, 48000u);
        QCOMPARE(seen.head.Channels, 2u);
        QCOMPARE(seen.head.Frames, int64_t(3));
        // Four plus two 16-bit samples make 12 bytes of PCM.
        QCOMPARE(seen.pcm.size(), size_t(12));
        // Offset 4 skips the first two samples, so these four bytes are 32767 and -32768, each
        // written lowest byte first.
        QCOMPARE(seen.pcm.substr(4, 4), std::string("\xFF\x7F\x00\x80", 4));
    }

    // Unknown lengths, refusals before any sound, and what comes after the end.
    void endsAndRefusals()
    {
        // A frame count of -1 stands for an unknown length; the bytes after End are never reported
        // as messages.
        TSeen seen = readAll(DecodedStream::Head(44100, 1, -1) + DecodedStream::End() + "trailing bytes", 0);
        QCOMPARE(seen.kinds, (std::vector<TKind>{TKind::Head, TKind::End}));
        QCOMPARE(seen.head.Frames, int64_t(-1));

        // Five-byte slices cut the UTF-8 reason in the middle of a character, and it must still
        // come back byte for byte.
        seen = readAll(DecodedStream::Fail("Nie ten format: źle"), 5);
        QCOMPARE(seen.kinds, std::vector<TKind>{TKind::Fail});
        QCOMPARE(seen.text, std::string("Nie ten format: źle"));

        // A reason is cut to its bound, so that it still reads as one.
        seen = readAll(DecodedStream::Fail(std::string(5000, 'x')), 0);
        QCOMPARE(seen.kinds, std::vector<TKind>{TKind::Fail});
        QCOMPARE(seen.text.size(), size_t(DecodedStream::kMaxReasonBytes));
    }

    void brokenStreams_data()
    {
        QTest::addColumn<std::string>("stream");
        const std::string head = DecodedStream::Head(44100, 2, 100);
        const int16_t frame[2] = {0, 0};
        QTest::newRow("unknown message") << head + raw("WHAT", "");
        QTest::newRow("sound before the head") << DecodedStream::Pcm(frame, 2);
        QTest::newRow("end before the head") << DecodedStream::End();
        QTest::newRow("second head") << head + head;
        QTest::newRow("head too short") << raw("HEAD", std::string(12, '\0'));
        QTest::newRow("head too long") << raw("HEAD", std::string(17, '\0'));
        QTest::newRow("rate 0") << DecodedStream::Head(0, 2, 1);
        QTest::newRow("rate too high") << DecodedStream::Head(DecodedStream::kMaxRate + 1, 2, 1);
        QTest::newRow("three channels") << DecodedStream::Head(44100, 3, 1);
        QTest::newRow("length -2") << DecodedStream::Head(44100, 2, -2);
        QTest::newRow("half a frame") << head + raw("PCM ", std::string(6, '\0'));
        QTest::newRow("empty sound") << head + raw("PCM ", "");
        // Known from the length alone, before the payload arrives.
        QTest::newRow("sound too long") << head + raw("PCM ", "").substr(0, 4) + std::string("\x04\x00\x01\x00", 4);
        QTest::newRow("end with a payload") << head + raw("END ", "x");
    }
    void brokenStreams()
    {
        QFETCH(std::string, stream);
        // Each stream is tried whole and then byte by byte. The End appended after it would show
        // up as a message if the reader went on past the break.
        for (const size_t piece : {size_t(0), size_t(1)}) {
            const TSeen seen = readAll(stream + DecodedStream::End(), piece);
            QVERIFY(!seen.kinds.empty());
            QCOMPARE(seen.kinds.back(), TKind::Broken);
            QVERIFY(!seen.text.empty());
            // Nothing is read after the break, the end that follows it included.
            QCOMPARE(std::count(seen.kinds.begin(), seen.kinds.end(), TKind::Broken), 1);
        }
    }

    // The reader hands out a message only once all of its bytes are in, and keeps the partial rest
    // buffered.
    void waitsForWholeMessages()
    {
        const int16_t frames[4] = {1, 2, 3, 4};
        const std::string stream = DecodedStream::Head(8000, 2, 2) + DecodedStream::Pcm(frames, 4);
        TStreamReader reader;
        TStreamReader::TMessage m;
        // This feeds everything except the last byte of the PCM message.
        reader.Feed(stream.data(), stream.size() - 1);
        QVERIFY(reader.Next(m));
        QCOMPARE(m.Kind, TKind::Head);
        QVERIFY(!reader.Next(m));
        QVERIFY(!reader.Finished());
        reader.Feed(stream.data() + stream.size() - 1, 1);
        QVERIFY(reader.Next(m));
        QCOMPARE(m.Kind, TKind::Pcm);
        // Four 16-bit samples are 8 bytes. Pending 0 shows that nothing is left buffered once the
        // message is taken.
        QCOMPARE(m.Data.size(), size_t(8));
        QCOMPARE(reader.Pending(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestDecodedStream)
#include "test_decodedstream.moc"
