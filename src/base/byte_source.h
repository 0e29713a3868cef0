// A source of a file's bytes for the content searches: a local file, a file read from a share or
// a downloaded FTP file all feed the same search code through it.
#pragma once

#include "base/status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ferrisk {

/// The answer of one read: how many bytes were placed in the buffer (0 at the end of the data),
/// or the failure.
struct ReadResult {
    std::size_t count = 0;
    Status status;
};

/// Bytes read front to back, block by block.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Reads up to `buffer.size()` bytes at the current position and moves past them. Fewer bytes
    /// than asked for do not mean the end; a count of 0 does.
    virtual ReadResult Read(std::span<char> buffer) = 0;

    /// The total size in bytes when the source knows it.
    virtual std::optional<std::int64_t> Size() const = 0;

    /// The path of the local file the bytes come from, when they come from one: readers that
    /// need random access (a ZIP's central directory, a PDF) then open it instead of copying it.
    virtual std::optional<std::string> LocalPath() const { return std::nullopt; }
};

} // namespace ferrisk
