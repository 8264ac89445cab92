#include "system/Isolated.h"

#include "core/SysUtils.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The size of this process's address space in bytes, 0 when it cannot be read. The child's
// memory limit is counted on top of it, since the child starts as a copy of all of it.
qint64 addressSpaceNow()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    qint64 pages = 0;
    for (const char *c = text; *c >= '0' && *c <= '9'; ++c)
        pages = pages * 10 + (*c - '0');
    return pages * qint64(::sysconf(_SC_PAGESIZE));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The child: limits first, then the work, its answer down the pipe, and out without running
// anything the parent registered to run at exit.
[[noreturn]] void runChild(int fd, const std::function<QByteArray()> &work, const TIsolationLimits &limits,
                           qint64 inherited)
{
    // A crash ends the child plainly, whatever handlers the parent installed.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU, SIGPIPE, SIGALRM})
        ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const rlim_t cpu = rlim_t(std::max(1, limits.CpuSeconds));
    const rlimit cpuLimit {cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    if (inherited > 0) {
        const rlim_t space = rlim_t(inherited + limits.ExtraMemoryBytes);
        const rlimit spaceLimit {space, space};
        ::setrlimit(RLIMIT_AS, &spaceLimit);
    }
    const rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Should the parent be gone, a child blocked on something still ends.
    ::alarm(unsigned(limits.WallMilliseconds / 1000 + 2));

    char status = 'E';
    QByteArray answer;
    try {
        answer = work();
        status = 'S';
    } catch (const Exception &e) {
        answer = e.Message();
    } catch (...) {
        // Out of memory and the like: no answer, the parent reports a failure.
        ::_exit(2);
    }
    const bool sent = writeAll(fd, &status, 1) && writeAll(fd, answer.constData(), answer.size());
    ::_exit(sent ? 0 : 1);
}

// Reaps the child; once the time is up it is killed first.
int reap(pid_t pid, const QElapsedTimer &clock, qint64 wallMs, bool killNow)
{
    if (killNow)
        ::kill(pid, SIGKILL);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, killNow ? 0 : WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (done == 0 && clock.elapsed() >= wallMs) {
            ::kill(pid, SIGKILL);
            killNow = true;
        } else if (done == 0) {
            ::usleep(1000);
        }
    }
}

} // namespace

TIsolatedResult RunIsolated(const std::function<QByteArray()> &work, const TIsolationLimits &limits)
{
    TIsolatedResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const qint64 inherited = addressSpaceNow();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work, limits, inherited);
    }
    ::close(fds[1]);

    QElapsedTimer clock;
    clock.start();
    const qint64 wallMs = limits.WallMilliseconds;
    QByteArray output;
    bool ended = false;   // the child closed its end
    bool tooMuch = false;
    bool broken = false;
    while (!ended && !tooMuch && !broken) {
        const qint64 left = wallMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno != EINTR)
            broken = true;
        if (ready <= 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            broken = true;
        else if (n == 0)
            ended = true;
        else
            output.append(chunk, n);
        tooMuch = output.size() > limits.MaxOutputBytes + 1;
    }
    ::close(fds[0]);
    const int status = reap(pid, clock, wallMs, !ended);

    if (!ended && !tooMuch && !broken) {
        result.Status = TIsolatedResult::TimedOut;
        return result;
    }
    const bool exitedCleanly = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ended || !exitedCleanly || output.isEmpty()) {
        result.Status = TIsolatedResult::Failed;
        return result;
    }
    result.Status = output.at(0) == 'S' ? TIsolatedResult::Done : TIsolatedResult::Refused;
    result.Output = output.mid(1);
    return result;
}
