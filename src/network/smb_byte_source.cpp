// SmbByteSource: block reads of a share file through the client's helper.
#include "network/smb_byte_source.h"

#include "network/smb_message_writer.h"
#include "network/smb_protocol.h"
#include "network/smb_share_client.h"

#include <algorithm>
#include <cstring>

namespace ferrisk {

SmbByteSource::SmbByteSource(SmbShareClient& client, std::string host, std::string path,
                             std::optional<std::int64_t> size)
    : client_(client), host_(std::move(host)), path_(std::move(path)), size_(size) {}

// Sends Close with no message handler so the helper lets go of the file; the answer, a failure
// included, is not looked at.
SmbByteSource::~SmbByteSource() {
    SmbMessageWriter out(SmbOp::Close);
    client_.request(out.Framed(), client_.cancel_, {}, host_);
}

ReadResult SmbByteSource::Read(std::span<char> buffer) {
    ReadResult result;
    if (buffer.empty())
        return result;
    // One request asks for at most kSmbMaxRead bytes even when the buffer is larger; the helper's
    // Data messages are appended in order.
    const auto maximum =
        static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), kSmbMaxRead));
    SmbMessageWriter out(SmbOp::Read);
    out.U32(maximum);
    bool overflow = false;
    const SmbAnswer answer = client_.request(
        out.Framed(), client_.cancel_,
        [&](SmbOp op, std::string_view payload) {
            if (op != SmbOp::Data)
                return;
            // The room left is maximum minus what is already copied: with 4096 asked for and 4000
            // copied, a 200-byte message would not fit and marks the read as overflowed instead of
            // being copied.
            if (payload.size() > maximum - result.count) {
                overflow = true;
                return;
            }
            std::memcpy(buffer.data() + result.count, payload.data(), payload.size());
            result.count += payload.size();
        },
        host_);
    // On failure the count is reset, so bytes already copied are not reported.
    if (!answer.Ok()) {
        result.count = 0;
        SmbPathParts parts;
        parts.host = host_;
        result.status = client_.failure(answer, parts, SmbShareClient::Level::Folder, path_);
    } else if (overflow) {
        result.count = 0;
        result.status = Status::Error(path_ + ": the helper sent more than was asked for");
    }
    return result;
}

} // namespace ferrisk
