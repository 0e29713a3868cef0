// SmbMessageWriter: little-endian fields behind a length prefix.
#include "network/smb_message_writer.h"

namespace ferrisk {
namespace {

// Appends the low `bytes` bytes of value, lowest first: 0x1234 with 2 bytes appends 34 12.
void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

SmbMessageWriter::SmbMessageWriter(SmbOp op) {
    bytes_.assign(4, '\0'); // length, filled in by Framed()
    bytes_.push_back(static_cast<char>(op));
}

SmbMessageWriter& SmbMessageWriter::U16(std::uint16_t value) {
    putLittle(bytes_, value, 2);
    return *this;
}

SmbMessageWriter& SmbMessageWriter::U32(std::uint32_t value) {
    putLittle(bytes_, value, 4);
    return *this;
}

SmbMessageWriter& SmbMessageWriter::I64(std::int64_t value) {
    putLittle(bytes_, static_cast<std::uint64_t>(value), 8);
    return *this;
}

// A text goes out as its 32-bit byte count and then the bytes, the form SmbMessageReader::Text
// reads back.
SmbMessageWriter& SmbMessageWriter::Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
    return *this;
}

SmbMessageWriter& SmbMessageWriter::Bytes(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

// `buffer` must already hold at least kFrameHeader bytes. The written length counts the kind byte,
// so 10 payload bytes give length 11 and a view of 15 bytes.
std::string_view FrameInPlace(std::string& buffer, SmbOp op, std::size_t payloadSize) {
    const std::uint64_t length = payloadSize + 1;
    for (int i = 0; i < 4; ++i)
        buffer[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
    buffer[4] = static_cast<char>(op);
    return std::string_view(buffer).substr(0, kFrameHeader + payloadSize);
}

std::string& SmbMessageWriter::Framed() {
    // The length counts the kind byte and the payload but not itself: a ListWorkgroups with no
    // fields gives length 1, framed as 01 00 00 00 and then the kind.
    const std::uint64_t length = bytes_.size() - 4;
    for (int i = 0; i < 4; ++i)
        bytes_[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
    return bytes_;
}

} // namespace ferrisk
