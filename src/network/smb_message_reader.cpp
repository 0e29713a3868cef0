// SmbMessageReader: bounds-checked little-endian fields.
#include "network/smb_message_reader.h"

#include "network/smb_names.h"

namespace ferrisk {

// Reads `bytes` bytes at pos_, lowest byte first: 34 12 with bytes 2 gives 0x1234. After a failure
// every call gives 0 and pos_ stays where it is, so the failure sticks.
std::uint64_t SmbMessageReader::little(int bytes) {
    if (!ok_ || data_.size() - pos_ < static_cast<std::size_t>(bytes)) {
        ok_ = false;
        return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return value;
}

std::uint16_t SmbMessageReader::U16() {
    return static_cast<std::uint16_t>(little(2));
}
std::uint32_t SmbMessageReader::U32() {
    return static_cast<std::uint32_t>(little(4));
}
std::int64_t SmbMessageReader::I64() {
    return static_cast<std::int64_t>(little(8));
}

// With 03 00 00 00 followed by only two bytes, the length is read but the text does not fit, so
// the reader fails and gives an empty text.
std::string SmbMessageReader::Text() {
    const std::uint32_t length = U32();
    if (!ok_ || data_.size() - pos_ < length) {
        ok_ = false;
        return {};
    }
    std::string text(data_.substr(pos_, length));
    pos_ += length;
    return text;
}

std::string_view SmbMessageReader::Rest() {
    const std::string_view rest = data_.substr(pos_);
    pos_ = data_.size();
    return rest;
}

bool ReadContainerEntries(std::string_view payload, std::vector<SmbContainerEntry>& entries) {
    SmbMessageReader in(payload);
    const std::uint32_t count = in.U32();
    // Stops at the first failed read, so a huge count in a short payload costs only the bytes that
    // are really there.
    for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
        SmbContainerEntry entry;
        entry.type = in.U32();
        entry.name = in.Text();
        entry.comment = in.Text();
        // An unsafe name drops only its own entry; reading goes on with the next one.
        if (in.Ok() && IsSafeSmbName(entry.name))
            entries.push_back(std::move(entry));
    }
    return in.Ok();
}

} // namespace ferrisk
