#pragma once

// Makes reads of one file fail in the middle, as a scratched disc does: once the file has
// given a set number of bytes, its next read fails with EIO. The test program's own read()
// stands in front of the C library's for the whole process (a definition in the executable
// comes first in symbol lookup), and passes every other read through unchanged. Include from
// exactly one source file of a test program. ArmHang makes such a read wait instead, until
// Release, as a drive that retries a sector for ever.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace FailingRead {

inline QByteArray g_path; // the armed file, as /proc names it; empty when none
inline off_t g_after = 0;
// A read that hangs instead, as a drive that retries for ever: until Release, then EIO.
inline bool g_hang = false;
inline std::mutex g_hangLock;
inline std::condition_variable g_released;
inline bool g_release = false;
inline std::atomic<int> g_hanging{0}; // reads waiting now

// Arms the failure for a file (by its path; symbolic links resolved): its bytes from `after`
// on cannot be read.
inline void Arm(const QString &path, off_t after)
{
    g_path = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    g_after = after;
}

inline void Disarm()
{
    g_path.clear();
}

// Reads of the file's bytes from `after` on wait until Release.
inline void ArmHang(const QString &path, off_t after)
{
    Arm(path, after);
    const std::lock_guard lock(g_hangLock);
    g_hang = true;
    g_release = false;
}

inline void Release()
{
    const std::lock_guard lock(g_hangLock);
    g_release = true;
    g_hang = false;
    g_released.notify_all();
}

inline void hang()
{
    std::unique_lock lock(g_hangLock);
    if (!g_hang)
        return;
    ++g_hanging;
    g_released.wait(lock, [] { return g_release; });
    --g_hanging;
}

inline bool armed(int fd)
{
    if (g_path.isEmpty())
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target);
    return n > 0 && QByteArray(target, int(n)) == g_path;
}

} // namespace FailingRead

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const Read next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (FailingRead::armed(fd)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= FailingRead::g_after) {
            FailingRead::hang();
            errno = EIO;
            return -1;
        }
        count = std::min<size_t>(count, size_t(FailingRead::g_after - at));
    }
    return next(fd, buffer, count);
}
