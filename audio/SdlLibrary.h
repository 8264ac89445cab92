#pragma once

#include <SDL.h>

// The table's one list: SDL_<name> for each name.
#define VORNELLE_SDL_FUNCTIONS(X)                                                                  \
    X(SetHint)                                                                                     \
    X(GetError)                                                                                    \
    X(InitSubSystem)                                                                               \
    X(QuitSubSystem)                                                                               \
    X(OpenAudioDevice)                                                                             \
    X(CloseAudioDevice)                                                                            \
    X(PauseAudioDevice)                                                                            \
    X(LockAudioDevice)                                                                             \
    X(UnlockAudioDevice)                                                                           \
    X(NewAudioStream)                                                                              \
    X(AudioStreamPut)                                                                              \
    X(AudioStreamGet)                                                                              \
    X(AudioStreamAvailable)                                                                        \
    X(AudioStreamFlush)                                                                            \
    X(FreeAudioStream)

// SDL's functions that the sound output uses, from SDL opened when music first needs it:
// linked, SDL and the sound server's client libraries behind it would all be mapped, and
// partly read from the disc, before the window's first frame. SDL's headers still give the
// types and constants.
struct TSdlLibrary
{
#define VORNELLE_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
    VORNELLE_SDL_FUNCTIONS(VORNELLE_SDL_FIELD)
#undef VORNELLE_SDL_FIELD
};

// The name SDL is opened by; the packed player finds it among the disc's libraries.
inline constexpr char kSdlSoname[] = "libSDL2-2.0.so.0";

// The process's SDL, opened by the first call (on any thread) and kept until the process
// ends. EMCIDeviceError, with the dynamic loader's reason, when it cannot be opened or lacks
// a function; every later call raises the same.
const TSdlLibrary &Sdl();
