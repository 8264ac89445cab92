// vornelle-launcher, a packed disc's `vornelle`: the program a user starts, by autorun.sh, a
// double click, from a terminal, or through the machine's dynamic loader where the disc gives
// no execute permission.
//
// 1. It reads ahead what a start needs: .vornelle/startup has a line per part, "OFFSET BYTES
//    PATH", the path from the disc's root, in the order the disc holds the parts, so that a
//    slow drive serves them as one stream. A part that cannot be read is passed over.
// 2. It starts the player, .vornelle/vornelle, through the disc's own dynamic loader
//    (.vornelle/lib/ld-linux-x86-64.so.2), in its own place (exec: the same process), with the
//    arguments it was given and the environment untouched. The loader tells the player its
//    program path is this file's, so the player's root is the folder that holds it. Where the
//    loader has no execute permission (a disc burned without Rock Ridge), a copy of it in
//    memory is started instead.
//
// The C library only, linked statically: it runs before anything of the disc's own can, on any
// machine whatever C library that machine has.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kStartup[] = ".vornelle/startup";
const char kLoader[] = ".vornelle/lib/ld-linux-x86-64.so.2";
const char kPlayer[] = ".vornelle/vornelle";

char g_buffer[1 << 20];

// Paths of the list stay below the root: not absolute, no "..".
bool onTheDisc(const char *path)
{
    if (path[0] == '/' || path[0] == '\0')
        return false;
    for (const char *p = path; (p = strstr(p, "..")) != nullptr; p += 2) {
        const bool starts = p == path || p[-1] == '/';
        const bool ends = p[2] == '\0' || p[2] == '/';
        if (starts && ends)
            return false;
    }
    return true;
}

void readAhead(int root)
{
    const int listFd = openat(root, kStartup, O_RDONLY | O_CLOEXEC);
    FILE *list = listFd >= 0 ? fdopen(listFd, "r") : nullptr;
    if (!list) {
        if (listFd >= 0)
            close(listFd);
        return;
    }
    char *line = nullptr;
    size_t capacity = 0;
    char openPath[PATH_MAX] = "";
    int fd = -1;
    for (ssize_t n; (n = getline(&line, &capacity, list)) > 0;) {
        if (line[n - 1] == '\n')
            line[--n] = '\0';
        char *end = nullptr;
        const long long offset = strtoll(line, &end, 10);
        if (end == line || *end != ' ' || offset < 0)
            continue;
        char *rest = end + 1;
        const long long bytes = strtoll(rest, &end, 10);
        if (end == rest || *end != ' ' || bytes <= 0)
            continue;
        const char *path = end + 1;
        if (!onTheDisc(path) || strlen(path) >= sizeof openPath)
            continue;
        if (strcmp(path, openPath) != 0) {
            if (fd >= 0)
                close(fd);
            strcpy(openPath, path);
            fd = openat(root, path, O_RDONLY | O_CLOEXEC);
        }
        for (long long at = offset; fd >= 0 && at < offset + bytes;) {
            const long long left = offset + bytes - at;
            const size_t want = left < static_cast<long long>(sizeof g_buffer) ? size_t(left) : sizeof g_buffer;
            const ssize_t got = pread(fd, g_buffer, want, off_t(at));
            if (got <= 0)
                break;
            at += got;
        }
    }
    if (fd >= 0)
        close(fd);
    free(line);
    fclose(list);
}

// A dynamic loader's file name: ld-linux-x86-64.so.2, ld-linux.so.2, ld.so, ld-2.31.so, ...
bool isLoaderName(const char *name)
{
    if (strncmp(name, "ld-", 3) != 0 && strncmp(name, "ld.so", 5) != 0 && strncmp(name, "ld64.so", 7) != 0)
        return false;
    return strstr(name, ".so") != nullptr;
}

// This program's own path. Started through the machine's loader, the kernel's record of the
// process image names the loader; the program's path is then the first argument.
bool ownPath(const char *argv0, char *out)
{
    char image[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", image, sizeof image - 1);
    if (n > 0) {
        image[n] = '\0';
        const char *slash = strrchr(image, '/');
        if (!isLoaderName(slash ? slash + 1 : image)) {
            strcpy(out, image);
            return true;
        }
    }
    return argv0 && realpath(argv0, out) != nullptr;
}

[[noreturn]] void fail(const char *what, const char *path, int error)
{
    fprintf(stderr, "vornelle: %s %s: %s\n", what, path, strerror(error));
    exit(127);
}

// The loader copied into memory, for a disc whose files have no execute permission. A disc
// mounted noexec refuses the player's code in any case, so this fails there as the loader would.
void execInMemory(const char *loader, char **argv)
{
    const int from = open(loader, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return;
    const int to = memfd_create("ld-linux-x86-64.so.2", MFD_CLOEXEC);
    bool copied = to >= 0;
    for (ssize_t got; copied && (got = read(from, g_buffer, sizeof g_buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            copied = false;
            break;
        }
        for (ssize_t put = 0; copied && put < got;) {
            const ssize_t w = write(to, g_buffer + put, size_t(got - put));
            if (w < 0 && errno != EINTR)
                copied = false;
            put += w > 0 ? w : 0;
        }
    }
    const int error = errno;
    close(from);
    if (copied)
        fexecve(to, argv, environ);
    errno = copied ? errno : error;
}

} // namespace

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    if (!ownPath(argc > 0 ? argv[0] : nullptr, self))
        fail("cannot find", "its own folder", errno);
    char rootPath[PATH_MAX];
    strcpy(rootPath, self);
    char *slash = strrchr(rootPath, '/');
    if (!slash)
        fail("cannot find", "its own folder", ENOENT);
    slash[slash == rootPath ? 1 : 0] = '\0';
    const int root = open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        fail("cannot open", rootPath, errno);
    readAhead(root);
    close(root);

    char loader[PATH_MAX];
    char player[PATH_MAX];
    const char *sep = strcmp(rootPath, "/") == 0 ? "" : "/";
    if (snprintf(loader, sizeof loader, "%s%s%s", rootPath, sep, kLoader) >= int(sizeof loader)
        || snprintf(player, sizeof player, "%s%s%s", rootPath, sep, kPlayer) >= int(sizeof player))
        fail("cannot start", rootPath, ENAMETOOLONG);

    // loader --inhibit-cache --argv0 SELF PLAYER ARGS...: the machine's list of its own
    // libraries is not read, so no library of the machine's is found by it.
    const int extra = 5;
    char **args = static_cast<char **>(calloc(size_t(argc + extra + 1), sizeof(char *)));
    if (!args)
        fail("cannot start", player, ENOMEM);
    args[0] = loader;
    args[1] = const_cast<char *>("--inhibit-cache");
    args[2] = const_cast<char *>("--argv0");
    args[3] = self;
    args[4] = player;
    for (int i = 1; i < argc; ++i)
        args[extra + i - 1] = argv[i];
    execv(loader, args);
    int error = errno;
    if (error == EACCES || error == EPERM) {
        execInMemory(loader, args);
        error = errno;
    }
    fail("cannot start", player, error);
}
