/*
 * Tests the track decoder in two ways. In the first, a forked child calls Confine and then tries
 * one operation, and its ending (an exit code or a signal) shows what the confinement allowed. In
 * the second, DecodeTrack runs in this process, and its output is fed through TStreamReader and
 * tallied as message kinds, the head, PCM bytes and any failure reason. One case execs the
 * separate decoder program and inspects its /proc status and maps while it blocks on a full pipe.
 * Children return 7 for the expected outcome and 1 otherwise.
 */
#include "LowerTestMain.h"

#include "decoder/Confine.h"
#include "decoder/Decode.h"
#include "stream/DecodedStream.h"

#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True under the address sanitizer; the cases that set an address-space limit skip when it is set.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Builds a path under the music folder of the build's VORNELLE_FIXTURES directory.
QString fixture(const char *name)
{
    return QStringLiteral(VORNELLE_FIXTURES "/music/") + QLatin1String(name);
}

// How a child that confined itself and then tried something ended.
struct TEnding
{
    // Filled from waitpid's status: after an exit, signal stays 0; after a signal, code stays -1.
    bool exited = false;
    int code = -1;   // when it exited
    int signal = 0;  // when a signal ended it
};

// Runs `attempt` in a child after Confine (and `before` before it); the child exits with what
// it returns.
TEnding confinedChild(const TConfinement &limits, const std::function<int()> &attempt,
                      const std::function<void()> &before = {})
{
    // Each case confines a freshly forked child, so the test process itself never loses any of its
    // freedoms.
    const pid_t pid = fork();
    if (pid == 0) {
        // Runs ahead of Confine, so whatever it sets (such as a lower rlimit) is already in place
        // when Confine applies its limits.
        if (before)
            before();
        // The test runner's crash handler (which starts a debugger) is not the decoder's.
        signal(SIGABRT, SIG_DFL);
        signal(SIGSEGV, SIG_DFL);
        // Exit code 99 is kept for a failed Confine, so it cannot be confused with an attempt's
        // own results of 7 or 1.
        std::string error;
        if (!Confine(limits, error))
            _exit(99);
        // _exit, so the forked copy of the test runner runs no atexit handlers or static
        // destructors.
        _exit(attempt());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TEnding ending;
    ending.exited = WIFEXITED(status);
    // WEXITSTATUS is meaningful only for a child that exited, so any other ending records -1.
    ending.code = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

// sinkAccepted holds DecodeTrack's result; kinds lists every message in the order the reader
// yielded it.
struct TDecoded
{
    bool sinkAccepted = true;
    std::vector<TStreamReader::TKind> kinds;
    TStreamReader::TMessage head;
    size_t pcmBytes = 0;
    std::string reason;
};

// Decodes a file in this process and reads the stream it writes back.
TDecoded decodeFile(const QString &path, TDecodeKind kind, const std::vector<int> &fonts = {})
{
    // A file that cannot be opened yields an empty TDecoded: no kinds, and sinkAccepted still
    // true.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    TDecoded decoded;
    if (fd < 0)
        return decoded;
    TDecodeRequest request;
    request.Kind = kind;
    request.TrackFd = fd;
    request.FontFds = fonts;
    // Each font is labelled "font N" by its index; a refusal's reason is expected to carry this
    // label.
    for (size_t i = 0; i < fonts.size(); ++i)
        request.FontNames.push_back("font " + std::to_string(i));
    TStreamReader reader;
    // Each slice of bytes the decoder hands over is fed to the reader, and every message Next can
    // then return is drained at once.
    decoded.sinkAccepted = DecodeTrack(request, [&](std::string_view bytes) {
        reader.Feed(bytes.data(), bytes.size());
        TStreamReader::TMessage m;
        while (reader.Next(m)) {
            decoded.kinds.push_back(m.Kind);
            if (m.Kind == TStreamReader::TKind::Head)
                decoded.head = m;
            if (m.Kind == TStreamReader::TKind::Pcm)
                decoded.pcmBytes += m.Data.size();
            // Fail and Broken carry their reason in Data; if several arrive, the last one is kept.
            if (m.Kind == TStreamReader::TKind::Fail || m.Kind == TStreamReader::TKind::Broken)
                decoded.reason.assign(m.Data);
        }
        // Always keeps the decoder going; stopsWhenNobodyReads covers a sink that refuses.
        return true;
    });
    // Only the track descriptor is closed here; font descriptors stay with the caller.
    close(fd);
    return decoded;
}

} // namespace

// Lets TDecodeKind serve as a QTest data column.
Q_DECLARE_METATYPE(TDecodeKind)

// The decoder process's parts: what its confinement leaves it, and the stream it makes of each
// kind of file.
class TestDecoder final : public QObject
{
    Q_OBJECT

private slots:
    // What a decoder may still do after confining itself, and what ends it or fails.
    void confinement_data()
    {
        QTest::addColumn<std::function<int()>>("attempt");
        QTest::addColumn<int>("exitCode"); // -1: a signal ends it
        QTest::addColumn<int>("signal");
        // A zero-length write to the already held stderr returns 0 only if the call is allowed.
        QTest::newRow("write to a held descriptor") << std::function<int()>([] {
            return write(STDERR_FILENO, "", 0) == 0 ? 7 : 1;
        }) << 7 << 0;
        QTest::newRow("open a file by name: refused") << std::function<int()>([] {
            // The refusal must be EPERM: the call fails with an error instead of ending the
            // process.
            const int fd = open("/etc/hostname", O_RDONLY);
            return fd < 0 && errno == EPERM ? 7 : 1;
        }) << 7 << 0;
        QTest::newRow("create a file: refused") << std::function<int()>([] {
            // Any failure counts here, whatever errno is.
            const int fd = open("/tmp/vornelle-confined", O_WRONLY | O_CREAT, 0600);
            return fd < 0 ? 7 : 1;
        }) << 7 << 0;
        // In the SIGSYS rows the call itself must end the child; had it been allowed, the child
        // would exit (with 1, or with /bin/true's 0), and its signal would compare as 0.
        QTest::newRow("start a program: ended") << std::function<int()>([] {
            char *argv[] = {const_cast<char *>("/bin/true"), nullptr};
            execv("/bin/true", argv);
            return 1;
        }) << -1 << SIGSYS;
        QTest::newRow("socket: ended") << std::function<int()>([] {
            socket(AF_UNIX, SOCK_STREAM, 0);
            return 1;
        }) << -1 << SIGSYS;
        QTest::newRow("fork: ended") << std::function<int()>([] {
            fork();
            return 1;
        }) << -1 << SIGSYS;
        QTest::newRow("signal another process: ended") << std::function<int()>([] {
            // Signal 0 only checks that the target exists, yet the call is still expected to end
            // the child.
            kill(getppid(), 0);
            return 1;
        }) << -1 << SIGSYS;
        // Abort must still end as SIGABRT, with its default action restored in confinedChild, so
        // that a crash is reported as a crash.
        QTest::newRow("abort still ends it as a crash") << std::function<int()>([] {
            std::abort();
            return 1;
        }) << -1 << SIGABRT;
    }
    void confinement()
    {
        QFETCH(std::function<int()>, attempt);
        QFETCH(int, exitCode);
        QFETCH(int, signal);
        const TEnding ending = confinedChild(TConfinement{}, attempt);
        QVERIFY2(ending.code != 99, "Confine failed");
        // For rows with an exit code of -1, only the ending signal is compared.
        if (exitCode >= 0) {
            QVERIFY(ending.exited);
            QCOMPARE(ending.code, exitCode);
        } else {
            QCOMPARE(ending.signal, signal);
        }
    }

    // A request for more memory than the limit fails as an allocation, and CPU time is bounded.
    void limits()
    {
        if (kSanitized)
            QSKIP("the address sanitizer's reserved address space rules out an address-space limit");
        TConfinement limits;
        // With a 128 MiB address-space limit, the 512 MiB allocation below cannot fit, so malloc
        // returns null and the child exits with 7.
        limits.MemoryBytes = std::uint64_t(128) << 20;
        TEnding ending = confinedChild(limits, [] {
            void *p = std::malloc(std::size_t(512) << 20);
            return p == nullptr ? 7 : 1;
        });
        QCOMPARE(ending.code, 7);
        // The memory limit stays set. The loop runs until the CPU limit ends it, by SIGXCPU at the
        // soft limit or SIGKILL at the hard one, and volatile keeps the loop from being optimized
        // away.
        limits.CpuSeconds = 1;
        ending = confinedChild(limits, [] {
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
            return 1;
        });
        QVERIFY(ending.signal == SIGXCPU || ending.signal == SIGKILL);
    }

    void decodesEachKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TDecodeKind>("kind");
        // The expected length is Frames * 1000 / Rate, rounded; for example, 13230 frames at 44100
        // Hz give 300.
        QTest::addColumn<qint64>("ms"); // the length the head tells; 0: not checked
        QTest::newRow("wav") << fixture("tone.wav") << TDecodeKind::Sampled << qint64(300);
        QTest::newRow("flac") << fixture("tone.flac") << TDecodeKind::Sampled << qint64(250);
        QTest::newRow("ogg") << fixture("tone.ogg") << TDecodeKind::Sampled << qint64(0);
        QTest::newRow("mp3") << fixture("tone.mp3") << TDecodeKind::Sampled << qint64(0);
        QTest::newRow("module") << fixture("tune.mod") << TDecodeKind::Module << qint64(1000);
    }
    void decodesEachKind()
    {
        QFETCH(QString, file);
        QFETCH(TDecodeKind, kind);
        QFETCH(qint64, ms);
        const TDecoded d = decodeFile(file, kind);
        QVERIFY(d.sinkAccepted);
        QVERIFY2(d.reason.empty(), d.reason.c_str());
        // At least a Head, one Pcm and an End.
        QVERIFY(d.kinds.size() >= 3);
        QCOMPARE(d.kinds.front(), TStreamReader::TKind::Head);
        QCOMPARE(d.kinds.back(), TStreamReader::TKind::End);
        QVERIFY(d.pcmBytes > 0);
        if (ms > 0) {
            QCOMPARE(qRound64(d.head.Frames * 1000.0 / d.head.Rate), ms);
            // Every frame the head promised; a sampled file no more than that. (A module's
            // length leaves out the last notes' fading, which is played after it.)
            const qint64 sent = qint64(d.pcmBytes / (2 * d.head.Channels));
            QVERIFY2(sent >= d.head.Frames, qPrintable(QString::number(sent)));
            if (kind == TDecodeKind::Sampled)
                QCOMPARE(sent, d.head.Frames);
        }
    }

    // A session's own limit below the decoder's stays, and the decoder confines itself still.
    void lowerLimitsOfTheSessionStay()
    {
        if (kSanitized)
            QSKIP("the address sanitizer's reserved address space rules out an address-space limit");
        // before lowers the hard RLIMIT_AS to 512 MiB. After Confine, the child reads the limit
        // back and exits with 7 only if the hard maximum is still exactly that value.
        const TEnding ending = confinedChild(TConfinement{}, [] {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            return limit.rlim_max == (rlim_t(512) << 20) ? 7 : 1;
        }, [] {
            const rlimit lower{rlim_t(512) << 20, rlim_t(512) << 20};
            setrlimit(RLIMIT_AS, &lower);
        });
        QCOMPARE(ending.code, 7);
    }

    // Garbage after a track's last frame (many files carry some) ends the track where the
    // sound ends; it is no failure.
    void garbageAfterTheLastFrameEndsTheTrack()
    {
        QFile tone(fixture("tone.mp3"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        QTemporaryFile file;
        QVERIFY(file.open());
        // Appends 64 KiB of one repeated byte after the mp3's own data.
        file.write(tone.readAll() + QByteArray(65536, '\x5a'));
        file.close();
        const TDecoded d = decodeFile(file.fileName(), TDecodeKind::Sampled);
        QVERIFY2(d.reason.empty(), d.reason.c_str());
        QCOMPARE(d.kinds.back(), TStreamReader::TKind::End);
        QVERIFY(d.pcmBytes > 0);
    }

    void midiWithTheGivenSoundFont()
    {
        // A system sound font; the test fails if it is absent.
        const char *font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
        const int fd = open(font, O_RDONLY | O_CLOEXEC);
        QVERIFY2(fd >= 0, font);
        const TDecoded d = decodeFile(fixture("tune.mid"), TDecodeKind::Midi, {fd});
        QVERIFY2(d.reason.empty(), d.reason.c_str());
        QCOMPARE(d.kinds.back(), TStreamReader::TKind::End);
        // A MIDI head announces no length: Frames is -1.
        QCOMPARE(d.head.Frames, int64_t(-1));
        // 44100 * 4 / 2 = 88200 bytes: at 44100 frames a second and 4 bytes per 16-bit stereo
        // frame, that is half a second.
        QVERIFY(d.pcmBytes > 44100 * 4 / 2); // half a second of notes at least
        close(fd);

        // No font, or one that is none: refused with a reason, before any sound.
        TDecoded refused = decodeFile(fixture("tune.mid"), TDecodeKind::Midi, {});
        QCOMPARE(refused.kinds, std::vector<TStreamReader::TKind>{TStreamReader::TKind::Fail});
        const int garbage = open(QFile::encodeName(fixture("garbage.bin")).constData(), O_RDONLY | O_CLOEXEC);
        refused = decodeFile(fixture("tune.mid"), TDecodeKind::Midi, {garbage});
        close(garbage);
        QCOMPARE(refused.kinds, std::vector<TStreamReader::TKind>{TStreamReader::TKind::Fail});
        // The reason names the bad font by the label decodeFile gave it.
        QVERIFY2(refused.reason.find("font 0") != std::string::npos, refused.reason.c_str());
    }

    // The decoder program maps the synthesizer and the module library only for their kinds:
    // seen in its maps once it has confined itself, after which it opens no library.
    void opensOnlyTheLibraryOfItsKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("synthesizer");
        QTest::addColumn<bool>("modules");
        QTest::newRow("wav") << fixture("tone.wav") << "sampled" << false << false;
        QTest::newRow("ogg") << fixture("tone.ogg") << "sampled" << false << false;
        QTest::newRow("module") << fixture("tune.mod") << "module" << false << true;
        QTest::newRow("midi") << fixture("tune.mid") << "midi" << true << false;
    }
    void opensOnlyTheLibraryOfItsKind()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(bool, synthesizer);
        QFETCH(bool, modules);
        const QByteArray program = qgetenv("VORNELLE_DECODER");
        QVERIFY2(!program.isEmpty(), "VORNELLE_DECODER names no decoder program");
        const QByteArray track = QFile::encodeName(file);
        const char *font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
        const int trackFd = open(track.constData(), O_RDONLY | O_CLOEXEC);
        const int fontFd = open(font, O_RDONLY | O_CLOEXEC);
        QVERIFY(trackFd >= 0 && fontFd >= 0);
        // A small pipe nobody reads: the decoder waits at its first block, still alive.
        int out[2];
        QVERIFY(pipe2(out, O_CLOEXEC) == 0);
        fcntl(out[1], F_SETPIPE_SZ, 4096);
        const QByteArray kindName = kind.toLatin1();
        // The rate is passed as "44100". For kinds other than midi, the nullptr in the font slot
        // ends argv early, so no font argument is passed.
        const char *argv[] = {program.constData(), kindName.constData(), "44100",
                              kind == QLatin1String("midi") ? font : nullptr, nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            // The track goes on stdin, the stream on stdout and the font on descriptor 3. dup2
            // clears close-on-exec on these copies, so they survive execv while the originals
            // close.
            dup2(trackFd, 0);
            dup2(out[1], 1);
            dup2(fontFd, 3);
            execv(program.constData(), const_cast<char *const *>(argv));
            // Exits with 127 if execv fails.
            _exit(127);
        }
        close(out[1]);
        close(trackFd);
        close(fontFd);
        QVERIFY(pid > 0);
        // Kills and reaps the child and closes the read end whichever way the test leaves,
        // including through a failed check.
        const auto end = qScopeGuard([&] {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(out[0]);
        });
        const QString proc = QStringLiteral("/proc/%1/").arg(pid);
        QByteArray status;
        // Polls the child's status up to 100 times, 50 ms apart (about five seconds), until its
        // Seccomp line reports filter mode, that is, until the decoder has confined itself.
        for (int i = 0; i < 100 && !status.contains("Seccomp:\t2"); ++i) {
            QFile f(proc + QStringLiteral("status"));
            status = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            if (!status.contains("Seccomp:\t2"))
                QThread::msleep(50);
        }
        QVERIFY2(status.contains("Seccomp:\t2"), status.constData());
        QFile mapsFile(proc + QStringLiteral("maps"));
        QVERIFY(mapsFile.open(QIODevice::ReadOnly));
        const QByteArray maps = mapsFile.readAll();
        // libsndfile is expected to be mapped for every kind.
        QVERIFY(maps.contains("libsndfile"));
        QCOMPARE(maps.contains("libfluidsynth"), synthesizer);
        QCOMPARE(maps.contains("libmodplug"), modules);
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TDecodeKind>("kind");
        QTest::newRow("garbage as sound") << fixture("garbage.ogg") << TDecodeKind::Sampled;
        QTest::newRow("garbage as module") << fixture("garbage.bin") << TDecodeKind::Module;
        QTest::newRow("truncated ogg") << fixture("truncated.ogg") << TDecodeKind::Sampled;
    }
    void refusesWhatItCannotRead()
    {
        QFETCH(QString, file);
        QFETCH(TDecodeKind, kind);
        const TDecoded d = decodeFile(file, kind);
        // Every such file must end with Fail and a non-empty reason.
        QCOMPARE(d.kinds.back(), TStreamReader::TKind::Fail);
        QVERIFY(!d.reason.empty());
    }

    // A player that stops reading stops the decoder.
    void stopsWhenNobodyReads()
    {
        const int fd = open(QFile::encodeName(fixture("long.wav")).constData(), O_RDONLY | O_CLOEXEC);
        TDecodeRequest request;
        // Kind is left at its default.
        request.TrackFd = fd;
        int calls = 0;
        // The sink returns false on its second call; DecodeTrack must stop there and report false,
        // with no third call.
        QVERIFY(!DecodeTrack(request, [&](std::string_view) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
        close(fd);
    }
};

QTEST_GUILESS_MAIN(TestDecoder)
#include "test_decoder.moc"
