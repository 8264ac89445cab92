#pragma once

#include "audio/SdlLibrary.h"

// Opens the library of that name and reads its table; EMCIDeviceError with the dynamic
// loader's reason when it cannot. What Sdl() does once, for kSdlSoname.
TSdlLibrary OpenSdlLibrary(const char *soname);
