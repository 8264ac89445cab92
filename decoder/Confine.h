#pragma once

#include <cstdint>
#include <string>

// The limits a decoder runs under. CPU time bounds a decoder that loops without end (the
// player also stops one that goes quiet); memory bounds what a damaged header makes it
// allocate.
struct TConfinement
{
    std::uint32_t CpuSeconds = 600;
    std::uint64_t MemoryBytes = std::uint64_t(1) << 30;
};

// Drops, for the rest of the process's life, everything a decoder does not need: opening
// files or anything else by name, starting programs or processes, sockets, tracing other
// processes, new privileges; and sets the limits. The descriptors it already holds stay
// usable. false with `error` set when the system refused; the process must not go on then.
bool Confine(const TConfinement &limits, std::string &error);
