// FileByteSource: the bytes of a local file, read with plain POSIX calls.
#pragma once

#include "engine/byte_source.h"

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

    ReadResult Read(std::span<char> buffer) override;
    std::optional<std::int64_t> Size() const override;

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::string path_;
};

} // namespace ferrisk
