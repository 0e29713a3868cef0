// Framing of the messages between ferrisk-smb and its client.
#include "network/smb_protocol.h"

namespace ferrisk {

// The 32-bit length counts the kind byte and the payload: 03 00 00 00 followed by three more bytes
// gives a kind and a 2-byte payload. The bytes are removed only when the whole frame is present.
int TakeSmbFrame(std::string& buffer, SmbOp& op, std::string& payload) {
    if (buffer.size() < 4)
        return 0;
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i]));
    };
    const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    // A length of 0 is refused because every frame has at least a kind byte.
    if (length == 0 || length > kSmbMaxFrame)
        return -1;
    if (buffer.size() < 4 + static_cast<std::size_t>(length))
        return 0;
    op = static_cast<SmbOp>(buffer[4]);
    payload.assign(buffer, 5, length - 1);
    buffer.erase(0, 4 + static_cast<std::size_t>(length));
    return 1;
}

} // namespace ferrisk
