// vornelle-readahead LIST: reads the parts of files that LIST names into memory, one after the
// other, so that a start which follows finds them there. LIST has a line per part,
// "OFFSET BYTES PATH", the path from the current folder (a disc's root); the packer writes it
// (.vornelle/startup) in the order the disc holds the parts, so that a slow drive serves them
// as one stream. Nothing is written anywhere; a part that cannot be read is passed over, and
// the start goes on without it. Only the C library: it runs before the disc's own libraries.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

char g_buffer[1 << 20];

// Paths stay below the current folder: not absolute, no "..".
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: vornelle-readahead LIST\n", stderr);
        return 2;
    }
    FILE *list = fopen(argv[1], "re");
    if (!list)
        return 1;
    char *line = nullptr;
    size_t capacity = 0;
    char open_path[4096] = "";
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
        if (!onTheDisc(path) || strlen(path) >= sizeof open_path)
            continue;
        if (strcmp(path, open_path) != 0) {
            if (fd >= 0)
                close(fd);
            strcpy(open_path, path);
            fd = open(path, O_RDONLY | O_CLOEXEC);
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
    return 0;
}
