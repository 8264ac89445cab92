#include "author/PackStartup.h"

#include "author/PackContext.h"
#include "core/SettingNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <algorithm>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The start-up order: what a start of the packed player reads before its first frame, noted by
// starting it once here with nothing of the disc in memory, so that the image holds those files
// first and in one run, and autorun.sh reads them ahead as one stream. A slow drive pays its
// access time for every read that does not continue the one before; a start that reads pages
// of a hundred files here and there pays it hundreds of times.

namespace {

// Parts closer than this are read as one: a compressed file is read in blocks of 32 KiB, so a
// shorter gap would be read anyway. A drive reads through a longer gap on its own, without a
// new access, for as long as that takes less than one; bytes the list leaves out are then
// neither sent nor inflated.
constexpr qint64 kGapReadThrough = 32 * 1024;
// How long the one start may take before it is given up (a box waiting for a click).
constexpr int kStartTimeoutMs = 30000;

struct TRange
{
    qint64 at = 0;
    qint64 bytes = 0;
};

// Drops a file's pages from memory, so that the start reads what it needs of it again.
void forget(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Adds a part, merged with the one before across a gap shorter than kGapReadThrough (parts
// come in order).
void addPart(std::vector<TRange> &ranges, qint64 at, qint64 end)
{
    if (!ranges.empty() && at - (ranges.back().at + ranges.back().bytes) < kGapReadThrough)
        ranges.back().bytes = std::max(end, ranges.back().at + ranges.back().bytes) - ranges.back().at;
    else
        ranges.push_back({at, end - at});
}

// The parts of a file in memory (what was read of it, with the kernel's read-ahead around).
std::vector<TRange> inMemory(const QString &path)
{
    std::vector<TRange> ranges;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ranges;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return ranges;
    }
    const size_t size = size_t(st.st_size);
    void *map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return ranges;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + size_t(page) - 1) / size_t(page));
    if (::mincore(map, size, resident.data()) == 0) {
        for (size_t i = 0; i < resident.size(); ++i) {
            if (!(resident[i] & 1))
                continue;
            const qint64 at = qint64(i) * page;
            addPart(ranges, at, std::min<qint64>(at + page, qint64(size)));
        }
    }
    ::munmap(map, size);
    return ranges;
}

// The player's own note of the file pages it had mapped at its first frame ("OFFSET BYTES
// PATH" lines): path -> parts, in order.
std::map<QString, std::vector<TRange>> mappedParts(const QByteArray &trace)
{
    std::map<QString, std::map<qint64, qint64>> pages;
    for (const QByteArray &line : trace.split('\n')) {
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (second < 0)
            continue;
        bool okAt = false, okBytes = false;
        const qint64 at = line.left(first).toLongLong(&okAt);
        const qint64 bytes = line.mid(first + 1, second - first - 1).toLongLong(&okBytes);
        if (okAt && okBytes && at >= 0 && bytes > 0)
            pages[QFile::decodeName(line.mid(second + 1))][at] = bytes;
    }
    std::map<QString, std::vector<TRange>> parts;
    for (const auto &[path, runs] : pages) {
        std::vector<TRange> &ranges = parts[path];
        for (const auto &[at, bytes] : runs)
            addPart(ranges, at, at + bytes);
    }
    return parts;
}

// Every file of the disc, in order.
QStringList discFiles(const QString &disc)
{
    QStringList files;
    QDirIterator it(disc, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// What the start read of a file: the player's own note where it mapped the file, else what is
// in memory of it.
std::vector<TRange> partsRead(const QString &file, const std::map<QString, std::vector<TRange>> &mapped)
{
    const auto traced = mapped.find(QFileInfo(file).canonicalFilePath());
    std::vector<TRange> read = traced != mapped.end() ? traced->second : inMemory(file);
    if (read.empty())
        return read;
    // The image holds these files one after the other: parts near a file's edges reach
    // them, so that the stream runs on into the next file without a new access.
    const qint64 size = QFileInfo(file).size();
    if (read.front().at < kGapReadThrough) {
        read.front().bytes += read.front().at;
        read.front().at = 0;
    }
    if (size - (read.back().at + read.back().bytes) < kGapReadThrough)
        read.back().bytes = size - read.back().at;
    return read;
}

// The list the launcher reads ahead by: "OFFSET BYTES PATH" lines, from the disc's root.
struct TStartupList
{
    QByteArray text;
    QStringList files;
    qint64 bytes = 0;
    int ranges = 0;
};

TStartupList startupList(const QString &disc, const QStringList &files, const std::map<QString, std::vector<TRange>> &mapped)
{
    TStartupList list;
    for (const QString &file : files) {
        const QString relative = file.mid(disc.size());
        if (relative.contains(QLatin1Char('\n')) || relative.contains(QLatin1Char('\r')))
            continue;
        // The launcher is running when it reads the list: it comes first in the image, not in
        // the list.
        if (relative == QLatin1String("vornelle"))
            continue;
        const std::vector<TRange> read = partsRead(file, mapped);
        if (read.empty())
            continue;
        list.files << relative;
        for (const TRange &r : read) {
            list.text += QByteArray::number(r.at) + ' ' + QByteArray::number(r.bytes) + ' ' + QFile::encodeName(relative) + '\n';
            list.bytes += r.bytes;
            ++list.ranges;
        }
    }
    return list;
}

} // namespace

TStartupPacker::TStartupPacker(TPackContext &pack)
    : m_c(pack)
{
}

bool TStartupPacker::AddLauncher(const QByteArray &launcher)
{
    const QString target = m_c.Disc() + QStringLiteral("vornelle");
    if (!m_c.WriteFile(target, launcher, kRunnable) || !m_c.Run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), target}))
        return false;
    return true;
}

bool TStartupPacker::AddOrder()
{
    const QString listPath = m_c.Support() + QStringLiteral("startup");
    QFile::remove(listPath);
    m_files.clear();
    const QProcessEnvironment host = QProcessEnvironment::systemEnvironment();
    if (host.value(QStringLiteral("DISPLAY")).isEmpty()) {
        m_c.Report() << QStringLiteral("start-up order: none (no X display to start the player on once); the disc starts slower from a slow drive");
        return true;
    }
    const QStringList files = discFiles(m_c.Disc());
    for (const QString &file : files)
        forget(file);
    if (!inMemory(m_c.Disc() + QStringLiteral("vornelle")).empty()) {
        m_c.Report() << QStringLiteral("start-up order: none (the disc's folder keeps its files in memory, as tmpfs does; pack a folder on a disk)");
        return true;
    }
    QTemporaryFile trace;
    if (!trace.open())
        return m_c.Fail(QStringLiteral("a temporary file cannot be made: %1").arg(trace.errorString()));
    if (!startOnce(host, trace.fileName()))
        return true;

    const TStartupList list = startupList(m_c.Disc(), files, mappedParts(trace.readAll()));
    m_files = list.files;
    m_c.Report() << QStringLiteral("start-up order: %1 files, %2 parts, %3 MiB read ahead")
                        .arg(m_files.size())
                        .arg(list.ranges)
                        .arg(list.bytes / 1048576.0, 0, 'f', 1);
    return m_c.WriteFile(listPath, list.text, kReadable);
}

bool TStartupPacker::startOnce(const QProcessEnvironment &host, const QString &tracePath)
{
    // The packed player as autorun.sh starts it, asked to note the file pages it has mapped
    // at its first frame and to end there; the music begins only after that, so none of it is
    // noted. What it read without mapping (the content files, the pictures) is what is in
    // memory of the other files.
    QProcess player;
    QProcessEnvironment env = host;
    env.insert(QLatin1String(SettingName::kStartTrace), tracePath);
    player.setProcessEnvironment(env);
    player.setWorkingDirectory(m_c.Disc());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    player.start(m_c.Disc() + QStringLiteral("vornelle"), {});
    const bool ended = player.waitForStarted(kStartTimeoutMs) && player.waitForFinished(kStartTimeoutMs);
    if (!ended || player.exitStatus() != QProcess::NormalExit || player.exitCode() != 0) {
        player.kill();
        player.waitForFinished(5000);
        m_c.Report() << QStringLiteral("start-up order: none (the packed player did not reach its first frame on this display: %1)")
                            .arg(ended ? QStringLiteral("exit code %1").arg(player.exitCode()) : player.errorString());
        return false;
    }
    return true;
}
