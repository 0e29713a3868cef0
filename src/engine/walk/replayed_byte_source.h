// ReplayedByteSource: a byte source whose first bytes have been looked at (to tell a document by
// its signature) and are handed out again before the rest.
#pragma once

#include "base/byte_source.h"

#include <span>
#include <string>

namespace ferrisk {

/// Wraps a source; ReadHead takes its first bytes, and Read then gives those bytes again
/// followed by the rest of the source, so the wrapper reads exactly like the source did.
class ReplayedByteSource : public ByteSource {
public:
    explicit ReplayedByteSource(ByteSource& inner) : inner_(inner) {}

    /// Reads until `want` bytes are held or the source ends. Call it before any Read.
    Status ReadHead(std::size_t want);
    /// The bytes ReadHead took.
    std::span<const char> Head() const { return {head_.data(), head_.size()}; }

    ReadResult Read(std::span<char> buffer) override;
    std::optional<std::int64_t> Size() const override { return inner_.Size(); }
    std::optional<std::string> LocalPath() const override { return inner_.LocalPath(); }

private:
    ByteSource& inner_;
    std::string head_;
    std::size_t replayed_ = 0;
};

} // namespace ferrisk
