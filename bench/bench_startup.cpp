// Start-up of the player on the sample disc, from process start to the first painted frame,
// when its music is first heard (the first block of the track taken by the sound output; the
// track is decoded by a decoder process begun once the window is shown), and the peak memory
// of the player and its decoder then, against the minimal Qt program (bench/minimal_window,
// an executable of its own that links Qt Widgets only) showing the same background in a
// frameless window. Each run is a fresh process (this program in the player's role, or the
// minimal window); the medians of several runs are compared. The player runs twice per
// round: once on a copy of the disc whose only music is an OGG file, once on one whose only
// music is MIDI, so that the first track is of a known kind. Then the menu reader's growth
// from 10,000 to 100,000 items.
//
//   bench_startup [disc folder]     (default: the build's disc/ beside bench/)
//
// Runs on the X display in DISPLAY, else on an Xvfb of its own. The MIDI run needs a General
// MIDI sound font (Debian: timgm6mb-soundfont).

#include "app/BackgroundMusic.h"
#include "app/Unit1.h"
#include "audio/MediaPlayer.h"
#include "content/MenuFile.h"
#include "forms/U_Info.h"
#include "forms/Unit2.h"
#include "desktop/Application.h"
#include "core/Paths.h"

#include "ChildRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

constexpr int kRuns = 7;

// Reports the moment the watched window has painted for the first time, then calls `then`
// (by default, ends the process: what comes after the first frame is not start-up).
class FirstPaint final : public QObject
{
public:
    std::function<void()> then = [] { std::_Exit(0); };

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool painted = event->type() == QEvent::Paint;
        const bool result = QObject::eventFilter(watched, event);
        if (painted && !m_seen) {
            m_seen = true;
            // Let this paint reach the screen before the clock stops.
            QMetaObject::invokeMethod(this, [this] {
                std::printf("painted %lld %ld\n", MonotonicNs(), PeakKiB());
                std::fflush(stdout);
                then();
            }, Qt::QueuedConnection);
        }
        return result;
    }

private:
    bool m_seen = false;
};

int runPlayer(int argc, char **argv, const QString &disc)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Vornelle 3"));
    // A box on the way is a failed run.
    struct TNoBoxes final : TServices
    {
        int MessageBox(const QString &text, const QString &, unsigned) override
        {
            std::fprintf(stderr, "message box: %s\n", qPrintable(text));
            std::_Exit(2);
        }
    } noBoxes;
    TServicesScope services(noBoxes);
    // As the program's entry: the main window, then the screenshot and about windows.
    auto form1 = std::make_unique<TForm1>(disc);
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    auto info = std::make_unique<TF_Info>();
    F_Info = info.get();
    FirstPaint watch;
    // Then waits for the music to be heard: its position moves once the output has taken the
    // track's first block (-1 when that takes more than 10 s).
    QTimer poll;
    QElapsedTimer waited;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool heard = form1->Music().MP().IsOpen() && form1->Music().MP().Position() > 0;
        if (!heard && waited.elapsed() < 10000)
            return;
        std::printf("heard %lld %ld\n", heard ? MonotonicNs() : -1LL, PeakKiBWithChildren());
        std::fflush(stdout);
        std::_Exit(0);
    });
    watch.then = [&] {
        waited.start();
        poll.start(1);
    };
    form1->installEventFilter(&watch);
    form1->show();
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long kib = 0;
    double heardMs = -1; // after the first frame; the player's runs only
    long heardKib = -1;  // the player's and its decoder's peaks, added, once heard
};

// A copy of the disc whose menu lists only the music files whose names end in suffix: the
// data folder's other files are copied, the disc's other folders linked.
bool discWithMusic(const QString &disc, const QString &copy, const QByteArray &suffix)
{
    QDir source(disc);
    QDir target(copy);
    for (const QString &name : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name == QStringLiteral("Dane"))
            continue;
        if (!QFile::link(source.filePath(name), target.filePath(name)))
            return false;
    }
    if (!target.mkpath(QStringLiteral("Dane")))
        return false;
    const QDir data(source.filePath(QStringLiteral("Dane")));
    for (const QString &name : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name != QStringLiteral("Menu.vnlm")
            && !QFile::link(data.filePath(name), target.filePath(QStringLiteral("Dane/") + name)))
            return false;
    }
    QFile in(data.filePath(QStringLiteral("Menu.vnlm")));
    QFile out(target.filePath(QStringLiteral("Dane/Menu.vnlm")));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // Music lines begin with the byte 06 and end with CR LF.
    int kept = 0;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith('\x06')) {
            if (!line.trimmed().toLower().endsWith(suffix))
                continue;
            ++kept;
        }
        out.write(line + '\n');
    }
    return kept > 0;
}

// Starts a program (this one in a role, or the minimal window) and waits for its first frame.
bool sample(const std::vector<std::string> &args, Sample &out)
{
    std::string output;
    int status = 0;
    const long long started = MonotonicNs();
    if (!RunChild(args[0].c_str(), args, output, status))
        return false;
    long long painted = 0;
    long kib = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(output.c_str(), "painted %lld %ld", &painted, &kib) != 2)
        return false;
    out.ms = double(painted - started) / 1e6;
    out.kib = kib;
    long long heard = 0;
    long heardKib = -1;
    const size_t at = output.find("heard ");
    const bool found = at != std::string::npos
                       && std::sscanf(output.c_str() + at, "heard %lld %ld", &heard, &heardKib) == 2;
    out.heardMs = found && heard > 0 ? double(heard - painted) / 1e6 : -1;
    out.heardKib = found ? std::max(heardKib, kib) : -1;
    return true;
}

// An X server of its own (Xvfb) when none is given: the first frame is measured where users
// see it, through a real X connection. Its display number goes to DISPLAY.
pid_t startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string display;
    char c = 0;
    while (rc == 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    if (rc != 0 || display.empty()) {
        if (rc == 0)
            kill(pid, SIGTERM);
        return -1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return pid;
}

template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A well-formed menu of n items: top-level groups of a child and two grandchildren.
QByteArray menuOf(int n)
{
    QByteArray menu = "3.0\r\n1\r\n\x01" "Bench\r\n";
    const char *levels[] = {"0", "1", "2", "2"};
    for (int i = 0; i < n; ++i) {
        menu += "\x02";
        menu += levels[i % 4];
        menu += "\x04Item " + QByteArray::number(i) + "\x04Programy\\a.exe\x04Zrzuty\\a.jpg\x04"
                "First line of the description.\x05Second line.\x05\x04\r\n";
    }
    return menu + "\x03\r\n";
}

double readMenuMs(const QString &path, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        TMenuContent content;
        if (ReadMenuFile(path, content) != TLoadResult::Loaded || content.MenuRecs.empty())
            std::abort();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--player") == 0)
        return runPlayer(argc, argv, QString::fromLocal8Bit(argv[2]));

    std::string self(4096, '\0');
    const ssize_t len = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (len <= 0)
        return 1;
    self.resize(size_t(len));
    std::string disc = argc >= 2 ? argv[1] : self.substr(0, self.rfind('/')) + "/../disc";
    disc = QDir(QString::fromStdString(disc)).absolutePath().toStdString() + "/";
    if (!QFile::exists(QString::fromStdString(disc) + QStringLiteral("Dane/Menu.vnlm"))) {
        std::fprintf(stderr, "no disc at %s (build the demo_disc target, or pass a folder)\n", disc.c_str());
        return 1;
    }
    const std::string minimal = self.substr(0, self.rfind('/')) + "/minimal_window";
    if (access(minimal.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "%s is not built (ninja minimal_window)\n", minimal.c_str());
        return 1;
    }
    pid_t xvfb = -1;
    if (!std::getenv("DISPLAY") && (xvfb = startXvfb()) < 0) {
        std::fprintf(stderr, "no DISPLAY, and Xvfb did not start (Debian package xvfb)\n");
        return 1;
    }
    const auto stopXvfb = qScopeGuard([xvfb] {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    });
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The build's decoder and metafile module, beside the build's player.
    const std::string decoder = self.substr(0, self.rfind('/')) + "/../disc/vornelle-decode";
    setenv("VORNELLE_DECODER", decoder.c_str(), 0);
    const std::string metafile = self.substr(0, self.rfind('/')) + "/../disc/vornelle-metafile.so";
    setenv("VORNELLE_METAFILE", metafile.c_str(), 0);

    QTemporaryDir discs;
    const QString oggDisc = discs.filePath(QStringLiteral("ogg")) + QLatin1Char('/');
    const QString midiDisc = discs.filePath(QStringLiteral("midi")) + QLatin1Char('/');
    if (!discs.isValid() || !QDir().mkpath(oggDisc) || !QDir().mkpath(midiDisc)
        || !discWithMusic(QString::fromStdString(disc), oggDisc, ".ogg")
        || !discWithMusic(QString::fromStdString(disc), midiDisc, ".mid")) {
        std::fprintf(stderr, "cannot make the copies of the disc with one kind of music\n");
        return 1;
    }
    struct Kind
    {
        const char *name;
        std::string disc;
        std::vector<double> ms;
        std::vector<long> kib;
        std::vector<double> heardMs;
        std::vector<long> heardKib;
    };
    Kind kinds[] = {{"player, OGG first", oggDisc.toStdString(), {}, {}, {}, {}},
                    {"player, MIDI first", midiDisc.toStdString(), {}, {}, {}, {}}};
    std::vector<double> minimalMs;
    std::vector<long> minimalKib;
    Sample s;
    // Warm-up of every role (file cache, font cache, sound font), then alternating runs.
    for (const Kind &kind : kinds) {
        if (!sample({self, "--player", kind.disc}, s)) {
            std::fprintf(stderr, "%s did not reach its first frame (the MIDI run needs a sound font: "
                                 "timgm6mb-soundfont)\n", kind.name);
            return 1;
        }
    }
    if (!sample({minimal, disc, "--first-frame"}, s)) {
        std::fprintf(stderr, "the minimal window did not reach its first frame\n");
        return 1;
    }
    for (int i = 0; i < kRuns; ++i) {
        for (Kind &kind : kinds) {
            if (!sample({self, "--player", kind.disc}, s))
                return 1;
            kind.ms.push_back(s.ms);
            kind.kib.push_back(s.kib);
            kind.heardMs.push_back(s.heardMs);
            kind.heardKib.push_back(s.heardKib);
        }
        if (!sample({minimal, disc, "--first-frame"}, s))
            return 1;
        minimalMs.push_back(s.ms);
        minimalKib.push_back(s.kib);
    }
    const double mMs = median(minimalMs);
    const long mKib = median(minimalKib);
    std::printf("start-up to first frame (median of %d, X display %s); peak memory of the player with its decoder\n"
                "once the music is heard, of the minimal window at its first frame:\n",
                kRuns, std::getenv("DISPLAY"));
    std::printf("  minimal Qt window   %8.1f ms   peak %7.1f MiB   (its own executable, Qt Widgets only)\n", mMs,
                mKib / 1024.0);
    for (const Kind &kind : kinds) {
        const double pMs = median(kind.ms);
        const long pKib = median(kind.heardKib);
        std::printf("  %-19s %8.1f ms   peak %7.1f MiB   ratio time %.2f, memory %.2f (aims <= 1.5)\n", kind.name, pMs,
                    pKib / 1024.0, pMs / mMs, double(pKib) / double(mKib));
    }
    std::printf("music heard after the first frame (median of %d; -1: not within 10 s):\n", kRuns);
    for (const Kind &kind : kinds)
        std::printf("  %-19s %8.1f ms   (aim <= 200)\n", kind.name, median(kind.heardMs));
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.vnlm"));
    const QString large = dir.filePath(QStringLiteral("large.vnlm"));
    for (const auto &[path, n] : {std::pair{small, 10000}, std::pair{large, 100000}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(menuOf(n)) < 0)
            return 1;
    }
    readMenuMs(small, 1);
    const double smallMs = readMenuMs(small, 9);
    const double largeMs = readMenuMs(large, 5);
    std::printf("menu reading: 10,000 items %.1f ms, 100,000 items %.1f ms, ratio %.1f (aim <= 12)\n",
                smallMs, largeMs, largeMs / smallMs);
    return 0;
}
