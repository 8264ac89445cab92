#include "decoder/Decode.h"

#include "decoder/Libraries.h"

#include "stream/DecodedStream.h"

#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

// Frames rendered or read at a time: about 23 ms at 44.1 kHz, well within one message.
constexpr std::size_t kBlockFrames = 1024;
static_assert(kBlockFrames * 2 * 2 <= DecodedStream::kMaxPcmBytes);

bool fail(const TStreamSink &sink, std::string_view reason)
{
    return sink(DecodedStream::Fail(reason));
}

// What a failed read of the track is reported as: the player names the file (the decoder
// has only its descriptor).
std::string readFailure(int error)
{
    return std::string(DecodedStream::kReadFailure) + std::strerror(error);
}

// The whole file, up to the limit; empty with `error` set when it cannot be read.
std::string readWhole(int fd, std::string &error)
{
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = readFailure(errno);
            return {};
        }
        if (n == 0)
            return bytes;
        if (bytes.size() + std::size_t(n) > kMaxWholeFileBytes) {
            error = "File too large";
            return {};
        }
        bytes.append(block, std::size_t(n));
    }
}

// Keeps at most two channels: mono stays mono, further channels beyond the first two go.
bool sendFrames(const TStreamSink &sink, const short *samples, std::size_t frames, int channels)
{
    if (frames == 0)
        return true;
    if (channels <= 2)
        return sink(DecodedStream::Pcm(samples, frames * std::size_t(channels)));
    std::vector<std::int16_t> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = samples[i * std::size_t(channels)];
        stereo[2 * i + 1] = samples[i * std::size_t(channels) + 1];
    }
    return sink(DecodedStream::Pcm(stereo.data(), stereo.size()));
}

// The track as the sound file library reads it: its own reads of the file, so that one that
// fails (a sector of a disc that cannot be read) is known as such; some of the library's
// readers take a failed read for the end of the file.
struct TTrackIo
{
    int fd = -1;
    sf_count_t at = 0;
    int error = 0; // the first read that failed, errno
};

sf_count_t trackLength(void *handle)
{
    struct stat st{};
    return fstat(static_cast<TTrackIo *>(handle)->fd, &st) == 0 ? sf_count_t(st.st_size) : -1;
}

sf_count_t trackSeek(sf_count_t offset, int whence, void *handle)
{
    auto *io = static_cast<TTrackIo *>(handle);
    const sf_count_t base = whence == SEEK_CUR ? io->at : whence == SEEK_END ? trackLength(handle) : 0;
    if (base < 0 || base + offset < 0)
        return -1;
    io->at = base + offset;
    return io->at;
}

sf_count_t trackRead(void *to, sf_count_t count, void *handle)
{
    auto *io = static_cast<TTrackIo *>(handle);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = pread(io->fd, static_cast<char *>(to) + done, std::size_t(count - done), off_t(io->at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && io->error == 0)
            io->error = errno;
        if (n <= 0)
            break;
        io->at += n;
        done += n;
    }
    return done;
}

sf_count_t trackWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t trackTell(void *handle)
{
    return static_cast<TTrackIo *>(handle)->at;
}

// WAVE, AIFF, VOC, Ogg Vorbis and Opus, FLAC, MP3: what the sound file library reads, read as
// it plays rather than whole.
bool decodeSampled(const TDecodeRequest &request, const TStreamSink &sink)
{
    SF_INFO info{};
    TTrackIo io{request.TrackFd, 0, 0};
    SF_VIRTUAL_IO calls{trackLength, trackSeek, trackRead, trackWrite, trackTell};
    SNDFILE *file = sf_open_virtual(&calls, SFM_READ, &info, &io);
    if (!file)
        return fail(sink, io.error != 0 ? readFailure(io.error) : std::string(sf_strerror(nullptr)));
    const std::unique_ptr<SNDFILE, decltype(&sf_close)> closer(file, &sf_close);
    if (info.channels < 1 || info.channels > 8)
        return fail(sink, "Unsupported number of channels: " + std::to_string(info.channels));
    if (info.samplerate < int(DecodedStream::kMinRate) || info.samplerate > int(DecodedStream::kMaxRate))
        return fail(sink, "Unsupported sample rate: " + std::to_string(info.samplerate));
    // Floating-point files are scaled to the full 16-bit range, as the mixer plays them.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const std::int64_t frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
    if (!sink(DecodedStream::Head(std::uint32_t(info.samplerate), std::uint32_t(std::min(info.channels, 2)), frames)))
        return false;
    std::vector<short> block(kBlockFrames * std::size_t(info.channels));
    bool sounded = false;
    for (;;) {
        const sf_count_t got = sf_readf_short(file, block.data(), sf_count_t(kBlockFrames));
        if (io.error != 0)
            return fail(sink, readFailure(io.error));
        if (got < 0 || (got == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
            // A file that cannot be read fails, with the system's reason; one whose sound
            // stops being decodable after some has played (garbage after a track's last
            // frame, as many files carry) ends there, as players play such files.
            if (sf_error(file) == SF_ERR_SYSTEM || !sounded)
                return fail(sink, sf_strerror(file));
            break;
        }
        if (got == 0)
            break;
        sounded = true;
        if (!sendFrames(sink, block.data(), std::size_t(got), info.channels))
            return false;
    }
    return sink(DecodedStream::End());
}

// Tracker modules, and files of no known kind (tried as modules), with the settings the
// mixer plays them with.
bool decodeModule(const TDecodeRequest &request, const TStreamSink &sink)
{
    std::string error;
    const std::string bytes = readWhole(request.TrackFd, error);
    if (!error.empty())
        return fail(sink, error);
    if (!OpenLibrariesFor(TDecodeKind::Module, error))
        return fail(sink, error);
    const TModuleLibrary *modules = ModuleLibrary(error);
    ModPlug_Settings settings;
    modules->ModPlug_GetSettings(&settings);
    settings.mFlags = MODPLUG_ENABLE_OVERSAMPLING;
    settings.mChannels = 2;
    settings.mBits = 16;
    settings.mFrequency = int(request.Rate);
    settings.mResamplingMode = MODPLUG_RESAMPLE_FIR;
    settings.mLoopCount = 0;
    modules->ModPlug_SetSettings(&settings);
    ModPlugFile *module = modules->ModPlug_Load(bytes.data(), int(bytes.size()));
    if (!module)
        return fail(sink, "Module file is damaged");
    const std::unique_ptr<ModPlugFile, decltype(&ModPlug_Unload)> unloader(module, modules->ModPlug_Unload);
    const std::int64_t lengthMs = modules->ModPlug_GetLength(module);
    const std::int64_t frames = lengthMs >= 0 ? lengthMs * std::int64_t(request.Rate) / 1000 : -1;
    if (!sink(DecodedStream::Head(request.Rate, 2, frames)))
        return false;
    std::vector<short> block(kBlockFrames * 2);
    for (;;) {
        const int got = modules->ModPlug_Read(module, block.data(), int(block.size() * sizeof(short)));
        if (got <= 0)
            break;
        if (!sendFrames(sink, block.data(), std::size_t(got) / 4, 2))
            return false;
    }
    return sink(DecodedStream::End());
}

// The sound fonts come as open descriptors, named "fd:N" to the synthesizer's loader, which
// reads them through these (nothing is opened by name). The loader reads a font's headers a
// few bytes at a time: each handle reads ahead a block of its own, by position, so that the
// handles of one font never move each other.
struct TFontFile
{
    int fd;
    off_t at = 0;
    off_t bufferAt = 0; // where the buffer's bytes come from
    std::vector<char> buffer;
};

constexpr std::size_t kFontReadAhead = 64 * 1024;

void *fontOpen(const char *name)
{
    const std::string_view text(name);
    int fd = -1;
    if (!text.starts_with("fd:") || std::from_chars(text.data() + 3, text.data() + text.size(), fd).ec != std::errc())
        return nullptr;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return nullptr;
    return new TFontFile{fd, 0, 0, {}};
}

int fontRead(void *buf, fluid_long_long_t count, void *handle)
{
    auto *f = static_cast<TFontFile *>(handle);
    auto *to = static_cast<char *>(buf);
    while (count > 0) {
        const off_t inBuffer = f->at - f->bufferAt;
        if (inBuffer >= 0 && inBuffer < off_t(f->buffer.size())) {
            const auto n = std::min<fluid_long_long_t>(count, fluid_long_long_t(f->buffer.size()) - inBuffer);
            std::memcpy(to, f->buffer.data() + inBuffer, std::size_t(n));
            f->at += off_t(n);
            to += n;
            count -= n;
            continue;
        }
        if (count >= fluid_long_long_t(kFontReadAhead)) {
            // Sample data: straight into the caller's memory.
            const ssize_t n = pread(f->fd, to, std::size_t(count), f->at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return FLUID_FAILED;
            f->at += n;
            to += n;
            count -= n;
            continue;
        }
        f->buffer.resize(kFontReadAhead);
        ssize_t n;
        do {
            n = pread(f->fd, f->buffer.data(), kFontReadAhead, f->at);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            f->buffer.clear();
            return FLUID_FAILED;
        }
        f->buffer.resize(std::size_t(n));
        f->bufferAt = f->at;
    }
    return FLUID_OK;
}

int fontSeek(void *handle, fluid_long_long_t offset, int origin)
{
    auto *f = static_cast<TFontFile *>(handle);
    off_t base = 0;
    if (origin == SEEK_CUR) {
        base = f->at;
    } else if (origin == SEEK_END) {
        struct stat st;
        if (fstat(f->fd, &st) != 0)
            return FLUID_FAILED;
        base = st.st_size;
    }
    if (base + offset < 0)
        return FLUID_FAILED;
    f->at = off_t(base + offset);
    return FLUID_OK;
}

fluid_long_long_t fontTell(void *handle)
{
    return static_cast<TFontFile *>(handle)->at;
}

int fontClose(void *handle)
{
    delete static_cast<TFontFile *>(handle);
    return FLUID_OK;
}

// The synthesizer's last error, for the reason of a refusal.
std::string g_synthError;

void logSynth(int level, const char *message, void *)
{
    if (level <= FLUID_ERR)
        g_synthError = message;
}

bool decodeMidi(const TDecodeRequest &request, const TStreamSink &sink)
{
    std::string error;
    const std::string bytes = readWhole(request.TrackFd, error);
    if (!error.empty())
        return fail(sink, error);
    if (!OpenLibrariesFor(TDecodeKind::Midi, error))
        return fail(sink, error);
    const TSynthLibrary *fluid = SynthLibrary(error);
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid->fluid_set_log_function(level, logSynth, nullptr);
    std::string fontNames;
    for (const std::string &name : request.FontNames)
        fontNames += (fontNames.empty() ? "" : ";") + name;
    if (request.FontFds.empty())
        return fail(sink, "No sound font for MIDI music");

    const std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(fluid->new_fluid_settings(), fluid->delete_fluid_settings);
    if (!settings)
        return fail(sink, "Failed to create the MIDI synthesizer");
    fluid->fluid_settings_setnum(settings.get(), "synth.sample-rate", double(request.Rate));
    // As loud as the mixer's own MIDI music at its full volume (the library's default is 0.2).
    fluid->fluid_settings_setnum(settings.get(), "synth.gain", 1.2);
    // The instruments' samples are read when the music selects them, not all at once.
    fluid->fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    const std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(fluid->new_fluid_synth(settings.get()), fluid->delete_fluid_synth);
    if (!synth)
        return fail(sink, "Failed to create the MIDI synthesizer");
    fluid_sfloader_t *loader = fluid->new_fluid_defsfloader(settings.get());
    if (!loader)
        return fail(sink, "Failed to create the MIDI synthesizer");
    fluid->fluid_sfloader_set_callbacks(loader, fontOpen, fontRead, fontSeek, fontTell, fontClose);
    fluid->fluid_synth_add_sfloader(synth.get(), loader);
    int loaded = 0;
    for (const int fd : request.FontFds)
        loaded += fluid->fluid_synth_sfload(synth.get(), ("fd:" + std::to_string(fd)).c_str(), 1) != FLUID_FAILED;
    if (loaded == 0)
        return fail(sink, "Failed to load the sound font " + fontNames);

    const std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)> player(fluid->new_fluid_player(synth.get()), fluid->delete_fluid_player);
    if (!player)
        return fail(sink, "Failed to create the MIDI player");
    if (fluid->fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) != FLUID_OK)
        return fail(sink, "The MIDI player refused the file");
    // A MIDI file tells no length before it has been played through.
    if (!sink(DecodedStream::Head(request.Rate, 2, -1)))
        return false;
    if (fluid->fluid_player_play(player.get()) != FLUID_OK)
        return fail(sink, "The MIDI player refused the file");
    std::vector<std::int16_t> block(kBlockFrames * 2);
    while (fluid->fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        if (fluid->fluid_synth_write_s16(synth.get(), int(kBlockFrames), block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK)
            return fail(sink, "The MIDI synthesizer failed");
        if (!sink(DecodedStream::Pcm(block.data(), block.size())))
            return false;
    }
    return sink(DecodedStream::End());
}

} // namespace

const char *DecodeKindName(TDecodeKind kind)
{
    switch (kind) {
    case TDecodeKind::Sampled:
        return DecodedStream::kSampled;
    case TDecodeKind::Midi:
        return DecodedStream::kMidi;
    case TDecodeKind::Module:
        return DecodedStream::kModule;
    }
    return "";
}

bool DecodeKindFromName(std::string_view name, TDecodeKind &kind)
{
    for (const TDecodeKind k : {TDecodeKind::Sampled, TDecodeKind::Midi, TDecodeKind::Module}) {
        if (name == DecodeKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

bool DecodeTrack(const TDecodeRequest &request, const TStreamSink &sink)
{
    switch (request.Kind) {
    case TDecodeKind::Sampled:
        return decodeSampled(request, sink);
    case TDecodeKind::Midi:
        return decodeMidi(request, sink);
    case TDecodeKind::Module:
        return decodeModule(request, sink);
    }
    return fail(sink, "Unknown kind of music");
}

bool OpenLibrariesFor(TDecodeKind kind, std::string &error)
{
    error.clear();
    switch (kind) {
    case TDecodeKind::Sampled:
        return true; // the sound file library, which most tracks need, is linked
    case TDecodeKind::Midi:
        if (SynthLibrary(error))
            return true;
        error = "Cannot open the MIDI synthesizer: " + error;
        return false;
    case TDecodeKind::Module:
        if (ModuleLibrary(error))
            return true;
        error = "Cannot open the module library: " + error;
        return false;
    }
    return true;
}
