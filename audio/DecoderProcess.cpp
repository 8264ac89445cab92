#include "audio/DecoderProcess.h"

#include "audio/DeviceError.h"
#include "audio/SdlLibrary.h"
#include "audio/SoundFonts.h"
#include "core/Paths.h"
#include "core/SettingNames.h"
#include "stream/DecodedStream.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern char **environ;

Q_LOGGING_CATEGORY(lcDecoder, "vornelle.decoder")

namespace {

using Clock = std::chrono::steady_clock;

// How long the decoder may take for a track's first sound, and stay quiet later while its
// sound is wanted, before it counts as stuck. Generous: a slow machine renders a second of
// MIDI music in a fraction of that.
constexpr std::chrono::milliseconds kQuietLimit(2000);
// How much decoded sound is kept ready ahead of the output, in the output's bytes.
constexpr int kAheadMs = 500;
// Descriptors handed to the decoder are first moved up here, out of the way of 0, 1, 3, ...
constexpr int kHandOverFloor = 64;

int dupAbove(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, kHandOverFloor);
}

// The dynamic loader a program names (its PT_INTERP); empty for anything else.
QByteArray elfInterpreter(const QByteArray &program)
{
    QFile file(QFile::decodeName(program));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Elf64_Ehdr header;
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256)
        return {};
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry;
        if (!file.seek(qint64(header.e_phoff) + qint64(i) * qint64(sizeof entry))
            || file.read(reinterpret_cast<char *>(&entry), sizeof entry) != sizeof entry)
            return {};
        if (entry.p_type != PT_INTERP || entry.p_filesz == 0 || entry.p_filesz > 4096 || !file.seek(qint64(entry.p_offset)))
            continue;
        QByteArray path = file.read(qint64(entry.p_filesz));
        if (path.endsWith('\0'))
            path.chop(1);
        return path.startsWith('/') ? path : QByteArray();
    }
    return {};
}

} // namespace

TTrackFile::TTrackFile(QByteArray kind, int fd)
    : m_kind(std::move(kind))
    , m_fd(fd)
{
}

std::shared_ptr<TTrackFile> TTrackFile::FromBytes(QByteArray kind, const QByteArray &bytes)
{
    const int fd = memfd_create("vornelle-track", MFD_CLOEXEC);
    if (fd < 0)
        throw EMCIDeviceError(QByteArray("Cannot hold the music file: ") + qt_error_string(errno).toLocal8Bit());
    auto file = std::make_shared<TTrackFile>(std::move(kind), fd);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EMCIDeviceError(QByteArray("Cannot hold the music file: ") + qt_error_string(errno).toLocal8Bit());
        at += n;
    }
    return file;
}

TTrackFile::~TTrackFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

QByteArray TTrackFile::DamagedText() const
{
    if (m_kind == DecodedStream::kModule)
        return "Module file is damaged";
    if (m_kind == DecodedStream::kMidi)
        return "MIDI file is damaged";
    return "Music file is damaged";
}

QString DecoderProgram()
{
    const QString asked = qEnvironmentVariable(SettingName::kDecoder);
    if (!asked.isEmpty())
        return asked;
    // A disc burned without modes holds it without an execute bit: it is started through the
    // dynamic loader then.
    const QString packed = SupportDir() + QStringLiteral("vornelle-decode");
    if (QFileInfo(packed).isFile())
        return packed;
    return ExecutableDir() + QStringLiteral("vornelle-decode");
}

struct TDecodedTrack::State
{
    std::shared_ptr<const TTrackFile> file;
    const TSdlLibrary *sdl = nullptr; // the process's SDL, taken (and opened if need be) by the constructor
    SDL_AudioSpec output{};
    pid_t pid = -1;
    int stream = -1; // the decoder's end of the stream, read here
    std::thread reader;

    mutable std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    TStreamReader parser;
    SDL_AudioStream *converter = nullptr; // made from the head
    std::optional<qint64> lengthMs;
    bool sound = false; // the first sound, or the end, has come
    bool ended = false; // the decoder ended the track
    QByteArray failure;

    // With the lock held.
    void Fail(const QByteArray &why)
    {
        if (failure.isEmpty())
            failure = why;
        changed.notify_all();
    }
    bool Done() const { return stop || ended || !failure.isEmpty(); }

    void Handle(const TStreamReader::TMessage &m)
    {
        switch (m.Kind) {
        case TStreamReader::TKind::Head:
            converter = sdl->NewAudioStream(AUDIO_S16LSB, Uint8(m.Channels), int(m.Rate), output.format,
                                            output.channels, output.freq);
            if (!converter) {
                Fail(QByteArray("Cannot convert the music: ") + sdl->GetError());
                return;
            }
            lengthMs = m.Frames >= 0 ? qint64(std::llround(double(m.Frames) * 1000.0 / m.Rate)) : qint64(-1);
            return;
        case TStreamReader::TKind::Pcm:
            if (sdl->AudioStreamPut(converter, m.Data.data(), int(m.Data.size())) != 0)
                Fail(QByteArray("Cannot convert the music: ") + sdl->GetError());
            sound = true;
            return;
        case TStreamReader::TKind::End:
            sdl->AudioStreamFlush(converter);
            ended = sound = true;
            return;
        case TStreamReader::TKind::Fail:
            Fail(m.Data.empty() ? file->DamagedText() : QByteArray(m.Data.data(), qsizetype(m.Data.size())));
            return;
        case TStreamReader::TKind::Broken:
            qCWarning(lcDecoder) << "the decoder's stream is broken:" << m.Data.data();
            Fail(file->DamagedText());
            return;
        }
    }

    int AheadBytes() const
    {
        return output.freq * output.channels * int(SDL_AUDIO_BITSIZE(output.format) / 8) * kAheadMs / 1000;
    }

    void Read()
    {
        std::vector<char> block(65536);
        Clock::time_point lastHeard = Clock::now();
        for (;;) {
            {
                std::unique_lock guard(lock);
                if (Done())
                    return;
                // Enough is ready: the decoder waits, blocked on its full pipe, and that is no
                // silence of its own.
                if (converter && sdl->AudioStreamAvailable(converter) >= AheadBytes()) {
                    changed.wait_for(guard, std::chrono::milliseconds(20));
                    lastHeard = Clock::now();
                    continue;
                }
            }
            pollfd p{stream, POLLIN, 0};
            const int ready = poll(&p, 1, 20);
            if (ready < 0 && errno != EINTR) {
                const std::lock_guard guard(lock);
                Fail(file->DamagedText());
                return;
            }
            if (ready <= 0) {
                if (Clock::now() - lastHeard > kQuietLimit) {
                    qCWarning(lcDecoder) << "the decoder went quiet for" << kQuietLimit.count() << "ms";
                    const std::lock_guard guard(lock);
                    Fail(file->DamagedText());
                    return;
                }
                continue;
            }
            const ssize_t n = read(stream, block.data(), block.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            const std::lock_guard guard(lock);
            if (stop)
                return; // ended from here
            if (n <= 0) {
                // The decoder is gone before its stream ended.
                qCWarning(lcDecoder) << "the decoder stopped before the end of its stream";
                Fail(file->DamagedText());
                return;
            }
            lastHeard = Clock::now();
            parser.Feed(block.data(), size_t(n));
            TStreamReader::TMessage m;
            while (failure.isEmpty() && parser.Next(m))
                Handle(m);
            changed.notify_all();
        }
    }

    // Ends the decoder and the reading, whatever their state.
    void Finish()
    {
        {
            const std::lock_guard guard(lock);
            stop = true;
            changed.notify_all();
        }
        if (pid > 0)
            kill(pid, SIGKILL);
        if (reader.joinable())
            reader.join();
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
        if (stream >= 0)
            close(stream);
        stream = -1;
        if (converter)
            sdl->FreeAudioStream(converter);
        converter = nullptr;
    }
};

namespace {

// The sound fonts of a MIDI track, open for the decoder, with their names.
std::vector<int> openFonts(QStringList &names)
{
    const QStringList candidates = SoundFontCandidates();
    if (candidates.isEmpty())
        throw EMCIDeviceError("No sound font for MIDI music");
    std::vector<int> fds;
    for (const QString &path : candidates) {
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        fds.push_back(fd);
        names += path;
    }
    if (fds.empty())
        throw EMCIDeviceError(QByteArray(), QStringLiteral("Failed to load the sound font %1").arg(candidates.join(u';')));
    return fds;
}

void closeAll(const std::vector<int> &fds)
{
    for (const int fd : fds) {
        if (fd >= 0)
            close(fd);
    }
}

} // namespace

TDecodedTrack::TDecodedTrack(std::shared_ptr<const TTrackFile> file, const SDL_AudioSpec &output, bool waitForSound)
    : m(std::make_unique<State>())
{
    m->sdl = &Sdl();
    m->file = std::move(file);
    m->output = output;
    QStringList fontNames;
    std::vector<int> fonts;
    if (m->file->Kind() == DecodedStream::kMidi)
        fonts = openFonts(fontNames);
    // Every start reads the file from its beginning; no decoder of it runs any more.
    lseek(m->file->Fd(), 0, SEEK_SET);

    int pipeFds[2] = {-1, -1};
    std::vector<int> handed; // moved up, then placed at 0, 1, 3, 4, ... in the decoder
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        closeAll(fonts);
        throw EMCIDeviceError(QByteArray("Cannot start the music decoder: ") + qt_error_string(errno).toLocal8Bit());
    }
    handed.push_back(dupAbove(m->file->Fd()));
    handed.push_back(dupAbove(pipeFds[1]));
    for (const int fd : fonts)
        handed.push_back(dupAbove(fd));
    closeAll(fonts);
    close(pipeFds[1]);
    m->stream = pipeFds[0];

    const QByteArray program = QFile::encodeName(DecoderProgram());
    std::vector<QByteArray> args{program, m->file->Kind(), QByteArray::number(output.freq)};
    for (const QString &name : std::as_const(fontNames))
        args.push_back(name.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool handedAll = true;
    for (size_t i = 0; i < handed.size(); ++i) {
        handedAll = handedAll && handed[i] >= 0;
        const int target = i == 0 ? 0 : i == 1 ? 1 : int(i) + 1;
        if (handed[i] >= 0)
            posix_spawn_file_actions_adddup2(&actions, handed[i], target);
    }
    // Started through a loader (a packed disc's own, with its own C library), the player starts
    // its decoder through the same one: the loader the decoder names is the system's, which
    // does not go with the disc's C library.
    const QByteArray running = QFile::encodeName(RunningLoader());
    if (!running.isEmpty())
        argv.insert(argv.begin(), const_cast<char *>(running.constData()));
    int spawned = !handedAll ? EMFILE
                  : running.isEmpty()
                      ? posix_spawn(&m->pid, program.constData(), &actions, nullptr, argv.data(), environ)
                      : posix_spawn(&m->pid, running.constData(), &actions, nullptr, argv.data(), environ);
    if (running.isEmpty() && (spawned == EACCES || spawned == EPERM)) {
        // A disc mounted without execute permission, or burned without the decoder's mode: as
        // the player itself, it is started through the dynamic loader it names.
        QByteArray loader = elfInterpreter(program);
        if (!loader.isEmpty()) {
            argv.insert(argv.begin(), loader.data());
            spawned = posix_spawn(&m->pid, loader.constData(), &actions, nullptr, argv.data(), environ);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    closeAll(handed);
    if (spawned != 0) {
        m->pid = -1;
        m->Finish();
        throw EMCIDeviceError(QByteArray(), QStringLiteral("Cannot start the music decoder %1: %2")
                                                .arg(QFile::decodeName(program), qt_error_string(spawned)));
    }
    fcntl(m->stream, F_SETFL, O_NONBLOCK);
    m->reader = std::thread([state = m.get()] { state->Read(); });
    if (!waitForSound)
        return;

    QByteArray failure;
    {
        // The reader gives up on a quiet decoder by itself; this bound only backs it up.
        std::unique_lock guard(m->lock);
        const bool came = m->changed.wait_for(guard, kQuietLimit + std::chrono::milliseconds(500),
                                              [&] { return m->sound || !m->failure.isEmpty(); });
        failure = !came ? m->file->DamagedText() : m->failure;
    }
    if (!failure.isEmpty()) {
        m->Finish();
        throw EMCIDeviceError(failure);
    }
}

TDecodedTrack::~TDecodedTrack()
{
    m->Finish();
}

int TDecodedTrack::Fill(Uint8 *out, int len)
{
    const std::lock_guard guard(m->lock);
    if (!m->converter || !m->failure.isEmpty())
        return 0;
    const int got = m->sdl->AudioStreamGet(m->converter, out, len);
    m->changed.notify_all();
    return qMax(0, got);
}

std::optional<qint64> TDecodedTrack::LengthMs() const
{
    const std::lock_guard guard(m->lock);
    return m->lengthMs;
}

bool TDecodedTrack::Drained() const
{
    const std::lock_guard guard(m->lock);
    return m->ended && m->failure.isEmpty() && (!m->converter || m->sdl->AudioStreamAvailable(m->converter) == 0);
}

QByteArray TDecodedTrack::Failure() const
{
    const std::lock_guard guard(m->lock);
    return m->failure;
}
