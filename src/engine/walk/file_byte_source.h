// FileByteSource: the bytes of a local file, read with plain POSIX calls.
#pragma once

#include "base/byte_source.h"

#include <string>

namespace ferrisk {

/// A local file opened for reading only.
class FileByteSource : public ByteSource {
public:
    FileByteSource() = default;
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    /// Opens `path` for reading and learns its size. Fails for a missing or unreadable file and
    /// for a folder; the message names the path and the reason.
    Status Open(const std::string& path);
    /// Opens `relative` below the folder `rootFd` refers to without leaving it (OpenBeneath):
    /// a ".." or a symbolic link that leads out of the folder fails the open. `shownPath` names
    /// the file in messages; LocalPath gives the open descriptor's /proc path, so that a reader
    /// that opens the file again reaches this very file.
    Status OpenBeneath(int rootFd, const std::string& relative, const std::string& shownPath);

    /// Bytes read beyond the size the file had when it was opened, at most.
    static constexpr std::int64_t kReadBeyondSize = 64 * 1024;

    /// Reads on from the current position, but never more than kReadBeyondSize bytes past the
    /// size seen at Open: a growing file or an endless pseudo-file ends there.
    ReadResult Read(std::span<char> buffer) override;
    std::optional<std::int64_t> Size() const override;
    /// The path given to Open while the file is open.
    std::optional<std::string> LocalPath() const override;

private:
    Status adopt(int fd, const std::string& path);

    int fd_ = -1;
    bool beneath_ = false;
    std::int64_t size_ = 0;
    std::int64_t read_ = 0;
    std::string path_;
};

} // namespace ferrisk
