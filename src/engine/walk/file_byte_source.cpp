// FileByteSource: reading a local file with open/read/fstat.
#include "engine/walk/file_byte_source.h"

#include "base/open_beneath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {

namespace {

Status ErrnoError(const char* what, const std::string& path, int error) {
    return Status::Error(std::string(what) + " " + path + ": " + std::strerror(error));
}

} // namespace

FileByteSource::~FileByteSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

Status FileByteSource::Open(const std::string& path) {
    int fd;
    do {
        // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    beneath_ = false;
    return adopt(fd, path);
}

Status FileByteSource::OpenBeneath(int rootFd, const std::string& relative,
                                   const std::string& shownPath) {
    const int fd = ferrisk::OpenBeneath(rootFd, relative, O_RDONLY | O_NONBLOCK);
    const bool leadsOut = fd < 0 && (errno == EXDEV || errno == ELOOP);
    beneath_ = true;
    Status opened = adopt(fd, shownPath);
    if (leadsOut)
        return Status::Error("Cannot open " + shownPath + ": a symbolic link or \"..\" on its " +
                             "path leads out of the folder searched");
    return opened;
}

Status FileByteSource::adopt(int fd, const std::string& path) {
    const int openError = errno; // of the open that gave `fd`, before close can change it
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_ = path;
    size_ = 0;
    if (fd < 0)
        return ErrnoError("Cannot open", path, openError);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return ErrnoError("Cannot read the size of", path, error);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ErrnoError("Cannot open", path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        // Devices, sockets and FIFOs have no contents to search (and reading one may never end).
        ::close(fd);
        return Status::Error("Cannot open " + path + ": not a regular file");
    }
    // O_NONBLOCK stays: it changes nothing for a regular file (reads wait for the disk as
    // always), and clearing it would cost two more system calls a file.
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
    read_ = 0;
    return Status::Ok();
}

ReadResult FileByteSource::Read(std::span<char> buffer) {
    if (fd_ < 0)
        return {0, Status::Error("Cannot read " + path_ + ": the file is not open")};
    // A file that grows while it is read, or a pseudo-file that reports no size and never ends,
    // is read no further than the size it had when it was opened, and one more block.
    const std::int64_t left = size_ + kReadBeyondSize - read_;
    if (left <= 0)
        return {0, Status::Ok()};
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), want);
        if (n >= 0) {
            read_ += n;
            return {static_cast<std::size_t>(n), Status::Ok()};
        }
        if (errno != EINTR)
            return {0, ErrnoError("Cannot read", path_, errno)};
    }
}

std::optional<std::int64_t> FileByteSource::Size() const {
    if (fd_ < 0)
        return std::nullopt;
    return size_;
}

std::optional<std::string> FileByteSource::LocalPath() const {
    if (fd_ < 0)
        return std::nullopt;
    if (beneath_)
        return "/proc/self/fd/" + std::to_string(fd_);
    return path_;
}

} // namespace ferrisk
