// ReplayedByteSource: the head of a source read once and handed out again.
#include "engine/walk/replayed_byte_source.h"

#include <algorithm>
#include <cstring>

namespace ferrisk {

Status ReplayedByteSource::ReadHead(std::size_t want) {
    head_.resize(want);
    std::size_t held = 0;
    // A single Read may return fewer bytes than asked, so the loop repeats until a zero count
    // marks the end. With want 8 and a 5-byte source, Head() holds 5 bytes.
    while (held < want) {
        const ReadResult read = inner_.Read(std::span<char>(head_.data() + held, want - held));
        if (!read.status.ok()) {
            // On an error the bytes already read are kept in head_ and will still be replayed.
            head_.resize(held);
            return read.status;
        }
        if (read.count == 0)
            break;
        held += read.count;
    }
    head_.resize(held);
    return Status::Ok();
}

ReadResult ReplayedByteSource::Read(std::span<char> buffer) {
    if (replayed_ < head_.size()) {
        // Head bytes are served without topping up from inner_, so a read may return fewer bytes
        // than the buffer holds.
        const std::size_t n = std::min(buffer.size(), head_.size() - replayed_);
        std::memcpy(buffer.data(), head_.data() + replayed_, n);
        replayed_ += n;
        return {n, Status::Ok()};
    }
    return inner_.Read(buffer);
}

} // namespace ferrisk
