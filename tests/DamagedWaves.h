/*
 * Builds the bytes of WAVE and AIFF files whose header fields are out of range, so that readers'
 * tests can feed them in. Wave assembles a RIFF file from a Format holding the format chunk's
 * fields, optional bytes after those fields, extra chunks, and a zero-filled data chunk. Pcm
 * derives block align and byte rate that agree with one another, while Chunk writes whatever
 * length it is given. Aiff writes a big-endian FORM file with COMM and SSND chunks. All pairs each
 * damaged file with the name of its test row.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

// WAVE and AIFF files whose headers say what no real recording says; the mixer's readers
// take such values as they are.
namespace DamagedWaves {

// The defaults are 16-bit stereo PCM at 22050 Hz: block align is 2 channels × 2 bytes = 4, and
// byte rate is 22050 × 4 = 88200.
struct Format
{
    quint16 encoding = 1;
    quint16 channels = 2;
    quint32 rate = 22050;
    quint32 byteRate = 22050 * 4;
    quint16 blockAlign = 4;
    quint16 bits = 16;
};

// Appends v as two little-endian bytes; putLe32 does the same with four.
inline void putLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void putLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A WAVE file: the format chunk, the given extra chunks, then a short data chunk of silence.
inline QByteArray Wave(const Format &f, const QByteArray &extraChunks = {}, int dataBytes = 2048,
                       const QByteArray &formatTail = {})
{
    // The fields go in WAVE order. formatTail follows the bits field, which gives the ADPCM and
    // extensible cases their extra format bytes.
    QByteArray fmt;
    putLe16(fmt, f.encoding);
    putLe16(fmt, f.channels);
    putLe32(fmt, f.rate);
    putLe32(fmt, f.byteRate);
    putLe16(fmt, f.blockAlign);
    putLe16(fmt, f.bits);
    fmt += formatTail;
    QByteArray body = "WAVEfmt ";
    // The chunk size is fmt's real size, tail included: 16 bytes with no tail, 20 with the 4-byte
    // ADPCM tail.
    putLe32(body, quint32(fmt.size()));
    // Extra chunks sit between the format chunk and the data chunk, so a reader must get past them
    // to reach the samples.
    body += fmt + extraChunks + "data";
    putLe32(body, quint32(dataBytes));
    body += QByteArray(dataBytes, '\0');
    QByteArray out = "RIFF";
    // The RIFF size counts everything after the size field, starting with "WAVE".
    putLe32(out, quint32(body.size()));
    return out + body;
}

inline Format Pcm(quint16 channels, quint32 rate, quint16 bits)
{
    // bits / 8 truncates, so a size under 8 bits gives an align of 0. The quint16 cast keeps only
    // the low 16 bits: 65535 channels of 16 bits make 131070, which is stored as 65534.
    const quint16 align = quint16(channels * (bits / 8));
    return {1, channels, rate, rate * align, align, bits};
}

inline QByteArray Chunk(const char *type, quint32 length, const QByteArray &content)
{
    // Only the first four bytes of type are used. The length is written as given and not checked
    // against content, so a chunk can claim far more bytes than follow it.
    QByteArray out(type, 4);
    putLe32(out, length);
    return out + content;
}

// An AIFF file of the given channels, sample size and rate (written as an 80-bit number).
inline QByteArray Aiff(quint16 channels, quint16 bits, quint32 rate)
{
    // COMM content: channels (2 bytes), frame count (4), sample size (2) and the rate as an 80-bit
    // extended number (10).
    QByteArray comm(18, '\0');
    qToBigEndian<quint16>(channels, comm.data());
    // 1024 frames, matching the 1024 frames of silence in the SSND chunk below.
    qToBigEndian<quint32>(1024, comm.data() + 2);
    qToBigEndian<quint16>(bits, comm.data() + 6);
    // A rate of 0 leaves all ten rate bytes zero, because normalising a zero mantissa would never
    // set the top bit and the loop would not end.
    if (rate != 0) {
        int exponent = 31;
        // With the rate in the upper 32 bits and exponent 31, the value mantissa × 2^(exponent−63)
        // equals the rate. Each shift keeps that true. For 22050, whose top bit is bit 14, 17
        // shifts give exponent 14, stored biased as 16383 + 14 = 16397.
        quint64 mantissa = quint64(rate) << 32;
        while (!(mantissa & (quint64(1) << 63))) {
            mantissa <<= 1;
            --exponent;
        }
        qToBigEndian<quint16>(quint16(16383 + exponent), comm.data() + 8);
        qToBigEndian<quint64>(mantissa, comm.data() + 10);
    }
    // 12 bits count as one byte per sample, so 2 channels give 2 bytes per frame. With 0 channels
    // frameBytes is 0, and qMax keeps the sound data at 1024 bytes.
    const int frameBytes = channels * (bits / 8);
    // The 8 leading bytes are SSND's offset and block size fields, both zero.
    QByteArray ssnd(8 + 1024 * qMax(frameBytes, 1), '\0');
    QByteArray body = "AIFFCOMM";
    // The COMM chunk's length, 18, as four big-endian bytes.
    body += QByteArray("\0\0\0\x12", 4) + comm + "SSND";
    char length[4];
    qToBigEndian<quint32>(quint32(ssnd.size()), length);
    body += QByteArray(length, 4) + ssnd;
    QByteArray out = "FORM";
    // The FORM size counts from "AIFF" on. The length buffer is reused here after SSND's length
    // was copied out of it.
    qToBigEndian<quint32>(quint32(body.size()), length);
    return out + QByteArray(length, 4) + body;
}

// Each damaged file with a name for the test row.
inline QList<QPair<const char *, QByteArray>> All()
{
    // Each chunk is 10 bytes (8 of header, 2 of content), so the case adds 20000 bytes between the
    // format and data chunks.
    QByteArray manyChunks;
    for (int i = 0; i < 2000; ++i)
        manyChunks += Chunk("junk", 2, "ab");
    // 36 zero bytes, the same number that Chunk states as the length below, so only the field
    // written next is out of range.
    QByteArray smpl(36, '\0');
    qToLittleEndian<quint32>(1000000, smpl.data() + 28); // loops far beyond the chunk
    return {
        {"PCM, 0 channels, block align 0", Wave({1, 0, 22050, 0, 0, 16})},
        {"PCM, 0 channels, block align 4", Wave({1, 0, 22050, 88200, 4, 16})},
        {"IEEE float, 0 channels", Wave({3, 0, 44100, 0, 0, 32})},
        {"rate 0", Wave({1, 2, 0, 0, 4, 16})},
        {"rate of 4 GHz", Wave(Pcm(1, 4000000000u, 16))},
        {"0 bits per sample", Wave({1, 2, 22050, 0, 0, 0})},
        {"64 bits per sample", Wave(Pcm(2, 22050, 64))},
        {"65535 channels", Wave(Pcm(65535, 22050, 16))},
        {"byte rate 0", Wave({1, 2, 22050, 0, 4, 16})},
        {"block align not channels x bytes", Wave({1, 2, 22050, 22050 * 3, 3, 16})},
        {"ADPCM, 0 channels", Wave({2, 0, 22050, 11155, 512, 4}, {}, 2048, QByteArray(4, '\0'))},
        {"ADPCM, block size 0", Wave({2, 1, 22050, 11155, 0, 4}, {}, 2048, QByteArray(4, '\0'))},
        {"extensible, 0 channels", Wave({0xFFFE, 0, 22050, 0, 0, 16}, {}, 2048,
                                        QByteArray("\x16\x00\x10\x00\x00\x00\x00\x00\x01\x00\x00\x00"
                                                   "\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 24))},
        {"list chunk beyond the file", Wave(Pcm(1, 22050, 16), Chunk("LIST", 0x7FFFFFF0, "INFO"))},
        {"sampler loops beyond the chunk", Wave(Pcm(1, 22050, 16), Chunk("smpl", 36, smpl))},
        {"2000 chunks", Wave(Pcm(1, 22050, 16), manyChunks)},
        {"AIFF, 0 channels", Aiff(0, 16, 22050)},
        {"AIFF, rate 0", Aiff(2, 16, 0)},
        {"AIFF, 12 bits", Aiff(2, 12, 22050)},
    };
}

} // namespace DamagedWaves
