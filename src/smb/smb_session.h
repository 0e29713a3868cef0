// SmbSession: the libsmbclient context of one ferrisk-smb helper process and the requests it
// serves. One session per process: libsmbclient is not safe with several threads, and its
// protocol range is process-wide, so browsing and file access run in helpers of their own.
#pragma once

#include "smb/domain_ticket.h"

#include <libsmbclient.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

/// Settings of a helper, from its command line.
struct SmbSessionSettings {
    bool browse = false;       ///< NT1 only: the protocol that workgroup browsing needs
    int port = 0;              ///< SMB port of the servers; 0 for the usual ones
    int timeoutMs = 20000;     ///< libsmbclient's time-out for an answer
    int probeTimeoutMs = 1500; ///< how long a host's SMB ports are tried before giving up
};

/// Serves the requests of the helper protocol with one libsmbclient context.
class SmbSession {
public:
    /// Sends one framed message back to the client.
    using Reply = std::function<void(std::string_view)>;

    SmbSession(const SmbSessionSettings& settings, Reply reply);
    ~SmbSession();
    SmbSession(const SmbSession&) = delete;
    SmbSession& operator=(const SmbSession&) = delete;

    /// False when libsmbclient could not be set up.
    bool Ready() const { return ctx_ != nullptr; }
    /// Serves one request; returns false when the request was malformed (the helper then ends).
    bool Serve(std::uint8_t op, const std::string& payload);

private:
    struct Credential {
        std::string server, share, user, password;
        bool ticket = false; ///< sign in with the domain ticket (user: whose it must be)
    };
    /// How the helper signed in to a server, for the reason of a refusal.
    enum class SignIn { Guest, Password, Ticket };

    static void authCallback(SMBCCTX* ctx, const char* server, const char* share, char* workgroup,
                             int workgroupLength, char* user, int userLength, char* password,
                             int passwordLength);
    /// The callback's work: chooses the sign-in for `server` and `share`, sets libsmbclient's
    /// Kerberos options for the connection it is about to make, and fills the log-on fields.
    void signIn(const char* server, const char* share, char* workgroup, int workgroupLength,
                char* user, int userLength, char* password, int passwordLength);
    const Credential* findCredential(const char* server, const char* share) const;
    /// The domain ticket of the user's credential cache, read on first use.
    const DomainTicket& ticket();
    /// Why a request to `share` of `host` cannot be made: it is to be signed in to with the
    /// domain ticket, there is no usable one and no password to use instead. Empty otherwise.
    std::string ticketProblemFor(const std::string& host, const std::string& share);

    std::string url(const std::string& host, const std::string& share,
                    const std::string& rest) const;
    /// The URL of the file `rest` of a share: url() without the "/" it puts after a folder.
    std::string fileUrl(const std::string& host, const std::string& share,
                        const std::string& rest) const;
    /// What the helper knows of one host: where to reach it and whether it answered.
    struct HostState {
        bool probed = false;
        int probeError = 0;        ///< 0, or why the SMB ports did not answer
        std::int64_t waitedMs = 0; ///< how long the probe waited for that answer
        bool unresolved = false;   ///< the system could not resolve the name (nor discovery)
        bool reached = false;      ///< a request to the host has succeeded
        std::string connectTo;     ///< the address put in URLs instead of the name, or empty
    };
    /// The host's state, probed on first use: 0 when `host` answers on an SMB port (or cannot be
    /// looked up here, which leaves the look-up to libsmbclient's own name resolution); an errno
    /// otherwise, after `waitedMs`.
    HostState& probeHost(const std::string& host);
    /// The error to report for a failed libsmbclient call on `host`: a host whose name nothing
    /// resolved and that was never reached is reported as such, not with libsmbclient's
    /// "connection refused".
    int hostError(const std::string& host, int error);
    /// Notes that a request to `host` succeeded.
    void reached(const std::string& host);
    /// The host as a URL names it: the address discovery learned when the name does not resolve.
    std::string urlHost(const std::string& host) const;

    void listContainer(const std::string& containerUrl, const std::string& host = {});
    void listFolder(const std::string& host, const std::string& share, const std::string& rest);
    void open(const std::string& host, const std::string& share, const std::string& rest);
    void unlink(const std::string& host, const std::string& share, const std::string& rest);
    void read(std::uint32_t maximum);
    void close();
    void done(int error, const std::string& message = {}, std::int64_t value = 0);
    /// done() for a failed libsmbclient call on `host` that took `sinceMs` milliseconds.
    void failed(const std::string& host, int error, const std::string& message,
                std::int64_t waitedMs);

    SmbSessionSettings settings_;
    Reply reply_;
    SMBCCTX* ctx_ = nullptr;
    std::vector<Credential> credentials_;
    std::optional<DomainTicket> ticket_;
    std::map<std::string, SignIn> signIns_; // server as libsmbclient named it (upper case)
    std::map<std::string, HostState> hosts_;            // host (upper case) -> state
    std::map<std::string, std::string> knownAddresses_; // host (upper case) -> IP address
    SMBCFILE* file_ = nullptr;
    // The Data message of a read, built in place and kept from read to read: the bytes are read
    // straight behind its header, so a read allocates, clears and copies nothing.
    std::string dataFrame_;
};

} // namespace ferrisk
