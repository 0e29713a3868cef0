// SmbByteSource: the bytes of a file on a share, read block by block through the helper.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"

#include <optional>
#include <string>

namespace ferrisk {

class SmbShareClient;

/// An open file of a share; closing it (on destruction) frees the helper for the next file.
class SmbByteSource : public ByteSource {
public:
    SmbByteSource(SmbShareClient& client, std::string host, std::string path,
                  std::optional<std::int64_t> size);
    ~SmbByteSource() override;
    SmbByteSource(const SmbByteSource&) = delete;
    SmbByteSource& operator=(const SmbByteSource&) = delete;

    ReadResult Read(std::span<char> buffer) override;
    std::optional<std::int64_t> Size() const override { return size_; }

private:
    SmbShareClient& client_;
    std::string host_;
    std::string path_;
    std::optional<std::int64_t> size_;
};

} // namespace ferrisk
