// SmbMessageReader: reads the fields of one ferrisk-smb message payload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// Reads fields front to back. A field that runs past the end makes the reader fail: every
/// later read gives zero or empty, and Ok() turns false, so a short or corrupt message is
/// noticed once, after all fields were read.
class SmbMessageReader {
public:
    explicit SmbMessageReader(std::string_view payload) : data_(payload) {}

    std::uint16_t U16();
    std::uint32_t U32();
    std::int64_t I64();
    std::string Text();
    /// Everything not read yet.
    std::string_view Rest();

    /// True while every read stayed inside the payload.
    bool Ok() const { return ok_; }
    /// True when the whole payload was read.
    bool AtEnd() const { return pos_ == data_.size(); }

private:
    std::uint64_t little(int bytes);

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

/// An entry of the Entries messages that answer ListShares, ListWorkgroups and ListServers.
struct SmbContainerEntry {
    std::uint32_t type = 0; ///< libsmbclient's type (SMBC_WORKGROUP, SMBC_SERVER, ...)
    std::string name;
    std::string comment;
};

/// Adds the container entries of one Entries payload to `entries`, leaving out names that are
/// no safe SMB name (IsSafeSmbName). False when the payload is malformed: the entries before
/// the fault are kept.
bool ReadContainerEntries(std::string_view payload, std::vector<SmbContainerEntry>& entries);

} // namespace ferrisk
