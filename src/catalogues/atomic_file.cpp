// Atomic file replacement and whole-file reads with clear error messages.
#include "catalogues/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Status failure(const char* what, const std::string& path, int err) {
    return Status::Error(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // By default SIGXFSZ ends the process (and leaves the temporary file behind); ignored,
        // the write fails with EFBIG and the caller keeps the old file and reports the error.
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0)
            return;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

Status WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
    IgnoreFileSizeSignal();
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failure("Cannot create file", path, errno);
    auto abandon = [&](int err, const char* what) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failure(what, path, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno, "Cannot write file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(errno, "Cannot set the permissions of file");
    if (::fsync(fd) != 0)
        return abandon(errno, "Cannot write file");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failure("Cannot write file", path, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failure("Cannot replace file", path, err);
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

Status ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure("Cannot open file", path, errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return failure("Cannot read file", path, err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Status::Ok();
}

} // namespace ferrisk
