// What hostile files cost each reader of the player: for every reader, the worst time and
// the worst peak memory over a set of files made here, against the time to decode the
// sample disc's background and the peak memory of that usual work, measured in the same run.
// Each file is read in a fresh process (this program again, in the reader's role) that first
// does the usual work (the background, the disc's first track), so that the memory figure is
// what the file adds to the usual peak.
//
//   bench_hostile [disc folder [reader]]   (default: the build's disc/ beside bench/, every
//                                            reader: jpeg bmp ico wmf emf music)
//
// Aim: no hostile file costs more than 10 x the background's decoding, nor more than 64 MiB
// above the usual peak. Rows marked "accepted" are files at the edge of what a disc may
// legitimately hold; they show what the limits let through.

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"
#include "audio/MediaPlayer.h"
#include "pictures/Picture.h"

#include "ChildRun.h"
#include "JpegBytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>


namespace {

constexpr qint64 kGiB = qint64(1) << 30;

long long cpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

// ---- The reader's side ----------------------------------------------------------------

// Reads one file as the player does; prints "<wall ns> <cpu ns> <usual peak KiB> <peak KiB>
// <outcome>".
int runChild(int argc, char **argv)
{
    const QByteArray reader = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    const QString disc = QString::fromLocal8Bit(argv[4]);
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    // The usual work: the background, and the disc's first track, opened and closed.
    const QString background = disc + QStringLiteral("Dane/Skin/TLO.jpg");
    DecodeJpegFile(background);
    TMediaPlayer usual;
    const QStringList tracks = QDir(disc + QStringLiteral("Muzyka")).entryList(QDir::Files, QDir::Name);
    if (!tracks.isEmpty()) {
        usual.SetFileName(disc + QStringLiteral("Muzyka/") + tracks.first());
        usual.Open();
        usual.Close();
    }

    const long usualPeak = PeakKiB();
    QByteArray outcome = "loaded";
    const long long wall0 = MonotonicNs();
    const long long cpu0 = cpuNs();
    try {
        if (reader == "baseline") {
            DecodeJpegFile(background);
        } else if (reader == "music") {
            usual.SetFileName(path);
            usual.Open();
            usual.Play();
            usual.Close();
        } else {
            const QImage image = LoadPictureFile(path);
            outcome = "loaded " + QByteArray::number(image.width()) + "x"
                      + QByteArray::number(image.height());
        }
    } catch (const Exception &e) {
        outcome = "refused: " + e.Message().left(70);
    }
    const long long wall = MonotonicNs() - wall0;
    const long long cpu = cpuNs() - cpu0;
    std::printf("%lld %lld %ld %ld %s\n", wall, cpu, usualPeak, PeakKiB(), outcome.constData());
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- The files ------------------------------------------------------------------------

void writeFile(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The rest, if any, is a hole: it costs nothing on the disc and reads as zeros.
    if (size > bytes.size() && !file.resize(size))
        qFatal("cannot extend %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// A progressive JPEG of a smooth picture with the encoder's standard scan script.
QByteArray progressiveJpeg(int width, int height, int components, bool fullChroma)
{
    JpegEncoding e;
    e.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    e.progressive = true;
    e.quality = 85;
    e.fullChroma = fullChroma;
    return EncodeJpeg(width, height, e, [components](int x, int y, JSAMPLE *p) {
        for (int c = 0; c < components; ++c)
            p[c] = JSAMPLE((x / 32 + y / 32 + c * 40) & 0xFF);
    });
}

QByteArray bmpHeader(int width, int height, int bits, quint32 fileSize)
{
    QByteArray h(54, '\0');
    char *p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(fileSize, p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(quint16(bits), p + 28);
    return h;
}

// An icon whose directory says 16 x 16 and whose bitmap says otherwise.
QByteArray icoClaiming(int width, int height)
{
    QByteArray ico(6 + 16, '\0');
    char *p = ico.data();
    qToLittleEndian<quint16>(1, p + 2);
    qToLittleEndian<quint16>(1, p + 4);
    p[6] = 16;
    p[7] = 16;
    qToLittleEndian<quint16>(1, p + 10);
    qToLittleEndian<quint16>(32, p + 12);
    QByteArray dib = bmpHeader(width, height * 2, 32, 0).mid(14);
    qToLittleEndian<quint32>(quint32(dib.size() + 16 * 16 * 4), p + 14);
    qToLittleEndian<quint32>(quint32(ico.size()), p + 18);
    return ico + dib + QByteArray(16 * 16 * 4 + 64, '\x40');
}

// A placeable metafile whose frame is the given size in units of 1/inch, and nothing else.
QByteArray wmfFrame(int width, int height, int inch)
{
    QByteArray w(22 + 18 + 6, '\0');
    char *p = w.data();
    qToLittleEndian<quint32>(0x9AC6CDD7, p);
    qToLittleEndian<qint16>(qint16(width), p + 10);
    qToLittleEndian<qint16>(qint16(height), p + 12);
    qToLittleEndian<quint16>(quint16(inch), p + 14);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(p + 2 * i);
    qToLittleEndian<quint16>(sum, p + 20);
    char *h = p + 22;
    qToLittleEndian<quint16>(1, h);
    qToLittleEndian<quint16>(9, h + 2);
    qToLittleEndian<quint16>(0x300, h + 4);
    qToLittleEndian<quint32>(quint32((18 + 6) / 2), h + 6);
    qToLittleEndian<quint32>(3, h + 12);
    qToLittleEndian<quint32>(3, h + 18); // end of file record: 3 words, function 0
    return w;
}

// An enhanced metafile whose frame is the given size in hundredths of a millimetre.
QByteArray emfFrame(qint32 width, qint32 height)
{
    QByteArray e(88 + 20, '\0');
    char *p = e.data();
    qToLittleEndian<quint32>(1, p);
    qToLittleEndian<quint32>(88, p + 4);
    qToLittleEndian<qint32>(width / 26, p + 16);
    qToLittleEndian<qint32>(height / 26, p + 20);
    qToLittleEndian<qint32>(width, p + 32);
    qToLittleEndian<qint32>(height, p + 36);
    qToLittleEndian<quint32>(0x464D4520, p + 40);
    qToLittleEndian<quint32>(0x10000, p + 44);
    qToLittleEndian<quint32>(quint32(e.size()), p + 48);
    qToLittleEndian<quint32>(2, p + 52);
    qToLittleEndian<quint16>(1, p + 56);
    qToLittleEndian<qint32>(1920, p + 72);
    qToLittleEndian<qint32>(1080, p + 76);
    qToLittleEndian<qint32>(508, p + 80);
    qToLittleEndian<qint32>(286, p + 84);
    qToLittleEndian<quint32>(14, p + 88);
    qToLittleEndian<quint32>(20, p + 92);
    qToLittleEndian<quint32>(20, p + 104);
    return e;
}

QByteArray wavHeader(quint16 encoding, quint16 channels, quint32 rate, quint16 bits, quint32 dataBytes)
{
    QByteArray w(44, '\0');
    char *p = w.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(encoding, p + 20);
    qToLittleEndian<quint16>(channels, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * channels * (bits / 8), p + 28);
    qToLittleEndian<quint16>(quint16(channels * (bits / 8)), p + 32);
    qToLittleEndian<quint16>(bits, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return w;
}

// A MIDI file of one short track; the caller may leave zeros after it.
QByteArray shortMidi()
{
    const QByteArray track("\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    QByteArray m("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk", 18);
    char length[4];
    qToBigEndian<quint32>(quint32(track.size()), length);
    return m + QByteArray(length, 4) + track;
}

struct Hostile
{
    const char *reader;  // picture reader shown in the table, or "music"
    QString name;
    bool accepted;       // a file at the edge of what a disc may hold, not an attack
};

struct Result
{
    double ms = 0;
    double cpuMs = 0;
    long usualKiB = 0;
    long peakKiB = 0;
    std::string outcome;
};

bool measure(const char *self, const char *role, const QString &path, const QString &disc, Result &out)
{
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string folder = QFile::encodeName(disc).toStdString();
    std::string output;
    int status = 0;
    if (!RunChild(self, {self, "--child", role, file, folder}, output, status))
        return false;
    long long wall = 0, cpu = 0;
    int consumed = 0;
    if (!WIFEXITED(status)
        || std::sscanf(output.c_str(), "%lld %lld %ld %ld %n", &wall, &cpu, &out.usualKiB,
                       &out.peakKiB, &consumed) != 4) {
        out.outcome = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                          : "no answer";
        return false;
    }
    out.ms = double(wall) / 1e6;
    out.cpuMs = double(cpu) / 1e6;
    out.outcome = output.substr(size_t(consumed));
    while (!out.outcome.empty() && out.outcome.back() == '\n')
        out.outcome.pop_back();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    const char *self = "/proc/self/exe";
    QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1])
                            : QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/../disc");
    disc = QDir(disc).absolutePath() + QLatin1Char('/');
    if (!QFileInfo::exists(disc + QStringLiteral("Dane/Skin/TLO.jpg"))) {
        std::fprintf(stderr, "no sample disc at %s\n", qPrintable(disc));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    auto at = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
    std::vector<Hostile> files;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    auto want = [&only](const char *reader) { return only.isEmpty() || only == reader; };
    auto add = [&](const char *reader, const char *name, const QByteArray &bytes, qint64 size = -1,
                   bool accepted = false) {
        if (!want(reader))
            return;
        writeFile(at(name), bytes, size);
        files.push_back({reader, QLatin1String(name), accepted});
    };

    std::printf("making the files...\n");
    std::fflush(stdout);
    // JPEG: the picture limit's largest size, with the scans a disc might hold.
    const QByteArray gray = want("jpeg") ? progressiveJpeg(8192, 8192, 1, false) : QByteArray();
    add("jpeg", "scans490.jpg", JpegWithScans(gray, 490));
    add("jpeg", "scans5000.jpg", JpegWithScans(gray, 5000));
    add("jpeg", "scans40.jpg", JpegWithScans(gray, 40));
    add("jpeg", "claims60000.jpg", JpegClaiming(progressiveJpeg(64, 64, 3, false), 60000, 60000));
    add("jpeg", "scans32.jpg", JpegWithScans(gray, 32), -1, true);
    add("jpeg", "photo8192.jpg", want("jpeg") ? progressiveJpeg(8192, 8192, 3, true) : QByteArray(), -1, true);
    // BMP and ICO.
    add("bmp", "claims8193.bmp", bmpHeader(8192, 8193, 32, 0) + QByteArray(4096, '\0'));
    add("bmp", "claims-neg.bmp", bmpHeader(8192, -8193, 24, 0) + QByteArray(4096, '\0'));
    add("bmp", "short8192.bmp", bmpHeader(8192, 8192, 24, 0) + QByteArray(4096, '\0'));
    add("bmp", "full8192.bmp", bmpHeader(8192, 8192, 24, 0), 54 + qint64(8192) * 8192 * 3, true);
    add("ico", "claims30000.ico", icoClaiming(30000, 30000));
    add("ico", "claims8192.ico", icoClaiming(8192, 8192));
    // Metafiles.
    add("wmf", "frame32767.wmf", wmfFrame(32767, 32767, 1));
    add("wmf", "frame8192.wmf", wmfFrame(8192, 8192, 96), -1, true);
    add("emf", "frame100m.emf", emfFrame(10000000, 10000000));
    add("emf", "frame2m.emf", emfFrame(216000, 216000), -1, true);
    // Music: files of 1 GiB with a valid start, as holes after it.
    add("music", "sparse.mid", shortMidi(), kGiB);
    add("music", "sparse.kar", shortMidi(), 64 * 1024 * 1024);
    add("music", "sparse.wav", wavHeader(1, 2, 44100, 16, quint32(kGiB)), kGiB + 44);
    add("music", "channels0.wav", wavHeader(1, 0, 44100, 16, 4096) + QByteArray(4096, '\0'));
    add("music", "list1g.wav", [] {
        QByteArray w = wavHeader(1, 2, 44100, 16, 4).left(36) + "LIST";
        char length[4];
        qToLittleEndian<quint32>(quint32(kGiB - 8), length);
        return w + QByteArray(length, 4) + "INFO";
    }(), kGiB);
    const QString fixtures = QStringLiteral(VORNELLE_FIXTURES "/music/");
    add("music", "sparse.mp3", readFile(fixtures + QStringLiteral("tone.mp3")), kGiB);
    add("music", "id3tag256m.mp3", QByteArray("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10), 300 * 1024 * 1024);
    add("music", "sparse.ogg", readFile(fixtures + QStringLiteral("tone.ogg")), kGiB);
    add("music", "sparse.flac", readFile(fixtures + QStringLiteral("tone.flac")), kGiB);
    {
        // Pages at both ends, a hole between them.
        const QByteArray ogg = readFile(fixtures + QStringLiteral("tone.ogg"));
        add("music", "middle.ogg", ogg, kGiB);
        QFile file(at("middle.ogg"));
        if (want("music") && (!file.open(QIODevice::ReadWrite) || !file.seek(kGiB - ogg.size())
                              || file.write(ogg) != ogg.size()))
            qFatal("cannot write middle.ogg");
    }
    add("music", "zeros.ogg", QByteArray(), kGiB);
    add("music", "zeros.flac", QByteArray(), kGiB);
    add("music", "zeros.mp3", QByteArray(), kGiB);
    add("music", "zeros.mod", QByteArray(), kGiB);
    add("music", "zeros.xyz", QByteArray(), kGiB);

    Result base;
    std::vector<double> baseMs;
    long usualPeak = 0;
    for (int i = 0; i < 5; ++i) {
        if (!measure(self, "baseline", QString(), disc, base)) {
            std::fprintf(stderr, "the baseline failed: %s\n", base.outcome.c_str());
            return 1;
        }
        baseMs.push_back(base.ms);
        usualPeak = std::max(usualPeak, base.peakKiB);
    }
    std::sort(baseMs.begin(), baseMs.end());
    const double baselineMs = baseMs[baseMs.size() / 2];
    std::printf("baseline: the sample disc's background decoded in %.2f ms; usual peak %.1f MiB\n\n",
                baselineMs, usualPeak / 1024.0);

    std::printf("%-6s %-18s %10s %9s %8s %11s  %s\n", "reader", "file", "wall ms", "x base",
                "cpu ms", "+MiB peak", "outcome");
    struct Worst
    {
        double ms = 0;
        double mib = 0;
        std::string msFile, mibFile;
    };
    std::map<std::string, Worst> worst;
    std::vector<std::string> order;
    bool allWithin = true;
    for (const Hostile &h : files) {
        Result r;
        const char *role = std::strcmp(h.reader, "music") == 0 ? "music" : "picture";
        const bool answered = measure(self, role, at(h.name.toLatin1().constData()), disc, r);
        const double addedMiB = answered ? (r.peakKiB - r.usualKiB) / 1024.0 : 0;
        std::printf("%-6s %-18s %10.1f %9.1f %8.1f %11.1f  %s%s\n", h.reader, qPrintable(h.name),
                    r.ms, r.ms / baselineMs, r.cpuMs, addedMiB, h.accepted ? "[accepted] " : "",
                    r.outcome.c_str());
        std::fflush(stdout);
        if (h.accepted)
            continue;
        if (!answered || r.ms > 10 * baselineMs || addedMiB > 64)
            allWithin = false;
        if (!worst.count(h.reader))
            order.push_back(h.reader);
        Worst &w = worst[h.reader];
        if (r.ms >= w.ms) {
            w.ms = r.ms;
            w.msFile = qPrintable(h.name);
        }
        if (addedMiB >= w.mib) {
            w.mib = addedMiB;
            w.mibFile = qPrintable(h.name);
        }
    }

    std::printf("\nworst hostile file per reader (aim: at most 10 x %.2f ms and 64 MiB above the usual peak)\n",
                baselineMs);
    std::printf("%-6s %10s %9s %-18s %11s %-18s\n", "reader", "worst ms", "x base", "(file)", "worst +MiB", "(file)");
    for (const std::string &reader : order) {
        const Worst &w = worst[reader];
        std::printf("%-6s %10.1f %9.1f %-18s %11.1f %-18s\n", reader.c_str(), w.ms, w.ms / baselineMs,
                    w.msFile.c_str(), w.mib, w.mibFile.c_str());
    }
    std::printf("\n%s\n", allWithin ? "every hostile file within the aim"
                                    : "some hostile file beyond the aim (see above)");
    return 0;
}
