// SmbShareClient: ShareClient over a ferrisk-smb helper.
#include "network/smb_share_client.h"

#include "engine/local_entry_source.h"
#include "engine/results_table.h"
#include "network/smb_byte_source.h"
#include "network/smb_message_reader.h"
#include "network/smb_message_writer.h"
#include "network/smb_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrisk {
namespace {

// libsmbclient's entry types (libsmbclient.h); the library itself is linked by the helper only.
constexpr unsigned kSmbcFileShare = 3;
constexpr unsigned kSmbcPrinterShare = 4;
constexpr unsigned kSmbcCommsShare = 5;
constexpr unsigned kSmbcIpcShare = 6;
constexpr std::uint32_t kDosDirectory = 0x10;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// Errors that say the host itself is gone, as opposed to one folder or file being refused.
bool hostLevelError(int error) {
    switch (error) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case EPIPE:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

std::string hostPath(const std::string& host) {
    return "\\\\" + host;
}

} // namespace

std::int32_t ShareTypeOf(unsigned smbcType, const std::string& name) {
    const bool dollar = !name.empty() && name.back() == '$';
    switch (smbcType) {
    case kSmbcFileShare:
        if (dollar && upper(name) != "PRINT$")
            return kShareDisk | kShareSpecial;
        return kShareDisk;
    case kSmbcPrinterShare:
        return kSharePrinter;
    case kSmbcCommsShare:
        return kShareDevice;
    case kSmbcIpcShare:
        return kShareIpc | kShareSpecial;
    default:
        return kShareDevice;
    }
}

SmbShareClient::SmbShareClient(SmbOptions options) : helper_(std::move(options), false) {}

SmbShareClient::~SmbShareClient() = default;

void SmbShareClient::Connect(const std::string& resource, const std::string& user,
                             const std::string& password) {
    SmbPathParts parts;
    if (!SplitSmbPath(resource, parts))
        return;
    std::erase_if(credentials_, [&](const Credential& c) {
        return upper(c.server) == upper(parts.host) && upper(c.share) == upper(parts.share);
    });
    credentials_.push_back({parts.host, parts.share, user, password});
    credentialsSent_ = 0; // the helper gets the whole list again with the next request
}

bool SmbShareClient::sendCredentials(const CancelToken* cancel) {
    // Credentials travel over the helper's socket only: never on a command line or in the
    // environment, where other users could read them.
    while (credentialsSent_ < credentials_.size()) {
        const Credential& c = credentials_[credentialsSent_];
        SmbMessageWriter out(SmbOp::SetCredentials);
        out.Text(c.server).Text(c.share).Text(c.user).Text(c.password);
        const SmbAnswer answer = helper_.Call(out.Framed(), cancel, {});
        if (answer.kind != SmbAnswer::Done)
            return false;
        ++credentialsSent_;
    }
    return true;
}

Status SmbShareClient::failure(const SmbAnswer& answer, const std::string& host,
                               const std::string& what) {
    std::string reason;
    if (answer.kind == SmbAnswer::Done) {
        reason = std::strerror(answer.error);
        if (hostLevelError(answer.error) && !host.empty()) {
            const std::string text = hostPath(host) + ": " + reason;
            lostHosts_.emplace(upper(host), text);
            if (failure_.empty())
                failure_ = text;
        }
    } else {
        reason = answer.message;
        if (answer.kind == SmbAnswer::Failed && failure_.empty())
            failure_ = answer.message;
    }
    return Status::Error(what + ": " + reason);
}

SmbAnswer SmbShareClient::request(const std::string& message, const CancelToken* cancel,
                                  const std::function<void(SmbOp, std::string_view)>& onMessage,
                                  const std::string& host) {
    if (!host.empty()) {
        if (const auto lost = lostHosts_.find(upper(host)); lost != lostHosts_.end()) {
            SmbAnswer answer;
            answer.kind = SmbAnswer::Failed;
            answer.message = lost->second;
            return answer;
        }
    }
    if (!sendCredentials(cancel)) {
        SmbAnswer answer;
        answer.kind = IsCancelled(cancel) ? SmbAnswer::Cancelled : SmbAnswer::Failed;
        answer.message = helper_.Broken();
        return answer;
    }
    return helper_.Call(message, cancel, onMessage);
}

Status SmbShareClient::ListShares(const std::string& computer, TArrShareInfo& shares,
                                  const CancelToken* cancel) {
    const std::string path = computer.starts_with("\\\\") ? computer : "\\\\" + computer;
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts))
        return Status::Error("'" + computer + "' is not a computer name");
    SmbMessageWriter out(SmbOp::ListShares);
    out.Text(parts.host);
    TArrShareInfo listed;
    bool malformed = false;
    const SmbAnswer answer = request(
        out.Framed(), cancel,
        [&](SmbOp op, std::string_view payload) {
            if (op != SmbOp::Entries)
                return;
            SmbMessageReader in(payload);
            const std::uint32_t count = in.U32();
            for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
                const std::uint32_t type = in.U32();
                TShareInfo share;
                share.ShareName = in.Text();
                share.ShareRemark = in.Text();
                share.ShareType = ShareTypeOf(type, share.ShareName);
                if (in.Ok() && IsSafeSmbName(share.ShareName))
                    listed.push_back(std::move(share));
            }
            malformed = malformed || !in.Ok();
        },
        parts.host);
    if (!answer.Ok())
        return failure(answer, parts.host, hostPath(parts.host));
    if (malformed)
        return Status::Error(hostPath(parts.host) + ": malformed share list");
    shares.insert(shares.end(), listed.begin(), listed.end());
    return Status::Ok();
}

Status SmbShareClient::EnumShares(const std::string& target, std::vector<std::string>& shares,
                                  const CancelToken* cancel) {
    SmbPathParts parts;
    if (!SplitSmbPath(target, parts))
        return Status::Error("'" + target + "' is not a network target");
    if (!parts.share.empty())
        return Status::Ok();
    TArrShareInfo listed;
    Status status = ListShares(target, listed, cancel);
    std::string prefix = target;
    while (prefix.size() > 2 && prefix.back() == '\\')
        prefix.pop_back();
    for (const auto& share : listed)
        if ((share.ShareType & ~kShareSpecial) == kShareDisk)
            shares.push_back(prefix + "\\" + share.ShareName);
    return status;
}

Status SmbShareClient::List(const std::string& folder, std::vector<DirEntry>& entries,
                            const CancelToken* cancel) {
    entries.clear();
    SmbPathParts parts;
    if (!SplitSmbPath(folder, parts) || parts.share.empty())
        return Status::Error("'" + folder + "' is not a folder of a share");
    cancel_ = cancel;
    SmbMessageWriter out(SmbOp::ListFolder);
    out.Text(parts.host).Text(parts.share).Text(parts.Rest());
    bool malformed = false;
    // A listing that outgrows its bound stops the helper as a Stop would: the helper sends
    // until its listing ends, and it may never end.
    CancelToken tooLong(cancel);
    const std::size_t maxEntries = helper_.Options().maxListingEntries;
    const SmbAnswer answer = request(
        out.Framed(), &tooLong,
        [&](SmbOp op, std::string_view payload) {
            if (op != SmbOp::Entries || tooLong.IsCancelled())
                return;
            SmbMessageReader in(payload);
            const std::uint32_t count = in.U32();
            if (count > maxEntries - std::min(maxEntries, entries.size())) {
                entries.clear();
                entries.shrink_to_fit();
                tooLong.Cancel();
                return;
            }
            for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
                DirEntry entry;
                entry.name = in.Text();
                const std::uint32_t attributes = in.U16();
                entry.size = in.I64();
                const std::int64_t seconds = in.I64();
                const std::uint32_t nanoseconds = in.U32();
                if (!in.Ok() || !IsSafeSmbName(entry.name))
                    continue;
                entry.isFolder = (attributes & kDosDirectory) != 0;
                entry.attributes = attributes;
                if (entry.isFolder)
                    entry.size = 0;
                entry.lastWrite = seconds > 0 ? FromTimeT(static_cast<std::time_t>(seconds),
                                                          static_cast<int>(nanoseconds / 1000000))
                                              : 0;
                entries.push_back(std::move(entry));
            }
            malformed = malformed || !in.Ok();
        },
        parts.host);
    listedFolderId_ = answer.Ok() ? static_cast<std::uint64_t>(answer.value) : 0;
    if (tooLong.IsCancelled() && !IsCancelled(cancel)) {
        // The helper was ended in the middle of the listing: the target cannot go on.
        entries.clear();
        const std::string text = folder + ": the folder lists more than " +
                                 std::to_string(maxEntries) + " entries";
        if (failure_.empty())
            failure_ = text;
        return Status::Error(text);
    }
    if (!answer.Ok()) {
        entries.clear();
        return failure(answer, parts.host, folder);
    }
    if (malformed) {
        entries.clear();
        return Status::Error(folder + ": malformed listing");
    }
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        return NameLessIgnoringCase(a.name, b.name);
    });
    return Status::Ok();
}

std::unique_ptr<ByteSource> SmbShareClient::Open(const std::string& path, Status& status) {
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts) || parts.share.empty() || parts.folders.empty()) {
        status = Status::Error("'" + path + "' is not a file of a share");
        return nullptr;
    }
    SmbMessageWriter out(SmbOp::Open);
    out.Text(parts.host).Text(parts.share).Text(parts.Rest());
    const SmbAnswer answer = request(out.Framed(), cancel_, {}, parts.host);
    if (!answer.Ok()) {
        status = failure(answer, parts.host, path);
        return nullptr;
    }
    status = Status::Ok();
    std::optional<std::int64_t> size;
    if (answer.value >= 0)
        size = answer.value;
    return std::make_unique<SmbByteSource>(*this, parts.host, path, size);
}

Status SmbShareClient::Remove(const std::string& path) {
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts) || parts.share.empty() || parts.folders.empty())
        return Status::Error("'" + path + "' is not a file of a share");
    SmbMessageWriter out(SmbOp::Unlink);
    out.Text(parts.host).Text(parts.share).Text(parts.Rest());
    const SmbAnswer answer = request(out.Framed(), cancel_, {}, parts.host);
    if (!answer.Ok())
        return failure(answer, parts.host, path);
    return Status::Ok();
}

} // namespace ferrisk
