/*
 * Opens the synthesizer and module libraries at run time, at most once per process, and fills
 * their function tables by name. openOnce does the opening and the lookups under a once flag and
 * keeps either the filled table or the loader's reason. Every later caller gets that same outcome,
 * so one failed opening is never retried.
 */
#include "decoder/Libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename Table>
struct TOpened
{
    std::once_flag once;
    Table table;
    std::string error; // empty: opened
};

std::string loaderError(const char *soname)
{
    const char *reason = dlerror();
    // dlerror can return nothing, and then the reason names the library instead.
    return reason ? std::string(reason) : std::string(soname) + " cannot be opened";
}

template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    // Clears any earlier loader error, so a failed lookup reports its own reason rather than a
    // stale one.
    dlerror();
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Local: nothing else in the process binds to the library's symbols, or to its libraries'.
// Kept open for as long as the process lives, as the functions in the table.
template <typename Table, typename Fill>
const Table *openOnce(TOpened<Table> &opened, const char *soname, Fill fill, std::string &error)
{
    std::call_once(opened.once, [&] {
        void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            opened.error = loaderError(soname);
            return;
        }
        if (!fill(library, opened.table)) {
            opened.error = loaderError(soname);
            // Emptied, with the library closed, so that no pointer into an unmapped library stays
            // in the table.
            opened.table = Table{};
            dlclose(library);
        }
    });
    error = opened.error;
    return error.empty() ? &opened.table : nullptr;
}

} // namespace

const TSynthLibrary *SynthLibrary(std::string &error)
{
    static TOpened<TSynthLibrary> opened;
    return openOnce(opened, kSynthSoname, [](void *library, TSynthLibrary &t) {
// Each listed function becomes "&& resolve(...)" after the leading true, so filling stops at the
// first function the library lacks.
#define VORNELLE_RESOLVE(name) && resolve(library, #name, t.name)
        return true VORNELLE_SYNTH_FUNCTIONS(VORNELLE_RESOLVE);
#undef VORNELLE_RESOLVE
    }, error);
}

const TModuleLibrary *ModuleLibrary(std::string &error)
{
    static TOpened<TModuleLibrary> opened;
    return openOnce(opened, kModuleSoname, [](void *library, TModuleLibrary &t) {
#define VORNELLE_RESOLVE(name) && resolve(library, #name, t.name)
        return true VORNELLE_MODULE_FUNCTIONS(VORNELLE_RESOLVE);
#undef VORNELLE_RESOLVE
    }, error);
}
