#include "audio/DecoderProcess_p.h"

#include "audio/DecoderProcess.h"
#include "audio/DeviceError.h"
#include "audio/SoundFonts.h"
#include "core/Paths.h"
#include "stream/DecodedStream.h"

#include <QFile>

#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char **environ;

namespace {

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

// What the decoder gets, moved up out of the way, in its order: the file, the writing end of
// the stream, the sound fonts (which are closed here). The reading end of the stream goes to
// `stream`.
std::vector<int> handedDescriptors(int fileFd, const std::vector<int> &fonts, int &stream)
{
    int pipeFds[2] = {-1, -1};
    std::vector<int> handed; // moved up, then placed at 0, 1, 3, 4, ... in the decoder
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        closeAll(fonts);
        throw EMCIDeviceError(QByteArray("Cannot start the music decoder: ") + qt_error_string(errno).toLocal8Bit());
    }
    handed.push_back(dupAbove(fileFd));
    handed.push_back(dupAbove(pipeFds[1]));
    for (const int fd : fonts)
        handed.push_back(dupAbove(fd));
    closeAll(fonts);
    close(pipeFds[1]);
    stream = pipeFds[0];
    return handed;
}

// The decoder's command line: the program, the file's kind, the output's rate and the names
// of the sound fonts it is handed.
std::vector<QByteArray> decoderArguments(const QByteArray &program, const QByteArray &kind, int rate,
                                         const QStringList &fontNames)
{
    std::vector<QByteArray> args{program, kind, QByteArray::number(rate)};
    for (const QString &name : fontNames)
        args.push_back(name.toUtf8());
    return args;
}

// Starts the decoder with the handed descriptors at 0, 1, 3, 4, ...; posix_spawn's result.
int spawnDecoder(pid_t &pid, const QByteArray &program, std::vector<QByteArray> &args,
                 const std::vector<int> &handed)
{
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
                      ? posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, running.constData(), &actions, nullptr, argv.data(), environ);
    if (running.isEmpty() && (spawned == EACCES || spawned == EPERM)) {
        // A disc mounted without execute permission, or burned without the decoder's mode: as
        // the player itself, it is started through the dynamic loader it names.
        QByteArray loader = elfInterpreter(program);
        if (!loader.isEmpty()) {
            argv.insert(argv.begin(), loader.data());
            spawned = posix_spawn(&pid, loader.constData(), &actions, nullptr, argv.data(), environ);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

} // namespace

TDecoderStart StartDecoder(const TTrackFile &file, int rate)
{
    QStringList fontNames;
    std::vector<int> fonts;
    if (file.Kind() == DecodedStream::kMidi)
        fonts = openFonts(fontNames);
    // Every start reads the file from its beginning; no decoder of it runs any more.
    lseek(file.Fd(), 0, SEEK_SET);

    TDecoderStart started;
    const std::vector<int> handed = handedDescriptors(file.Fd(), fonts, started.stream);
    const QByteArray program = QFile::encodeName(DecoderProgram());
    std::vector<QByteArray> args = decoderArguments(program, file.Kind(), rate, fontNames);
    const int spawned = spawnDecoder(started.pid, program, args, handed);
    closeAll(handed);
    if (spawned != 0) {
        close(started.stream);
        throw EMCIDeviceError(QByteArray(), QStringLiteral("Cannot start the music decoder %1: %2")
                                                .arg(QFile::decodeName(program), qt_error_string(spawned)));
    }
    fcntl(started.stream, F_SETFL, O_NONBLOCK);
    return started;
}
