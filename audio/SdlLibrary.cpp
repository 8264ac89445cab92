#include "audio/SdlLibrary_p.h"

#include "audio/DeviceError.h"

#include <QString>

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace {

// The loader's reason for its last failure, as the error of an output that cannot be opened.
EMCIDeviceError loaderError(const char *soname)
{
    const char *reason = dlerror();
    return EMCIDeviceError(QByteArray(), reason ? QString::fromLocal8Bit(reason)
                                                : QStringLiteral("%1 cannot be opened").arg(QLatin1String(soname)));
}

template <typename F>
void resolve(void *library, const char *soname, const char *name, F &function)
{
    dlerror();
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        throw loaderError(soname);
}

} // namespace

TSdlLibrary OpenSdlLibrary(const char *soname)
{
    // Local: nothing else in the process may bind to SDL's symbols, or to its libraries'.
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw loaderError(soname);
    TSdlLibrary sdl;
    try {
#define VORNELLE_SDL_RESOLVE(name) resolve(library, soname, "SDL_" #name, sdl.name);
        VORNELLE_SDL_FUNCTIONS(VORNELLE_SDL_RESOLVE)
#undef VORNELLE_SDL_RESOLVE
    } catch (...) {
        dlclose(library);
        throw;
    }
    // Kept open: SDL's threads and the functions in the table live as long as the process.
    return sdl;
}

const TSdlLibrary &Sdl()
{
    static std::once_flag once;
    static std::optional<TSdlLibrary> library;
    static std::optional<EMCIDeviceError> failure;
    std::call_once(once, [] {
        try {
            library = OpenSdlLibrary(kSdlSoname);
        } catch (const EMCIDeviceError &e) {
            // Not looked for again: a missing library stays missing, and each look reads the disc.
            failure = e;
        }
    });
    if (failure)
        throw *failure;
    return *library;
}
