#include "audio/MusicFile.h"

#include "core/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr qint64 kHeadBytes = 64;

quint32 Le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 Le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 Be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}
quint16 Be16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

QByteArray Refuse(const char *kind, const QByteArray &why)
{
    return QByteArray("Not a valid ") + kind + " file: " + why;
}

bool RateIsReal(quint64 rate)
{
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

// The format chunk of a WAVE file. Each encoding has its own sample sizes; block align and
// byte rate must follow from the channels, sample size and rate, as every writer makes them.
QByteArray CheckWaveFormat(const QByteArray &fmt)
{
    if (fmt.size() < 16)
        return Refuse("WAVE", "format chunk too small");
    const char *p = fmt.constData();
    quint16 encoding = Le16(p);
    const quint16 channels = Le16(p + 2);
    const quint32 rate = Le32(p + 4);
    const quint32 byteRate = Le32(p + 8);
    const quint16 blockAlign = Le16(p + 12);
    const quint16 bits = Le16(p + 14);
    constexpr quint16 kExtensible = 0xFFFE;
    if (encoding == kExtensible) {
        if (fmt.size() < 40)
            return Refuse("WAVE", "extensible format chunk too small");
        encoding = Le16(p + 24); // the first two bytes of the sub-format's identifier
        const quint16 validBits = Le16(p + 18);
        if (validBits > bits)
            return Refuse("WAVE", "more valid bits than bits per sample");
    }
    if (channels == 0)
        return Refuse("WAVE", "0 channels");
    if (channels > kMaxAudioChannels)
        return Refuse("WAVE", QByteArray::number(channels) + " channels");
    if (!RateIsReal(rate))
        return Refuse("WAVE", "sample rate " + QByteArray::number(rate));
    if (byteRate == 0)
        return Refuse("WAVE", "byte rate 0");
    if (blockAlign == 0)
        return Refuse("WAVE", "block align 0");

    auto linear = [&](std::initializer_list<quint16> allowed) -> QByteArray {
        if (std::find(allowed.begin(), allowed.end(), bits) == allowed.end())
            return Refuse("WAVE", QByteArray::number(bits) + " bits per sample");
        const quint32 frame = quint32(channels) * (bits / 8);
        if (blockAlign != frame)
            return Refuse("WAVE", "block align " + QByteArray::number(blockAlign) + " for "
                                      + QByteArray::number(channels) + " channels of "
                                      + QByteArray::number(bits) + " bits");
        if (quint64(byteRate) != quint64(rate) * frame)
            return Refuse("WAVE", "byte rate " + QByteArray::number(byteRate) + " for "
                                      + QByteArray::number(rate) + " frames of "
                                      + QByteArray::number(frame) + " bytes a second");
        return {};
    };
    switch (encoding) {
    case 1: // integer PCM
        return linear({8, 16, 24, 32});
    case 3: // IEEE float
        return linear({32, 64});
    case 6: // A-law
    case 7: // mu-law
        return linear({8});
    case 2:    // Microsoft ADPCM: a header of 7 bytes a channel opens each block
    case 0x11: // IMA ADPCM: 4 bytes a channel
        if (bits != 4)
            return Refuse("WAVE", QByteArray::number(bits) + " bits per ADPCM sample");
        if (channels > 2)
            return Refuse("WAVE", QByteArray::number(channels) + " ADPCM channels");
        if (blockAlign < (encoding == 2 ? 7 : 4) * channels)
            return Refuse("WAVE", "ADPCM block of " + QByteArray::number(blockAlign) + " bytes");
        return {};
    default:
        return {}; // the reader refuses encodings it does not know
    }
}

// Walks the chunks as a WAVE reader does (from offset 12, each chunk's length as
// written, no padding; a chunk of length 0 or the end of the file ends the walk) and checks
// every chunk it would read: each format chunk, and the chunks it reads whole.
QByteArray CheckWave(QFile &file)
{
    const qint64 size = file.size();
    qint64 at = 12;
    for (int chunks = 0;; ++chunks) {
        if (chunks >= kMaxAudioChunks)
            return Refuse("WAVE", "too many chunks");
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 length = Le32(header.constData() + 4);
        if (length == 0)
            break;
        at += 8;
        const QByteArray type = header.left(4);
        if (type == "fmt ") {
            const QByteArray error = CheckWaveFormat(file.read(qMin<qint64>(length, 40)));
            if (!error.isEmpty())
                return error;
        } else if (type == "smpl" || type == "LIST" || type == "id3 ") {
            if (length > kMaxTagBytes || length > size - at)
                return Refuse("WAVE", type + " chunk of " + QByteArray::number(length) + " bytes");
            if (type == "smpl") {
                // The loops are read as the chunk's count says, within the chunk or not.
                const QByteArray smpl = file.read(36);
                if (smpl.size() < 36 || quint64(Le32(smpl.constData() + 28)) * 24 + 36 > length)
                    return Refuse("WAVE", "sampler chunk shorter than its loops");
            } else if (type == "LIST" && length < 8) {
                return Refuse("WAVE", "list chunk too small");
            }
        }
        at += length;
    }
    return {};
}

// The sample rate of an AIFF file, an 80-bit extended number; 0 for anything not positive
// and finite.
quint64 ExtendedToRate(const char *p)
{
    const int exponent = (Be16(p) & 0x7FFF) - 16383;
    const bool negative = uchar(p[0]) & 0x80;
    const quint64 mantissa = qFromBigEndian<quint64>(p + 2);
    if (negative || mantissa == 0 || exponent < 0 || exponent > 40)
        return 0;
    return quint64(std::ldexp(double(mantissa), exponent - 63));
}

// Walks the chunks as an AIFF reader does (each chunk padded to an even length,
// until the end of the file) and checks every common chunk and the chunks it reads whole.
QByteArray CheckAiff(QFile &file, const QByteArray &head)
{
    const bool aifc = head.mid(8, 4) == "AIFC";
    if (!aifc && head.mid(8, 4) != "AIFF")
        return {}; // the reader refuses it
    const qint64 size = file.size();
    qint64 at = 12;
    for (int chunks = 0; at < size; ++chunks) {
        if (chunks >= kMaxAudioChunks)
            return Refuse("AIFF", "too many chunks");
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 length = Be32(header.constData() + 4);
        const QByteArray type = header.left(4);
        at += 8;
        if (type == "COMM") {
            const QByteArray comm = file.read(aifc ? 22 : 18);
            if (comm.size() < 18)
                return Refuse("AIFF", "common chunk too small");
            const char *p = comm.constData();
            const quint16 channels = Be16(p);
            const quint16 bits = Be16(p + 6);
            const quint64 rate = ExtendedToRate(p + 8);
            if (channels == 0)
                return Refuse("AIFF", "0 channels");
            if (channels > kMaxAudioChannels)
                return Refuse("AIFF", QByteArray::number(channels) + " channels");
            if (!RateIsReal(rate))
                return Refuse("AIFF", "sample rate " + QByteArray::number(rate));
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
                return Refuse("AIFF", QByteArray::number(bits) + " bits per sample");
        } else if (type == "ID3 " || type == "NAME" || type == "AUTH" || type == "(c) ") {
            if (length > kMaxTagBytes || length > size - at)
                return Refuse("AIFF", type + " chunk of " + QByteArray::number(length) + " bytes");
        }
        at += qint64(length) + (length & 1);
    }
    return {};
}

// The size of an ID3v2 tag that opens the file, header included; 0 when there is none.
qint64 LeadingTagBytes(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const char *p = head.constData() + 6;
    return 10 + (qint64(p[0] & 0x7F) << 21 | qint64(p[1] & 0x7F) << 14 | qint64(p[2] & 0x7F) << 7
                 | qint64(p[3] & 0x7F));
}

// The FLAC reader looks for its signature byte by byte through the whole file (after a
// leading tag), so the signature must be where a FLAC file has it.
QByteArray CheckFlac(QFile &file, const QByteArray &head)
{
    const qint64 tag = LeadingTagBytes(head);
    if (tag > kMaxTagBytes)
        return Refuse("FLAC", "tag of " + QByteArray::number(tag) + " bytes");
    if (!file.seek(tag) || file.read(4) != "fLaC")
        return Refuse("FLAC", "no FLAC signature");
    // The stream information block comes first; the reader sets up its conversion from it.
    const QByteArray info = file.read(4 + 34);
    if (info.size() < 38 || (info[0] & 0x7F) != 0)
        return Refuse("FLAC", "no stream information");
    const auto *p = reinterpret_cast<const uchar *>(info.constData()) + 4;
    const quint32 rate = quint32(p[10]) << 12 | quint32(p[11]) << 4 | p[12] >> 4;
    if (!RateIsReal(rate))
        return Refuse("FLAC", "sample rate " + QByteArray::number(rate));
    return {};
}

// The Ogg readers find a stream's length from its last page, searching backwards from the end
// of the file; a file whose end holds no page would be read back to its start. A page is at
// most 65,307 bytes, so the last one begins within the last 64 KiB.
QByteArray CheckOgg(QFile &file, const QByteArray &head)
{
    if (!head.startsWith("OggS"))
        return Refuse("Ogg", "no page at its start");
    constexpr qint64 kLastPageBytes = 65536;
    const qint64 from = qMax<qint64>(0, file.size() - kLastPageBytes);
    if (!file.seek(from) || !file.read(kLastPageBytes).contains("OggS"))
        return Refuse("Ogg", "no page at its end");
    return {};
}

// An ID3v2 tag at the start of an MP3 file is read whole by the tag reader.
QByteArray CheckMp3(const QByteArray &head)
{
    const qint64 tag = LeadingTagBytes(head);
    if (tag > kMaxTagBytes)
        return Refuse("MP3", "tag of " + QByteArray::number(tag) + " bytes");
    return {};
}

quint32 BigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// The MIDI reader takes any bytes and plays silence for what it cannot parse, so the
// file's chunks are checked here: a header, and as many whole track chunks as it counts.
bool LooksLikeMidi(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    if (size >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "RMID")
        return true;
    if (size < 14 || !data.startsWith("MThd"))
        return false;
    const quint32 headerLength = BigEndian32(bytes + 4);
    if (headerLength < 6 || headerLength > quint32(size - 8))
        return false;
    const int tracks = bytes[10] << 8 | bytes[11];
    int found = 0;
    qsizetype at = 8 + qsizetype(headerLength);
    while (found < tracks) {
        if (size - at < 8)
            return false;
        const quint32 length = BigEndian32(bytes + at + 4);
        if (length > quint64(size - at - 8))
            return false;
        if (data.mid(at, 4) == "MTrk")
            ++found;
        at += 8 + qsizetype(length);
    }
    return true;
}

} // namespace

TMusicKind MusicKindOf(const QString &fileName, const QByteArray &head)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    static const QStringList modules{"669", "AMF", "AMS", "DBM", "DSM", "FAR", "IT",  "MED",
                                     "MDL", "MOD", "MOL", "MTM", "NST", "OKT", "PTM", "S3M",
                                     "STM", "ULT", "UMX", "WOW", "XM"};
    if (ext == u"WAV")
        return TMusicKind::Wave;
    if (ext == u"MID" || ext == u"MIDI" || ext == u"KAR")
        return TMusicKind::Midi;
    if (ext == u"OGG")
        return TMusicKind::Ogg;
    if (ext == u"OPUS")
        return TMusicKind::Opus;
    if (ext == u"FLAC")
        return TMusicKind::Flac;
    if (ext == u"MPG" || ext == u"MPEG" || ext == u"MP3" || ext == u"MAD")
        return TMusicKind::Mp3;
    if (modules.contains(ext))
        return TMusicKind::Module;
    // By the first bytes.
    if (head.size() < 12)
        return TMusicKind::Unknown;
    if ((head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") || head.startsWith("FORM"))
        return TMusicKind::Wave;
    if (head.startsWith("OggS"))
        return head.mid(28, 8) == "OpusHead" ? TMusicKind::Opus : TMusicKind::Ogg;
    if (head.startsWith("fLaC"))
        return TMusicKind::Flac;
    if (head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID"))
        return TMusicKind::Midi;
    if (head.startsWith("ID3") || (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE6) == 0xE2))
        return TMusicKind::Mp3;
    return TMusicKind::Module; // what nothing else claims is tried as a module
}

namespace {

// Why a file of its kind is refused, in the words of the failed open; empty when it is not.
QByteArray refusal(QFile &file, TMusicKind kind, const QByteArray &head)
{
    const qint64 size = file.size();
    switch (kind) {
    case TMusicKind::Wave:
        if (head.startsWith("RIFF") || head.startsWith("WAVE"))
            return CheckWave(file);
        if (head.startsWith("FORM"))
            return CheckAiff(file, head);
        return {};
    case TMusicKind::Midi:
        if (size > kMaxMidiBytes)
            return "MIDI file too large (" + QByteArray::number(size) + " bytes)";
        return {};
    case TMusicKind::Module:
    case TMusicKind::Unknown:
        if (size > kMaxModuleBytes)
            return "Module file too large (" + QByteArray::number(size) + " bytes)";
        return {};
    case TMusicKind::Mp3:
        return CheckMp3(head);
    case TMusicKind::Ogg:
    case TMusicKind::Opus:
        return CheckOgg(file, head);
    case TMusicKind::Flac:
        return CheckFlac(file, head);
    }
    return {};
}

std::optional<TReadError> refused(QByteArray why)
{
    if (why.isEmpty())
        return std::nullopt;
    return TReadError{0, std::move(why)};
}

} // namespace

TMusicCheck CheckMusicFile(const QString &fileName)
{
    TMusicCheck check;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        check.Refused = refused("The specified file cannot be opened");
        return check;
    }
    const TReadResult head = ReadFileBytes(fileName, kHeadBytes);
    if (!head.ok()) {
        check.Refused = head.error();
        return check;
    }
    check.Kind = MusicKindOf(fileName, head.value());
    check.Refused = refused(refusal(file, check.Kind, head.value()));
    if (check.Refused || check.Kind != TMusicKind::Midi)
        return check;
    // A MIDI file is read whole to be checked, and those bytes are the ones played.
    TReadResult midi = ReadFileBytes(fileName, kMaxMidiBytes);
    if (!midi.ok())
        check.Refused = midi.error();
    else if (!LooksLikeMidi(midi.value()))
        check.Refused = refused("Not a valid MIDI file");
    else
        check.Midi = std::move(midi).value();
    return check;
}
