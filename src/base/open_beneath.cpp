// OpenBeneath: openat2 with RESOLVE_BENEATH, else an openat walk with O_NOFOLLOW.
#include "base/open_beneath.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrisk {
namespace {

int retried(auto&& call) {
    int fd;
    do {
        fd = call();
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/// Every component opened on its own with O_NOFOLLOW: folders with O_PATH, the last one with
/// the caller's flags. "." and empty components are passed over; ".." is refused outright.
int walkComponents(int rootFd, std::string_view relative, int flags) {
    int at = rootFd;
    const auto closeAt = [&] {
        if (at != rootFd) {
            const int saved = errno;
            ::close(at);
            errno = saved;
        }
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string part(relative.substr(start, last ? std::string_view::npos : slash - start));
        if (part == "..") {
            closeAt();
            errno = EXDEV;
            return -1;
        }
        if (last && (part.empty() || part == ".")) {
            closeAt();
            errno = EISDIR;
            return -1;
        }
        if (!part.empty() && part != ".") {
            const int next = last ? retried([&] {
                return ::openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
            })
                                  : retried([&] {
                                        return ::openat(at, part.c_str(),
                                                        O_PATH | O_DIRECTORY | O_NOFOLLOW |
                                                            O_CLOEXEC);
                                    });
            closeAt();
            if (next < 0)
                return -1;
            at = next;
        }
        if (last)
            return at;
        start = slash + 1;
    }
}

} // namespace

int OpenBeneath(int rootFd, std::string_view relative, int flags, BeneathWalk walk) {
    if (!relative.empty() && relative.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    if (walk == BeneathWalk::Kernel) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NOCTTY);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const std::string path(relative);
        // EAGAIN: a rename elsewhere raced the lookup of a ".."; the kernel asks for a retry.
        int fd = -1;
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd = retried([&] {
                return static_cast<int>(
                    ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how));
            });
            if (fd >= 0 || errno != EAGAIN)
                break;
        }
        if (fd >= 0 || errno != ENOSYS)
            return fd;
    }
    return walkComponents(rootFd, relative, flags);
}

} // namespace ferrisk
