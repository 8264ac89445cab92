// Stands in for a packed disc's dynamic loader in the launcher's test: writes what it was
// started as (its process image, one argument a line, then the loader's preload settings) to
// the file named by
// VORNELLE_TEST_RECORD, and ends.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *record = std::getenv("VORNELLE_TEST_RECORD");
    if (!record)
        return 3;
    FILE *out = std::fopen(record, "w");
    if (!out)
        return 4;
    char image[4096];
    const ssize_t n = readlink("/proc/self/exe", image, sizeof image - 1);
    image[n > 0 ? n : 0] = '\0';
    std::fprintf(out, "%s\n", image);
    for (int i = 0; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    for (const char *name : {"LD_PRELOAD", "VORNELLE_DESKTOP_LD_PRELOAD", "VORNELLE_DESKTOP_LD_AUDIT"}) {
        const char *value = std::getenv(name);
        std::fprintf(out, "%s=%s\n", name, value ? value : "(unset)");
    }
    std::fclose(out);
    return 0;
}
