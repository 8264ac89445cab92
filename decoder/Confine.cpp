#include "decoder/Confine.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A limit the process already has that is lower stays.
bool setLimit(int resource, rlim_t soft, rlim_t hard, std::string &error)
{
    rlimit limit{soft, hard};
    rlimit now{};
    if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY) {
        limit.rlim_max = std::min(limit.rlim_max, now.rlim_max);
        limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
    }
    if (setrlimit(resource, &limit) == 0)
        return true;
    error = std::string("setrlimit: ") + std::strerror(errno);
    return false;
}

// What a decoder calls: reading and writing what it holds, memory, time, its own signals and
// threads' locks. Whatever else is asked fails with EPERM, so that a library that tries
// something on the side (a configuration file, say) goes on without it.
const int kAllowed[] = {
    SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(readv), SCMP_SYS(writev), SCMP_SYS(pread64),
    SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(fcntl), SCMP_SYS(dup),
    SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(brk),
    SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(exit), SCMP_SYS(exit_group),
    SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield),
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrlimit), SCMP_SYS(prlimit64),
    SCMP_SYS(sysinfo),
};

// What no decoder has any business doing: the process ends at the first try.
const int kForbidden[] = {
    SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
    SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
    SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
    SCMP_SYS(kill), SCMP_SYS(setuid), SCMP_SYS(setgid), SCMP_SYS(mount), SCMP_SYS(chroot),
};

} // namespace

bool Confine(const TConfinement &limits, std::string &error)
{
    // No core files; CPU time with a last warning second. (No file can be opened for writing;
    // the standard error the decoder shares with the player may be a file, a session's log,
    // so file sizes stay unlimited.)
    if (!setLimit(RLIMIT_CORE, 0, 0, error) || !setLimit(RLIMIT_CPU, limits.CpuSeconds, limits.CpuSeconds + 1, error))
        return false;
    // The address sanitizer reserves terabytes of address space up front: under it, memory
    // is bounded by the sanitizer's own allocator limits instead.
    if (!kAddressSanitizer && !setLimit(RLIMIT_AS, limits.MemoryBytes, limits.MemoryBytes, error))
        return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = std::string("no_new_privs: ") + std::strerror(errno);
        return false;
    }
    const std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)), &seccomp_release);
    if (!filter) {
        error = "seccomp_init failed";
        return false;
    }
    for (const int call : kAllowed) {
        if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0) != 0) {
            error = "seccomp_rule_add failed";
            return false;
        }
    }
    for (const int call : kForbidden) {
        if (seccomp_rule_add(filter.get(), SCMP_ACT_KILL_PROCESS, call, 0) != 0) {
            error = "seccomp_rule_add failed";
            return false;
        }
    }
    // Threads may be started (clone with the thread flags), processes may not.
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                         SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) != 0
        || seccomp_rule_add(filter.get(), SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) != 0) {
        error = "seccomp_rule_add failed";
        return false;
    }
    // The C library's fstat is a stat of the descriptor with an empty path; a stat of a path
    // is not allowed.
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                         SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) != 0) {
        error = "seccomp_rule_add failed";
        return false;
    }
    // The C library starts threads with clone3 when the kernel has it, whose flags a filter
    // cannot see; told there is none, it uses clone.
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) != 0) {
        error = "seccomp_rule_add failed";
        return false;
    }
    // Signals to itself only (abort raises one): tgkill to another process ends this one.
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, std::uint64_t(getpid()))) != 0) {
        error = "seccomp_rule_add failed";
        return false;
    }
    const int loaded = seccomp_load(filter.get());
    if (loaded != 0) {
        error = std::string("seccomp_load: ") + std::strerror(-loaded);
        return false;
    }
    return true;
}
