#include "decoder/DecoderMain.h"

#include "decoder/Confine.h"
#include "decoder/Decode.h"
#include "stream/DecodedStream.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit stops the process's threads by tracing them, which the confinement
// forbids; the decoder's memory goes with its process anyway.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
#endif

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

int usage(const char *why)
{
    std::fprintf(stderr, "vornelle-decode: %s\nusage: vornelle-decode sampled|midi|module RATE [FONT-NAME ...]\n", why);
    return 2;
}

} // namespace

int DecoderMain(int argc, char **argv)
{
    if (argc < 3)
        return usage("too few arguments");
    TDecodeRequest request;
    if (!DecodeKindFromName(argv[1], request.Kind))
        return usage("unknown kind");
    const std::string_view rate(argv[2]);
    if (std::from_chars(rate.data(), rate.data() + rate.size(), request.Rate).ec != std::errc()
        || request.Rate < DecodedStream::kMinRate || request.Rate > DecodedStream::kMaxRate)
        return usage("rate out of range");
    for (int i = 3; i < argc; ++i) {
        request.FontFds.push_back(i);
        request.FontNames.emplace_back(argv[i]);
    }
    // A player that stops reading ends the decoder through a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // Nothing but what was handed over stays open.
    close_range(unsigned(3 + request.FontFds.size()), ~0U, 0);

    std::string error;
    // The kind's library is opened while libraries still can be.
    if (!OpenLibrariesFor(request.Kind, error)) {
        writeAll(1, DecodedStream::Fail(error));
        return 0;
    }
    if (!Confine(TConfinement{}, error)) {
        writeAll(1, DecodedStream::Fail("The music decoder cannot be confined: " + error));
        return 0;
    }
    const bool read = DecodeTrack(request, [](std::string_view bytes) { return writeAll(1, bytes); });
    return read ? 0 : 1;
}
