// SmbShareClient: ShareClient over a ferrisk-smb helper.
#include "network/smb_share_client.h"

#include "base/ascii_case.h"
#include "engine/results/results_table.h"
#include "engine/walk/local_entry_source.h"
#include "network/computer_names.h"
#include "network/host_address_book.h"
#include "network/host_probe.h"
#include "network/smb_message_reader.h"
#include "network/smb_message_writer.h"
#include "network/smb_names.h"
#include "network/smb_protocol.h"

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
// The DOS directory bit in a ListFolder entry's 16-bit attributes.
constexpr std::uint32_t kDosDirectory = 0x10;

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

// "1.5 s", "3 s", "20 s": a wait as the user reads it.
std::string secondsText(std::int64_t milliseconds) {
    // Rounds to tenths: 1449 gives 14 tenths, "1.4 s"; 1500 gives "1.5 s"; from 10 s up the tenth
    // is dropped, so 20040 gives "20 s", and 3000 gives "3 s".
    const std::int64_t tenths = (milliseconds + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths < 100 && tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text + " s";
}

// The system's error words in the middle of a sentence: "Connection refused" -> "connection
// refused".
std::string lowerFirst(std::string text) {
    // Only an ASCII capital is lowered, by adding the 32 between 'A' and 'a'.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
    return text;
}

} // namespace

/// The bytes of a file on a share, read block by block through the client's helper; closing it
/// (on destruction) frees the helper for the next file.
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
    // client_ must outlive the source: every Read and the Close sent by the destructor go through
    // it.
    SmbShareClient& client_;
    std::string host_;
    std::string path_;
    // Empty when the helper's Open gave a negative size.
    std::optional<std::int64_t> size_;
};

SmbByteSource::SmbByteSource(SmbShareClient& client, std::string host, std::string path,
                             std::optional<std::int64_t> size)
    : client_(client), host_(std::move(host)), path_(std::move(path)), size_(size) {}

// Sends Close with the client's current cancel token; when the host is marked lost, request
// answers at once and no Close reaches the helper.
SmbByteSource::~SmbByteSource() {
    SmbMessageWriter out(SmbOp::Close);
    client_.request(out.Framed(), client_.cancel_, {}, host_);
}

ReadResult SmbByteSource::Read(std::span<char> buffer) {
    ReadResult result;
    if (buffer.empty())
        return result;
    // A Read asks for at most kSmbMaxRead bytes even for a larger buffer, so one call may fill
    // only part of it.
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
            // maximum - result.count is the room left; a Data that would exceed it is dropped and
            // turns the whole read into an error.
            if (payload.size() > maximum - result.count) {
                overflow = true;
                return;
            }
            std::memcpy(buffer.data() + result.count, payload.data(), payload.size());
            result.count += payload.size();
        },
        host_);
    // A failed read gives no bytes, not even ones already copied; it is classed at folder level,
    // with only the host known.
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

// Names ending in "$" are special disk shares, except PRINT$ in any case; IPC shares are always
// special, and unknown types count as devices.
std::int32_t ShareTypeOf(unsigned smbcType, const std::string& name) {
    const bool dollar = !name.empty() && name.back() == '$';
    switch (smbcType) {
    case kSmbcFileShare:
        if (dollar && AsciiUpper(name) != "PRINT$")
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

SmbShareClient::SmbShareClient(SmbOptions options)
    : options_(std::move(options)), helper_(options_, false) {}

SmbShareClient::~SmbShareClient() = default;

void SmbShareClient::Connect(const std::string& resource, const std::string& user,
                             const std::string& password) {
    remember(resource, user, password, false);
}

void SmbShareClient::ConnectWithTicket(const std::string& resource, const std::string& user,
                                       const std::string& password) {
    remember(resource, user, password, true);
}

// A resource that SplitSmbPath rejects is ignored. A new credential replaces any for the same
// server and share, compared without regard to ASCII case, so the list holds at most one per pair.
void SmbShareClient::remember(const std::string& resource, const std::string& user,
                              const std::string& password, bool ticket) {
    SmbPathParts parts;
    if (!SplitSmbPath(resource, parts))
        return;
    std::erase_if(credentials_, [&](const Credential& c) {
        return EqualsNoCaseAscii(c.server, parts.host) && EqualsNoCaseAscii(c.share, parts.share);
    });
    credentials_.push_back({parts.host, parts.share, user, password, ticket});
    credentialsSent_ = 0; // the helper gets the whole list again with the next request
}

// Tried at most once per host for the client's life: the upper-cased name is recorded before the
// look-up, so a host the address book does not know is not looked up again. IPv4 literals need no
// address.
void SmbShareClient::sendAddress(const std::string& host, const CancelToken* cancel) {
    if (!options_.addresses || host.empty() || IsIpv4Address(host) ||
        !addressesSent_.insert(AsciiUpper(host)).second)
        return;
    const std::string address = options_.addresses->Find(host);
    if (address.empty())
        return;
    // The helper uses it only when the system cannot resolve the name itself.
    SmbMessageWriter out(SmbOp::SetHostAddress);
    out.Text(host).Text(address);
    helper_.Call(out.Framed(), cancel, {});
}

// Sends the credentials from credentialsSent_ on, in list order, so after remember() the whole
// list goes again. Any Done counts as sent, whatever its error; only a failed or cancelled call
// stops, returns false and leaves the rest for the next request.
bool SmbShareClient::sendCredentials(const CancelToken* cancel) {
    // Credentials travel over the helper's socket only: never on a command line or in the
    // environment, where other users could read them.
    while (credentialsSent_ < credentials_.size()) {
        const Credential& c = credentials_[credentialsSent_];
        SmbMessageWriter out(c.ticket ? SmbOp::SetTicketCredentials : SmbOp::SetCredentials);
        out.Text(c.server).Text(c.share).Text(c.user).Text(c.password);
        const SmbAnswer answer = helper_.Call(out.Framed(), cancel, {});
        if (answer.kind != SmbAnswer::Done)
            return false;
        ++credentialsSent_;
    }
    return true;
}

// A credential for the exact share wins; otherwise the last host-wide one (empty share) is used;
// "" when neither exists, which classify reads as the guest account.
std::string SmbShareClient::userFor(const std::string& host, const std::string& share) const {
    std::string hostWide;
    for (const Credential& c : credentials_) {
        if (AsciiUpper(c.server) != AsciiUpper(host))
            continue;
        if (!share.empty() && AsciiUpper(c.share) == AsciiUpper(share))
            return c.user;
        if (c.share.empty())
            hostWide = c.user;
    }
    return hostWide;
}

// A cancelled answer gives an empty ShareFailure and a failed one keeps its message; a Done is
// sorted by its errno, first the helper's own codes, then host, access and not-found errors.
ShareFailure SmbShareClient::classify(const SmbAnswer& answer, const SmbPathParts& parts,
                                      Level level) const {
    if (answer.kind == SmbAnswer::Cancelled)
        return {};
    if (answer.kind == SmbAnswer::Failed)
        return {TargetProblem::Failed, answer.message};
    const int error = answer.error;
    if (static_cast<std::uint32_t>(error) == kSmbErrorNameNotResolved)
        return {TargetProblem::Unreachable, "name not resolved"};
    // The helper's words: which ticket is missing, expired or for another user, and kinit.
    if (static_cast<std::uint32_t>(error) == kSmbErrorNoTicket)
        return {TargetProblem::LogonRefused, answer.message};
    if (static_cast<std::uint32_t>(error) == kSmbErrorTicketRefused)
        return level == Level::Folder
                   ? ShareFailure{TargetProblem::AccessDenied, "access denied"}
                   : ShareFailure{TargetProblem::LogonRefused,
                                  "log-on refused for the domain ticket of " + answer.message};
    // A host that gave an Ok answer before is reported as lost during the walk rather than as
    // unreachable.
    const bool wasReached = reachedHosts_.count(AsciiUpper(parts.host)) > 0;
    // The helper's wait when it sent one, else the server time-out: a value of 0 with the default
    // options gives "20 s".
    const std::int64_t waitedMs = answer.value > 0 ? answer.value : options_.serverTimeoutMs;
    const bool noAnswer = error == ETIMEDOUT || error == EHOSTUNREACH || error == EHOSTDOWN ||
                          error == ENETUNREACH || error == ENETDOWN;
    if (hostLevelError(error)) {
        if (wasReached)
            return {TargetProblem::LostDuringWalk,
                    noAnswer
                        ? "host stopped answering during the walk, waited " + secondsText(waitedMs)
                        : "connection lost during the walk: " + lowerFirst(std::strerror(error))};
        if (noAnswer)
            return {TargetProblem::Unreachable,
                    "host not answering after " + secondsText(waitedMs)};
        return {TargetProblem::Unreachable, lowerFirst(std::strerror(error))};
    }
    if (error == EACCES || error == EPERM) {
        // A refusal at the share list or at a share's door is the log-on's, when a user was
        // given for it; below that, or for the guest account at a share, it is the share's.
        const std::string user = userFor(parts.host, parts.share);
        if (level == Level::ShareList)
            return {TargetProblem::LogonRefused, user.empty()
                                                     ? "log-on refused for the guest account"
                                                     : "log-on refused for user " + user};
        if (level == Level::ShareRoot && !user.empty())
            return {TargetProblem::LogonRefused, "log-on refused for user " + user};
        return {TargetProblem::AccessDenied, "access denied"};
    }
    if (error == ENOENT || error == ENOTDIR)
        return {TargetProblem::NotFound, "not found"};
    // Any other errno becomes a generic failure in the system's words, first letter lowered.
    return {TargetProblem::Failed, lowerFirst(std::strerror(error))};
}

// Sets lastFailure_ and builds the Status. Host-level errors and unresolved names also enter the
// host in lostHosts_, and the first such failure sets failure_.
Status SmbShareClient::failure(const SmbAnswer& answer, const SmbPathParts& parts, Level level,
                               const std::string& what) {
    // request answers a lost host with a Failed whose message is the stored text; matching that
    // text here keeps the first failure's class instead of reclassifying the copy as a plain
    // failure.
    if (const auto lost = lostHosts_.find(AsciiUpper(parts.host)); lost != lostHosts_.end() &&
                                                              answer.kind == SmbAnswer::Failed &&
                                                              answer.message == lost->second.text) {
        lastFailure_ = lost->second.failure; // known lost: the first request's reason stands
        return Status::Error(what + ": " + lost->second.text);
    }
    lastFailure_ = classify(answer, parts, level);
    std::string reason;
    if (answer.kind == SmbAnswer::Done) {
        const auto code = static_cast<std::uint32_t>(answer.error);
        // The helper's own codes are not errno values, so strerror would not name them; classify's
        // reason is used instead.
        reason = code == kSmbErrorNameNotResolved || code == kSmbErrorNoTicket ||
                         code == kSmbErrorTicketRefused
                     ? lastFailure_.reason
                     : std::strerror(answer.error);
        // A host that is gone is remembered, so that the rest of its walk fails at once.
        if ((hostLevelError(answer.error) ||
             static_cast<std::uint32_t>(answer.error) == kSmbErrorNameNotResolved) &&
            !parts.host.empty()) {
            const std::string text = hostPath(parts.host) + ": " + lastFailure_.reason;
            // emplace keeps an existing entry, so a host's first loss reason stands.
            lostHosts_.emplace(AsciiUpper(parts.host), LostHost{lastFailure_, text});
            if (failure_.empty())
                failure_ = text;
        }
    } else {
        // Failed and Cancelled answers carry their own message; only a Failed one can set
        // failure_, so a stop by the user does not become the target's failure.
        reason = answer.message;
        if (answer.kind == SmbAnswer::Failed && failure_.empty())
            failure_ = answer.message;
    }
    return Status::Error(what + ": " + reason);
}

// Every request to the helper goes through here. A lost host, or one that failed the run's probe,
// is answered without the helper; otherwise the host's address and any unsent credentials go
// first, then the message. An Ok answer marks the host as reached.
SmbAnswer SmbShareClient::request(const std::string& message, const CancelToken* cancel,
                                  const std::function<void(SmbOp, std::string_view)>& onMessage,
                                  const std::string& host) {
    if (!host.empty()) {
        if (const auto lost = lostHosts_.find(AsciiUpper(host)); lost != lostHosts_.end()) {
            SmbAnswer answer;
            answer.kind = SmbAnswer::Failed;
            answer.message = lost->second.text;
            return answer;
        }
        // A host that did not answer the run's probe is answered for as its helper would after
        // the same probe, and no helper is started for it.
        if (const auto probe = options_.probes ? options_.probes->Find(host) : std::nullopt;
            probe && probe->error != 0) {
            SmbAnswer answer;
            answer.kind = SmbAnswer::Done;
            answer.error = probe->error;
            answer.message = "no SMB service answers";
            // waitedMs feeds classify's "host not answering after ..." text, so a probe wait of
            // 1500 ms shows as "1.5 s".
            answer.value = probe->waitedMs;
            return answer;
        }
    }
    sendAddress(host, cancel);
    if (!sendCredentials(cancel)) {
        SmbAnswer answer;
        // The cancel token tells a stop by the user apart from a broken helper.
        answer.kind = IsCancelled(cancel) ? SmbAnswer::Cancelled : SmbAnswer::Failed;
        answer.message = helper_.Broken();
        return answer;
    }
    SmbAnswer answer = helper_.Call(message, cancel, onMessage);
    if (answer.Ok() && !host.empty())
        reachedHosts_.insert(AsciiUpper(host));
    return answer;
}

Status SmbShareClient::ListShares(const std::string& computer, TArrShareInfo& shares,
                                  const CancelToken* cancel) {
    // A bare name gets the leading backslashes, so "srv" and "\\srv" name the same computer.
    const std::string path = computer.starts_with("\\\\") ? computer : "\\\\" + computer;
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts))
        return Status::Error("'" + computer + "' is not a computer name");
    SmbMessageWriter out(SmbOp::ListShares);
    out.Text(parts.host);
    TArrShareInfo listed;
    // Set when any Entries payload is malformed; the call then fails and adds none of the shares
    // read.
    bool malformed = false;
    const SmbAnswer answer = request(
        out.Framed(), cancel,
        [&](SmbOp op, std::string_view payload) {
            if (op != SmbOp::Entries)
                return;
            std::vector<SmbContainerEntry> read;
            if (!ReadContainerEntries(payload, read))
                malformed = true;
            for (SmbContainerEntry& entry : read) {
                TShareInfo share;
                share.ShareType = ShareTypeOf(entry.type, entry.name);
                share.ShareName = std::move(entry.name);
                share.ShareRemark = std::move(entry.comment);
                listed.push_back(std::move(share));
            }
        },
        parts.host);
    if (!answer.Ok())
        return failure(answer, parts, Level::ShareList, hostPath(parts.host));
    if (malformed)
        return Status::Error(hostPath(parts.host) + ": malformed share list");
    // Shares are appended, not replaced, and only when the whole list arrived.
    shares.insert(shares.end(), listed.begin(), listed.end());
    return Status::Ok();
}

// A target that names a share gives no shares and Ok. For a computer, the disk shares go to
// `shares` and the hidden ones to hidden_, which is reset on each such call; a failed ListShares
// returns its status with nothing added.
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
    // Trailing backslashes are cut but the leading two stay: "\\srv\" becomes "\\srv".
    while (prefix.size() > 2 && prefix.back() == '\\')
        prefix.pop_back();
    hidden_.clear();
    for (const auto& share : listed) {
        // The special bit is masked off, so C$ (disk plus special) passes this test and is sorted
        // out by its "$" below.
        if ((share.ShareType & ~kShareSpecial) != kShareDisk)
            continue; // printers, devices and IPC$ hold no files to walk
        // Hidden shares (C$, ADMIN$, print$) are left out, as the network browser leaves them
        // out: the files of C$ are mostly those of the visible shares again.
        (share.ShareName.ends_with('$') ? hidden_ : shares)
            .push_back(prefix + "\\" + share.ShareName);
    }
    return status;
}

Status SmbShareClient::List(const std::string& folder, std::vector<DirEntry>& entries,
                            const CancelToken* cancel) {
    entries.clear();
    SmbPathParts parts;
    if (!SplitSmbPath(folder, parts) || parts.share.empty())
        return Status::Error("'" + folder + "' is not a folder of a share");
    // cancel_ is kept for the Open, Read, Close and Remove calls that follow, which take no token
    // of their own.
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
            // The room left is maxEntries minus the entries so far, floored at 0 so it cannot
            // wrap: with a bound of 2,000,000 and 1,999,500 entries, a message of 1000 entries
            // ends the listing.
            if (count > maxEntries - std::min(maxEntries, entries.size())) {
                entries.clear();
                // shrink_to_fit frees the capacity as well, not just the entries.
                entries.shrink_to_fit();
                tooLong.Cancel();
                return;
            }
            // Stops at the first short read; an entry with an unsafe name is skipped without
            // ending the message.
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
                // Seconds of 0 or below give a lastWrite of 0; the nanoseconds go in as whole
                // milliseconds, 123456789 ns as 123.
                entry.lastWrite = seconds > 0 ? FromTimeT(static_cast<std::time_t>(seconds),
                                                          static_cast<int>(nanoseconds / 1000000))
                                              : 0;
                entries.push_back(std::move(entry));
            }
            malformed = malformed || !in.Ok();
        },
        parts.host);
    // The folder's file number is kept only for an Ok answer, else 0.
    listedFolderId_ = answer.Ok() ? static_cast<std::uint64_t>(answer.value) : 0;
    // Only the bound's own cancellation counts here; a stop through the caller's token is left to
    // the checks below.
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
        // A failure at the share's root is classed as ShareRoot, so a refusal there with a named
        // user reads as a refused log-on.
        return failure(answer, parts, parts.folders.empty() ? Level::ShareRoot : Level::Folder,
                       folder);
    }
    if (malformed) {
        entries.clear();
        return Status::Error(folder + ": malformed listing");
    }
    // Entries come back sorted by name, ignoring case, whatever order the server sent.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        return NameLessIgnoringCase(a.name, b.name);
    });
    return Status::Ok();
}

// The path needs a host, a share and at least one component below the share, the file itself; the
// returned source reads through this client until its destructor sends Close.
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
        status = failure(answer, parts, Level::Folder, path);
        return nullptr;
    }
    status = Status::Ok();
    std::optional<std::int64_t> size;
    // A negative value from the helper leaves the size unknown.
    if (answer.value >= 0)
        size = answer.value;
    return std::make_unique<SmbByteSource>(*this, parts.host, path, size);
}

// Deletes one file through the helper's Unlink; the same path rules as Open apply, and failures
// are classed at folder level.
Status SmbShareClient::Remove(const std::string& path) {
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts) || parts.share.empty() || parts.folders.empty())
        return Status::Error("'" + path + "' is not a file of a share");
    SmbMessageWriter out(SmbOp::Unlink);
    out.Text(parts.host).Text(parts.share).Text(parts.Rest());
    const SmbAnswer answer = request(out.Framed(), cancel_, {}, parts.host);
    if (!answer.Ok())
        return failure(answer, parts, Level::Folder, path);
    return Status::Ok();
}

} // namespace ferrisk
