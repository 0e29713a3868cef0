// SmbMessageWriter: builds one framed message for the ferrisk-smb socket.
#pragma once

#include "network/smb_protocol.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrisk {

/// Appends the fields of one message and gives it framed (length, kind, payload).
class SmbMessageWriter {
public:
    explicit SmbMessageWriter(SmbOp op);

    SmbMessageWriter& U16(std::uint16_t value);
    SmbMessageWriter& U32(std::uint32_t value);
    SmbMessageWriter& I64(std::int64_t value);
    SmbMessageWriter& Text(std::string_view text);
    /// Appends raw bytes (the payload of Data).
    SmbMessageWriter& Bytes(std::string_view bytes);

    /// The framed message; the writer can be used no more.
    std::string& Framed();

private:
    std::string bytes_;
};

/// Bytes before a message's payload: its length (4 bytes) and its kind.
inline constexpr std::size_t kFrameHeader = 5;

/// Frames `payloadSize` bytes that already stand in `buffer` behind kFrameHeader bytes as a
/// message of kind `op`; gives the framed message, a view into `buffer`.
std::string_view FrameInPlace(std::string& buffer, SmbOp op, std::size_t payloadSize);

} // namespace ferrisk
