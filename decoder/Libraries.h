#pragma once

#include <fluidsynth.h>
#include <libmodplug/modplug.h>

#include <string>

// The MIDI synthesizer's and the tracker-module library's functions, opened for the kind of
// track the decoder plays: linked, both would be mapped (with the synthesizer's own libraries,
// some 8 MiB) for every Ogg or WAV track too. Their headers still give the types and constants.
#define VORNELLE_SYNTH_FUNCTIONS(X)                                                                \
    X(new_fluid_settings)                                                                          \
    X(delete_fluid_settings)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(new_fluid_synth)                                                                             \
    X(delete_fluid_synth)                                                                          \
    X(new_fluid_defsfloader)                                                                       \
    X(fluid_sfloader_set_callbacks)                                                                \
    X(fluid_synth_add_sfloader)                                                                    \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_write_s16)                                                                       \
    X(new_fluid_player)                                                                            \
    X(delete_fluid_player)                                                                         \
    X(fluid_player_add_mem)                                                                        \
    X(fluid_player_play)                                                                           \
    X(fluid_player_get_status)                                                                     \
    X(fluid_set_log_function)

#define VORNELLE_MODULE_FUNCTIONS(X)                                                               \
    X(ModPlug_GetSettings)                                                                         \
    X(ModPlug_SetSettings)                                                                         \
    X(ModPlug_Load)                                                                                \
    X(ModPlug_Unload)                                                                              \
    X(ModPlug_GetLength)                                                                           \
    X(ModPlug_Read)

#define VORNELLE_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
struct TSynthLibrary
{
    VORNELLE_SYNTH_FUNCTIONS(VORNELLE_LIBRARY_FIELD)
};
struct TModuleLibrary
{
    VORNELLE_MODULE_FUNCTIONS(VORNELLE_LIBRARY_FIELD)
};
#undef VORNELLE_LIBRARY_FIELD

// The names they are opened by; the packer brings them (author/PackLibraries.cpp names them
// too), and a packed decoder finds them by its run path.
inline constexpr char kSynthSoname[] = "libfluidsynth.so.3";
inline constexpr char kModuleSoname[] = "libmodplug.so.1";

// The process's copy, opened by the first call and kept; nullptr, with the dynamic loader's
// reason in `error`, when it cannot be opened or lacks a function (and on every later call).
const TSynthLibrary *SynthLibrary(std::string &error);
const TModuleLibrary *ModuleLibrary(std::string &error);
