// vornelle-launcher, a packed disc's `vornelle`: the program a user starts, by autorun.sh, a
// double click, from a terminal, or as "ld-linux-x86-64.so.2 vornelle" where the disc gives no
// execute permission.
//
// 1. It reads ahead what a start needs: .vornelle/startup has a line per part, "OFFSET BYTES
//    PATH", the path from the disc's root, in the order the disc holds the parts, so that a
//    slow drive serves them as one stream. A part that cannot be read is passed over.
// 2. It starts the player, .vornelle/vornelle, through the disc's own dynamic loader
//    (.vornelle/lib/ld-linux-x86-64.so.2), in its own place (exec: the same process), with the
//    arguments it was given and the environment as it is, but for the loader's preloads, which
//    it keeps aside (below). The loader tells the player that
//    its program path is this file's, so the player's root is the folder that holds it. Where
//    the loader has no execute permission (a disc burned without Rock Ridge), a copy of it in
//    memory is started instead.
//
// It uses no library at all, not even the C library: it talks to the kernel itself. It is a
// position-independent program that names the system's loader only so that it can be started
// as one; the loader maps it and finds nothing to load. (A static program would need no loader,
// but the loader refuses to start one without the execute permission it lacks on such a disc.)

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/syscall.h>

#include "core/SettingNames.h"

namespace {

// The kernel's calls, x86-64.
long sys(long n, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    long r;
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    asm volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8) : "rcx", "r11", "memory");
    return r;
}

long openFile(int dir, const char *path) { return sys(SYS_openat, dir, long(path), O_RDONLY | O_CLOEXEC); }
void closeFile(long fd) { sys(SYS_close, fd); }

[[noreturn]] void exitWith(int status)
{
    sys(SYS_exit_group, status);
    __builtin_unreachable();
}

size_t length(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool same(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

bool startsWith(const char *s, const char *prefix)
{
    while (*prefix)
        if (*s++ != *prefix++)
            return false;
    return true;
}

constexpr size_t kPathMax = 4096;
const char kStartup[] = ".vornelle/startup";
const char kLoader[] = ".vornelle/lib/ld-linux-x86-64.so.2";
const char kPlayer[] = ".vornelle/vornelle";

char g_buffer[1 << 20];

// Paths of the list stay below the root: not absolute, no "..".
bool onTheDisc(const char *path)
{
    if (path[0] == '/' || path[0] == '\0')
        return false;
    for (const char *p = path; *p; ++p) {
        if (p[0] == '.' && p[1] == '.' && (p == path || p[-1] == '/') && (p[2] == '\0' || p[2] == '/'))
            return false;
    }
    return true;
}

// A decimal number ending at a space; false when there is none.
bool number(const char *&s, long long &value)
{
    value = 0;
    const char *start = s;
    while (*s >= '0' && *s <= '9' && s - start < 18)
        value = value * 10 + (*s++ - '0');
    return s != start && *s++ == ' ';
}

class TReader
{
public:
    explicit TReader(int root)
        : m_root(root)
    {
    }
    ~TReader()
    {
        if (m_fd >= 0)
            closeFile(m_fd);
    }

    void Part(char *line)
    {
        const char *s = line;
        long long offset = 0;
        long long bytes = 0;
        if (!number(s, offset) || !number(s, bytes) || bytes <= 0 || !onTheDisc(s) || length(s) >= kPathMax)
            return;
        if (!same(s, m_path)) {
            if (m_fd >= 0)
                closeFile(m_fd);
            size_t i = 0;
            for (; s[i]; ++i)
                m_path[i] = s[i];
            m_path[i] = '\0';
            // Not blocking: a pipe or a device must not hold the start.
            m_fd = sys(SYS_openat, m_root, long(m_path), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            // The list names what the start reads: the kernel reads no further on its own.
            if (m_fd >= 0)
                sys(SYS_fadvise64, m_fd, 0, 0, POSIX_FADV_RANDOM);
        }
        for (long long at = offset; m_fd >= 0 && at < offset + bytes;) {
            const long long left = offset + bytes - at;
            const long want = left < static_cast<long long>(sizeof g_buffer) ? long(left) : long(sizeof g_buffer);
            const long got = sys(SYS_pread64, m_fd, long(g_buffer), want, long(at));
            if (got == -EINTR)
                continue;
            if (got <= 0)
                break;
            at += got;
        }
    }

private:
    int m_root;
    long m_fd = -1;
    char m_path[kPathMax] = "";
};

void readAhead(int root)
{
    const long list = openFile(root, kStartup);
    if (list < 0)
        return;
    TReader reader(root);
    static char text[64 * 1024];
    size_t kept = 0;
    bool skipping = false; // in a line too long to be a part
    for (;;) {
        const long got = sys(SYS_read, list, long(text + kept), long(sizeof text - 1 - kept));
        if (got == -EINTR)
            continue;
        if (got <= 0)
            break;
        size_t end = kept + size_t(got);
        size_t from = 0;
        for (size_t i = kept; i < end; ++i) {
            if (text[i] != '\n')
                continue;
            text[i] = '\0';
            if (!skipping)
                reader.Part(text + from);
            skipping = false;
            from = i + 1;
        }
        kept = end - from;
        for (size_t i = 0; i < kept; ++i)
            text[i] = text[from + i];
        if (kept == sizeof text - 1) {
            kept = 0;
            skipping = true;
        }
    }
    if (kept > 0 && !skipping) {
        text[kept] = '\0';
        reader.Part(text);
    }
    closeFile(list);
}

// A dynamic loader's file name: ld-linux-x86-64.so.2, ld-linux.so.2, ld.so, ld-2.31.so, ...
bool isLoaderName(const char *name)
{
    if (!startsWith(name, "ld-") && !startsWith(name, "ld.so") && !startsWith(name, "ld64.so"))
        return false;
    for (const char *p = name; *p; ++p)
        if (startsWith(p, ".so"))
            return true;
    return false;
}

const char *fileName(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// Appends text to a path being built; false when it does not fit.
bool append(char *out, size_t &used, const char *text)
{
    const size_t n = length(text);
    if (used + n >= kPathMax)
        return false;
    for (size_t i = 0; i < n; ++i)
        out[used + i] = text[i];
    used += n;
    out[used] = '\0';
    return true;
}

// This program's own path, absolute. Started through the system's loader, the kernel's record
// of the process image names the loader; the program's path is then the first argument.
bool ownPath(const char *argv0, char *out)
{
    const long n = sys(SYS_readlink, long("/proc/self/exe"), long(out), kPathMax - 1);
    if (n > 0) {
        out[n] = '\0';
        if (!isLoaderName(fileName(out)))
            return true;
    }
    if (!argv0 || !*argv0)
        return false;
    size_t used = 0;
    out[0] = '\0';
    if (argv0[0] != '/') {
        const long got = sys(SYS_getcwd, long(out), kPathMax);
        if (got <= 0)
            return false;
        used = length(out);
        if (!append(out, used, "/"))
            return false;
    }
    return append(out, used, argv0);
}

void say(const char *text) { sys(SYS_write, 2, long(text), long(length(text))); }

const char *reason(long error)
{
    switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EPERM: return "Operation not permitted";
    case ENOEXEC: return "Exec format error";
    case ENAMETOOLONG: return "File name too long";
    case ENOMEM: return "Cannot allocate memory";
    default: return "cannot be started";
    }
}

[[noreturn]] void fail(const char *what, const char *path, long error)
{
    say("vornelle: ");
    say(what);
    say(" ");
    say(path);
    say(": ");
    say(reason(error));
    say("\n");
    exitWith(127);
}

// The loader copied into memory and started from there, for a disc whose files have no
// execute permission. A disc mounted noexec refuses the player's code in any case. Returns
// the error when it could not.
long execInMemory(const char *loader, char **argv, char **envp)
{
    const long from = openFile(AT_FDCWD, loader);
    if (from < 0)
        return -from;
    const long to = sys(SYS_memfd_create, long("ld-linux-x86-64.so.2"), 1 /* MFD_CLOEXEC */);
    long error = to < 0 ? -to : 0;
    while (error == 0) {
        const long got = sys(SYS_read, from, long(g_buffer), long(sizeof g_buffer));
        if (got == -EINTR)
            continue;
        if (got < 0)
            error = -got;
        if (got <= 0)
            break;
        for (long put = 0; error == 0 && put < got;) {
            const long w = sys(SYS_write, to, long(g_buffer + put), got - put);
            if (w < 0 && w != -EINTR)
                error = -w;
            put += w > 0 ? w : 0;
        }
    }
    closeFile(from);
    if (error == 0)
        error = -sys(SYS_execveat, to, long(""), long(argv), long(envp), AT_EMPTY_PATH);
    return error;
}

// The desktop's preloads and audit libraries are the machine's: built against its C library,
// they would be loaded into the player by the disc's loader. They are kept aside under names
// the player knows (VORNELLE_DESKTOP_LD_PRELOAD, ...), so that what the player starts gets
// them back as the desktop gave them.
char **keepAsideLoaderSettings(char **envp)
{
    static const char *const kNames[] = {"LD_PRELOAD=", "LD_AUDIT="};
    constexpr const char *kPrefix = SettingName::kDesktopPrefix;
    int count = 0;
    while (envp[count])
        ++count;
    static char *env[8192];
    static char renamed[2][64 * 1024];
    if (count >= int(sizeof env / sizeof env[0]))
        return envp;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        env[i] = envp[i];
        for (const char *name : kNames) {
            if (!startsWith(envp[i], name) || used == 2)
                continue;
            size_t n = 0;
            if (!append(renamed[used], n, kPrefix) || length(envp[i]) + n >= sizeof renamed[used])
                break;
            for (size_t k = 0; envp[i][k]; ++k)
                renamed[used][n++] = envp[i][k];
            renamed[used][n] = '\0';
            env[i] = renamed[used++];
        }
    }
    env[count] = nullptr;
    return env;
}

} // namespace

extern "C" {

// What the compiler may call for copies and clearing.
void *memcpy(void *to, const void *from, size_t n)
{
    auto *d = static_cast<char *>(to);
    const auto *s = static_cast<const char *>(from);
    while (n--)
        *d++ = *s++;
    return to;
}

void *memset(void *to, int c, size_t n)
{
    auto *d = static_cast<char *>(to);
    while (n--)
        *d++ = char(c);
    return to;
}

[[noreturn]] __attribute__((used)) void launcherMain(long *stack)
{
    const int argc = int(stack[0]);
    char **argv = reinterpret_cast<char **>(stack + 1);
    char **envp = argv + argc + 1;

    static char self[kPathMax];
    if (!ownPath(argc > 0 ? argv[0] : nullptr, self))
        fail("cannot find", "its own folder", ENOENT);
    static char root[kPathMax];
    size_t used = 0;
    append(root, used, self);
    char *slash = const_cast<char *>(fileName(root)) - 1;
    slash[slash == root ? 1 : 0] = '\0';
    used = length(root);
    const long rootFd = sys(SYS_openat, AT_FDCWD, long(root), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        fail("cannot open", root, -rootFd);
    readAhead(int(rootFd));
    closeFile(rootFd);

    static char loader[kPathMax];
    static char player[kPathMax];
    size_t l = 0;
    size_t p = 0;
    const char *sep = used == 1 ? "" : "/";
    if (!append(loader, l, root) || !append(loader, l, sep) || !append(loader, l, kLoader) || !append(player, p, root)
        || !append(player, p, sep) || !append(player, p, kPlayer))
        fail("cannot start", root, ENAMETOOLONG);

    // loader --inhibit-cache --argv0 SELF PLAYER ARGS...: the system's list of its own
    // libraries is not read, so that none of them is found through it.
    constexpr int kExtra = 5;
    static char *args[kExtra + 4096];
    if (argc > 4096 - 1)
        fail("cannot start", player, E2BIG);
    args[0] = loader;
    args[1] = const_cast<char *>("--inhibit-cache");
    args[2] = const_cast<char *>("--argv0");
    args[3] = self;
    args[4] = player;
    for (int i = 1; i < argc; ++i)
        args[kExtra + i - 1] = argv[i];
    args[kExtra + argc - 1] = nullptr;
    envp = keepAsideLoaderSettings(envp);
    long error = -sys(SYS_execve, long(loader), long(args), long(envp));
    if (error == EACCES || error == EPERM)
        error = execInMemory(loader, args, envp);
    fail("cannot start", player, error);
}

} // extern "C"

// The entry: the kernel (or the system's loader) leaves the argument count, the arguments and
// the environment on the stack.
asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "  xor %rbp, %rbp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call launcherMain\n"
    "  hlt\n");
