// SmbSession: libsmbclient calls behind the helper protocol.
#include "smb/smb_session.h"

#include "base/ascii_case.h"
#include "base/ip_literal.h"
#include "network/smb_message_reader.h"
#include "network/smb_message_writer.h"
#include "network/smb_names.h"
#include "network/smb_protocol.h"
#include "network/socket_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

void copyInto(char* out, int capacity, const std::string& text) {
    if (capacity <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Percent-encodes one URL component the way libsmbclient decodes it: letters, digits, "-", "."
// and "_" stay, every other byte (also "%", "$", spaces and UTF-8 sequences) becomes %XX.
std::string encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            u == '-' || u == '.' || u == '_') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    return out;
}

// A host name travels unencoded in the URL, so it may hold nothing that ends or changes the
// authority part of the URL. An IPv6 address in brackets goes into the URL in its
// ipv6-literal.net form, which holds none of those characters.
bool usableHost(const std::string& host) {
    if (Ipv6OfHost(host))
        return true;
    if (!IsSafeSmbName(host))
        return false;
    return host.find_first_of("@:%?#; ") == std::string::npos;
}

// An address rather than a name ("10.0.0.5", "fe80::1"): a Kerberos ticket is for a name.
bool isAddressLiteral(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 || host.find(':') != std::string::npos;
}

// Tries a TCP connection to `address` within `timeoutMs`: 0 on success, else an errno.
int tryConnect(const SocketAddress& address, int timeoutMs) {
    const int fd =
        ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
        if (errno != EINPROGRESS) {
            result = errno;
        } else {
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, timeoutMs);
            if (n == 0) {
                result = ETIMEDOUT;
            } else if (n < 0) {
                result = errno;
            } else {
                socklen_t size = sizeof result;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0)
                    result = errno;
            }
        }
    }
    ::close(fd);
    return result;
}

// What libsmbclient is given for an address: IPv4 as it is, IPv6 in its ipv6-literal.net form.
std::string urlFormOf(const std::string& address) {
    return IsIpv6Address(address) ? Ipv6LiteralNetName(address) : address;
}

std::int64_t millisecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

// Errors that say the host could not be reached at all.
bool unreachableError(int error) {
    switch (error) {
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// The entries of a listing sent as they are read, kSmbEntriesPerMessage to a message.
class EntryMessages {
public:
    explicit EntryMessages(const SmbSession::Reply& reply) : reply_(reply) {}

    /// Adds the entry whose fields `item` holds.
    void Add(SmbMessageWriter& item) {
        body_ += item.Framed().substr(5);
        if (++count_ == kSmbEntriesPerMessage)
            Flush();
    }
    /// Sends the entries added since the last message, if any.
    void Flush() {
        if (count_ == 0)
            return;
        SmbMessageWriter out(SmbOp::Entries);
        out.U32(count_).Bytes(body_);
        reply_(out.Framed());
        count_ = 0;
        body_.clear();
    }

private:
    const SmbSession::Reply& reply_;
    std::uint32_t count_ = 0;
    std::string body_;
};

} // namespace

SmbSession::SmbSession(const SmbSessionSettings& settings, Reply reply)
    : settings_(settings), reply_(std::move(reply)) {
    ctx_ = smbc_new_context();
    if (!ctx_)
        return;
    smbc_setDebug(ctx_, 0);
    smbc_setOptionUserData(ctx_, this);
    smbc_setFunctionAuthDataWithContext(ctx_, &SmbSession::authCallback);
    smbc_setOptionUseKerberos(ctx_, 0);
    smbc_setOptionFallbackAfterKerberos(ctx_, 1);
    smbc_setOptionUseCCache(ctx_, 0);
    smbc_setTimeout(ctx_, settings_.timeoutMs);
    if (!smbc_init_context(ctx_)) {
        smbc_free_context(ctx_, 1);
        ctx_ = nullptr;
        return;
    }
    // Workgroup and server lists come from the browse service, which only speaks NT1; with the
    // default protocol range "smb://" lists nothing. The range is process-wide, so a browsing
    // helper does nothing else.
    if (settings_.browse)
        smbc_setOptionProtocols(ctx_, "NT1", "NT1");
}

SmbSession::~SmbSession() {
    close();
    if (ctx_)
        smbc_free_context(ctx_, 1);
}

void SmbSession::authCallback(SMBCCTX* ctx, const char* server, const char* share, char* workgroup,
                              int workgroupLength, char* user, int userLength, char* password,
                              int passwordLength) {
    if (auto* self = static_cast<SmbSession*>(smbc_getOptionUserData(ctx))) {
        self->signIn(server, share, workgroup, workgroupLength, user, userLength, password,
                     passwordLength);
        return;
    }
    copyInto(user, userLength, "");
    copyInto(password, passwordLength, "");
}

void SmbSession::signIn(const char* server, const char* share, char* workgroup,
                        int workgroupLength, char* user, int userLength, char* password,
                        int passwordLength) {
    const std::string asked = server ? server : "";
    const Credential* credential = findCredential(server, share);
    // libsmbclient reads its Kerberos options when it makes the connection it asked the
    // callback for, so they are chosen here, per server. A resource marked for the ticket uses
    // it when it is valid and for the stored user (ticketProblemFor has refused the request
    // when it is not and no password is stored); a resource without a credential uses a valid
    // ticket when the server is named (a ticket is for a name, never an address) and otherwise
    // signs in as a guest, as it always did.
    bool kerberos = false;
    if (credential && credential->ticket)
        kerberos = ticket().state == DomainTicket::State::Valid &&
                   TicketIsFor(ticket(), credential->user);
    else if (!credential)
        kerberos = ticket().state == DomainTicket::State::Valid && !isAddressLiteral(asked);
    smbc_setOptionUseKerberos(ctx_, kerberos ? 1 : 0);
    // Without a stored credential a server that does not take the ticket is still tried as a
    // guest; a resource marked for the ticket never ends as a guest.
    smbc_setOptionFallbackAfterKerberos(ctx_, kerberos && !credential ? 1 : 0);
    smbc_setOptionNoAutoAnonymousLogin(ctx_, credential && credential->ticket ? 1 : 0);
    SignIn how = SignIn::Guest;
    if (kerberos) {
        how = SignIn::Ticket;
        copyInto(user, userLength, ticket().principal);
        copyInto(password, passwordLength, "");
    } else if (credential && !credential->user.empty()) {
        how = SignIn::Password;
        std::string name = credential->user;
        if (const std::size_t slash = name.find_first_of("\\/"); slash != std::string::npos) {
            copyInto(workgroup, workgroupLength, name.substr(0, slash));
            name.erase(0, slash + 1);
        }
        copyInto(user, userLength, name);
        copyInto(password, passwordLength, credential->password);
    } else {
        // Resources without stored credentials get none: an anonymous (guest) log-on.
        copyInto(user, userLength, "");
        copyInto(password, passwordLength, "");
    }
    signIns_[AsciiUpper(asked)] = how;
}

const DomainTicket& SmbSession::ticket() {
    if (!ticket_)
        ticket_ = ReadDomainTicket(static_cast<std::int64_t>(std::time(nullptr)));
    return *ticket_;
}

std::string SmbSession::ticketProblemFor(const std::string& host, const std::string& share) {
    const Credential* credential = findCredential(host.c_str(), share.c_str());
    if (!credential || !credential->ticket || !credential->password.empty())
        return {};
    return TicketProblem(ticket(), credential->user);
}

const SmbSession::Credential* SmbSession::findCredential(const char* server,
                                                         const char* share) const {
    // A credential for a share first, then one for the whole server. libsmbclient asks many
    // times per walk, so this stays a plain scan of a handful of entries.
    const Credential* serverWide = nullptr;
    const char* asked = server ? server : "";
    for (const auto& c : credentials_) {
        // A host reached at a learned address is asked for under that address.
        if (!EqualsNoCaseAscii(asked, c.server) && !EqualsNoCaseAscii(asked, urlHost(c.server)))
            continue;
        if (c.share.empty()) {
            if (!serverWide)
                serverWide = &c;
        } else if (EqualsNoCaseAscii(share ? share : "", c.share)) {
            return &c;
        }
    }
    return serverWide;
}

std::string SmbSession::url(const std::string& host, const std::string& share,
                            const std::string& rest) const {
    std::string u = "smb://" + urlHost(host);
    if (settings_.port > 0) {
        u += ':';
        u += std::to_string(settings_.port);
    }
    u += "/";
    if (!share.empty()) {
        u += encode(share) + "/";
        std::size_t start = 0;
        while (start < rest.size()) {
            std::size_t end = rest.find('\\', start);
            if (end == std::string::npos)
                end = rest.size();
            if (end > start)
                u += encode(rest.substr(start, end - start)) + "/";
            start = end + 1;
        }
    }
    return u;
}

SmbSession::HostState& SmbSession::probeHost(const std::string& host) {
    HostState& state = hosts_[AsciiUpper(host)];
    if (state.probed)
        return state;
    state.probed = true;
    // libsmbclient waits about 10 s for a host that does not answer, whatever its time-out
    // says; a short connect to the SMB ports first tells a dead host in a second or two.
    SocketAddress address;
    if (const auto v6 = Ipv6OfHost(host)) {
        // An IPv6 address named in brackets: libsmbclient takes it in its ipv6-literal.net form.
        if (!NumericSocketAddress(*v6, address)) {
            state.unresolved = true;
            return state;
        }
        state.connectTo = Ipv6LiteralNetName(*v6);
    } else if (!ResolvedSocketAddress(host, AF_INET, address) &&
               !ResolvedSocketAddress(host, AF_INET6, address)) {
        const auto known = knownAddresses_.find(AsciiUpper(host));
        if (known == knownAddresses_.end() || !NumericSocketAddress(known->second, address)) {
            // Left to libsmbclient, whose NetBIOS look-up may still know the name.
            state.unresolved = true;
            return state;
        }
        // A computer that network discovery found by name, on a network where nothing resolves
        // that name (no NetBIOS name service, no DNS entry): it is reached at the address the
        // discovery learned, and libsmbclient is given that address.
        state.connectTo = urlFormOf(known->second);
    }
    std::vector<int> ports;
    if (settings_.port > 0)
        ports.push_back(settings_.port);
    else
        ports = {445, 139};
    const auto since = std::chrono::steady_clock::now();
    for (const int port : ports) {
        SetSocketPort(address, port);
        state.probeError = tryConnect(address, settings_.probeTimeoutMs);
        if (state.probeError == 0)
            break;
    }
    state.waitedMs = millisecondsSince(since);
    return state;
}

int SmbSession::hostError(const std::string& host, int error) {
    const auto found = hosts_.find(AsciiUpper(host));
    if (found != hosts_.end() && found->second.unresolved && !found->second.reached &&
        unreachableError(error))
        return static_cast<int>(kSmbErrorNameNotResolved);
    return error;
}

void SmbSession::reached(const std::string& host) {
    if (!host.empty())
        hosts_[AsciiUpper(host)].reached = true;
}

std::string SmbSession::urlHost(const std::string& host) const {
    const auto found = hosts_.find(AsciiUpper(host));
    if (found != hosts_.end() && !found->second.connectTo.empty())
        return found->second.connectTo;
    if (const auto v6 = Ipv6OfHost(host))
        return Ipv6LiteralNetName(*v6);
    return host;
}

void SmbSession::failed(const std::string& host, int error, const std::string& message,
                        std::int64_t waitedMs) {
    if (!host.empty() && (error == EACCES || error == EPERM)) {
        const auto how = signIns_.find(AsciiUpper(urlHost(host)));
        if (how != signIns_.end() && how->second == SignIn::Ticket) {
            done(static_cast<int>(kSmbErrorTicketRefused), ticket().principal, waitedMs);
            return;
        }
        // A guest refused by a server of a Kerberos realm, or by any server while the user's
        // ticket has expired, is told that a ticket is missing: that is what the user can mend.
        const bool guest = how == signIns_.end() || how->second == SignIn::Guest;
        if (guest && !findCredential(host.c_str(), nullptr) &&
            (ticket().state == DomainTicket::State::Expired || HostInKerberosRealm(host))) {
            done(static_cast<int>(kSmbErrorNoTicket), TicketProblem(ticket(), {}), waitedMs);
            return;
        }
    }
    done(host.empty() ? error : hostError(host, error), message, waitedMs);
}

bool SmbSession::Serve(std::uint8_t op, const std::string& payload) {
    SmbMessageReader in(payload);
    switch (static_cast<SmbOp>(op)) {
    case SmbOp::SetCredentials:
    case SmbOp::SetTicketCredentials: {
        Credential c;
        c.ticket = static_cast<SmbOp>(op) == SmbOp::SetTicketCredentials;
        c.server = in.Text();
        c.share = in.Text();
        c.user = in.Text();
        c.password = in.Text();
        if (!in.Ok())
            return false;
        // A newer credential for the same resource replaces the older one.
        std::erase_if(credentials_, [&](const Credential& old) {
            return EqualsNoCaseAscii(old.server, c.server) &&
                   EqualsNoCaseAscii(old.share, c.share);
        });
        credentials_.push_back(std::move(c));
        done(0);
        return true;
    }
    case SmbOp::ListShares: {
        const std::string host = in.Text();
        if (!in.Ok())
            return false;
        if (!usableHost(host)) {
            done(EINVAL, "not a usable host name");
            return true;
        }
        if (const HostState& state = probeHost(host); state.probeError) {
            done(state.probeError, "no SMB service answers", state.waitedMs);
            return true;
        }
        if (const std::string problem = ticketProblemFor(host, {}); !problem.empty()) {
            done(static_cast<int>(kSmbErrorNoTicket), problem);
            return true;
        }
        listContainer(url(host, {}, {}), host);
        return true;
    }
    case SmbOp::ListWorkgroups:
        listContainer("smb://");
        return true;
    case SmbOp::ListServers: {
        const std::string workgroup = in.Text();
        if (!in.Ok())
            return false;
        if (!IsSafeSmbName(workgroup)) {
            done(EINVAL, "not a usable workgroup name");
            return true;
        }
        listContainer("smb://" + encode(workgroup) + "/");
        return true;
    }
    case SmbOp::ListFolder:
    case SmbOp::Open:
    case SmbOp::Unlink: {
        const std::string host = in.Text();
        const std::string share = in.Text();
        const std::string rest = in.Text();
        if (!in.Ok())
            return false;
        if (!usableHost(host) || share.empty()) {
            done(EINVAL, "not a share path");
            return true;
        }
        if (const HostState& state = probeHost(host); state.probeError) {
            done(state.probeError, "no SMB service answers", state.waitedMs);
            return true;
        }
        if (const std::string problem = ticketProblemFor(host, share); !problem.empty()) {
            done(static_cast<int>(kSmbErrorNoTicket), problem);
            return true;
        }
        if (static_cast<SmbOp>(op) == SmbOp::ListFolder)
            listFolder(host, share, rest);
        else if (rest.empty())
            done(EISDIR, "not a file of the share");
        else if (static_cast<SmbOp>(op) == SmbOp::Open)
            open(host, share, rest);
        else
            unlink(host, share, rest);
        return true;
    }
    case SmbOp::SetHostAddress: {
        const std::string host = in.Text();
        const std::string address = in.Text();
        if (!in.Ok())
            return false;
        SocketAddress parsed;
        if (!usableHost(host) || !NumericSocketAddress(address, parsed)) {
            done(EINVAL, "not a host name and an IP address");
            return true;
        }
        knownAddresses_[AsciiUpper(host)] = address;
        hosts_.erase(AsciiUpper(host)); // probed again, at the new address
        done(0);
        return true;
    }
    case SmbOp::Read: {
        const std::uint32_t maximum = in.U32();
        if (!in.Ok())
            return false;
        read(maximum);
        return true;
    }
    case SmbOp::Close:
        close();
        done(0);
        return true;
    default:
        return false;
    }
}

void SmbSession::listContainer(const std::string& containerUrl, const std::string& host) {
    const auto since = std::chrono::steady_clock::now();
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx_)(ctx_, containerUrl.c_str());
    if (!dir) {
        failed(host, errno ? errno : EIO, "cannot list " + containerUrl, millisecondsSince(since));
        return;
    }
    reached(host);
    auto readdir = smbc_getFunctionReaddir(ctx_);
    EntryMessages entries(reply_);
    while (const smbc_dirent* entry = readdir(ctx_, dir)) {
        const std::string name(entry->name);
        if (!IsSafeSmbName(name))
            continue;
        SmbMessageWriter item(SmbOp::Entries); // only used to encode the fields
        item.U32(entry->smbc_type).Text(name).Text(entry->comment ? entry->comment : "");
        entries.Add(item);
    }
    entries.Flush();
    smbc_getFunctionClosedir(ctx_)(ctx_, dir);
    done(0);
}

void SmbSession::listFolder(const std::string& host, const std::string& share,
                            const std::string& rest) {
    const std::string folderUrl = url(host, share, rest);
    const auto since = std::chrono::steady_clock::now();
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx_)(ctx_, folderUrl.c_str());
    if (!dir) {
        failed(host, errno ? errno : EIO, "cannot open folder", millisecondsSince(since));
        return;
    }
    reached(host);
    // readdirplus2 gives sizes, times and the DOS attribute bits in the listing itself: one
    // round trip per folder instead of a stat per entry.
    auto readdirplus2 = smbc_getFunctionReaddirPlus2(ctx_);
    EntryMessages entries(reply_);
    // No stat buffer: filling one costs libsmbclient a look-up of its settings by name for
    // every entry, which made listings several times slower than the network exchange.
    while (const libsmb_file_info* info = readdirplus2(ctx_, dir, nullptr)) {
        if (!info->name)
            continue;
        const std::string name(info->name);
        if (!IsSafeSmbName(name))
            continue; // also "." and ".."
        SmbMessageWriter item(SmbOp::Entries);
        item.Text(name)
            .U16(info->attrs)
            .I64(static_cast<std::int64_t>(info->size))
            .I64(static_cast<std::int64_t>(info->mtime_ts.tv_sec))
            .U32(static_cast<std::uint32_t>(info->mtime_ts.tv_nsec));
        entries.Add(item);
    }
    entries.Flush();
    smbc_getFunctionClosedir(ctx_)(ctx_, dir);
    // The folder's own file number: a link on the server that leads back to a folder above
    // (loop -> .) shows that folder's number again, which is how the walker notices the loop.
    struct stat st {};
    std::int64_t id = 0;
    if (smbc_getFunctionStat(ctx_)(ctx_, fileUrl(host, share, rest).c_str(), &st) == 0)
        id = static_cast<std::int64_t>(st.st_ino);
    done(0, {}, id);
}

std::string SmbSession::fileUrl(const std::string& host, const std::string& share,
                                const std::string& rest) const {
    std::string u = url(host, share, rest);
    u.pop_back();
    return u;
}

void SmbSession::open(const std::string& host, const std::string& share, const std::string& rest) {
    close();
    const std::string target = fileUrl(host, share, rest);
    errno = 0;
    const auto since = std::chrono::steady_clock::now();
    file_ = smbc_getFunctionOpen(ctx_)(ctx_, target.c_str(), O_RDONLY, 0);
    if (!file_) {
        failed(host, errno ? errno : EIO, "cannot open file", millisecondsSince(since));
        return;
    }
    struct stat st {};
    std::int64_t size = -1;
    if (smbc_getFunctionFstat(ctx_)(ctx_, file_, &st) == 0)
        size = static_cast<std::int64_t>(st.st_size);
    done(0, {}, size);
}

void SmbSession::unlink(const std::string& host, const std::string& share,
                        const std::string& rest) {
    close(); // servers refuse to delete a file that is still open
    const std::string target = fileUrl(host, share, rest);
    errno = 0;
    if (smbc_getFunctionUnlink(ctx_)(ctx_, target.c_str()) != 0) {
        done(errno ? errno : EIO, "cannot delete file");
        return;
    }
    done(0);
}

void SmbSession::read(std::uint32_t maximum) {
    if (!file_) {
        done(EBADF, "no file is open");
        return;
    }
    const std::size_t wanted = std::min(std::max<std::uint32_t>(maximum, 1), kSmbMaxRead);
    if (dataFrame_.size() < kFrameHeader + wanted)
        dataFrame_.resize(kFrameHeader + wanted);
    errno = 0;
    const ssize_t n =
        smbc_getFunctionRead(ctx_)(ctx_, file_, dataFrame_.data() + kFrameHeader, wanted);
    if (n < 0) {
        done(errno ? errno : EIO, "cannot read file");
        return;
    }
    reply_(FrameInPlace(dataFrame_, SmbOp::Data, static_cast<std::size_t>(n)));
    done(0);
}

void SmbSession::close() {
    if (file_ && ctx_)
        smbc_getFunctionClose(ctx_)(ctx_, file_);
    file_ = nullptr;
}

void SmbSession::done(int error, const std::string& message, std::int64_t value) {
    SmbMessageWriter out(SmbOp::Done);
    out.U32(static_cast<std::uint32_t>(error)).Text(message).I64(value);
    reply_(out.Framed());
}

} // namespace ferrisk
