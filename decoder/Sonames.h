#pragma once

// The libraries the decoder opens for the kinds of track that need them (decoder/Libraries.h),
// by the names the dynamic loader finds them by; a packed disc carries them among its own.
inline constexpr char kSynthSoname[] = "libfluidsynth.so.3";
inline constexpr char kModuleSoname[] = "libmodplug.so.1";
