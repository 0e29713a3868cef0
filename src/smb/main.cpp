// ferrisk-smb: the helper process that does Ferrisk's SMB work. It reads requests on standard
// input and answers on standard output (both are one socket shared with the client), serving
// them one at a time with one libsmbclient context. It ends when the client closes the socket.
#include "network/smb_protocol.h"
#include "smb/smb_session.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A single write may take only part of the bytes, so the loop continues from `done`; EINTR
// retries, while an error or a zero-byte write gives false.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool number(const char* text, int& out) {
    const std::string_view s(text);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole argument must parse and be non-negative, so "12x" and "-1" fail and lead to the
    // usage text.
    return ec == std::errc() && ptr == s.data() + s.size() && out >= 0;
}

} // namespace

int main(int argc, char** argv) {
    ferrisk::SmbSessionSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // An option that needs a value and has none, or has a bad one, falls through to the usage
        // branch and exit code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--browse") {
            settings.browse = true;
        } else if (arg == "--port" && hasValue && number(argv[i + 1], settings.port)) {
            ++i;
        } else if (arg == "--timeout-ms" && hasValue && number(argv[i + 1], settings.timeoutMs)) {
            ++i;
        } else if (arg == "--probe-ms" && hasValue &&
                   number(argv[i + 1], settings.probeTimeoutMs)) {
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: ferrisk-smb [--browse] [--port N] [--timeout-ms N] "
                         "[--probe-ms N]\n(started by Ferrisk; it speaks a binary protocol on "
                         "standard input and output)\n");
            return 2;
        }
    }
    bool writeFailed = false;
    // After the first failed write, later replies are dropped, and the read loop stops before its
    // next read and returns 1.
    ferrisk::SmbSession session(settings, [&](std::string_view bytes) {
        if (!writeFailed && !writeAll(STDOUT_FILENO, bytes))
            writeFailed = true;
    });
    if (!session.Ready()) {
        std::fprintf(stderr, "ferrisk-smb: libsmbclient could not be set up\n");
        return 1;
    }
    // Bytes pile up across reads, because a frame may arrive split over several reads or several
    // frames may come in one read.
    std::string buffer;
    char chunk[65536];
    while (!writeFailed) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0; // the client went away
        buffer.append(chunk, static_cast<std::size_t>(n));
        // All complete frames are served before reading again: a negative result is a malformed
        // stream and exits 1, and zero means more bytes are needed.
        for (;;) {
            ferrisk::SmbOp op;
            std::string payload;
            const int taken = ferrisk::TakeSmbFrame(buffer, op, payload);
            if (taken < 0)
                return 1;
            if (taken == 0)
                break;
            // Serve gives false for an unknown op or a payload it cannot read, which ends the
            // helper with 1.
            if (!session.Serve(static_cast<std::uint8_t>(op), payload))
                return 1;
        }
    }
    // Reached only after a reply could not be written.
    return 1;
}
