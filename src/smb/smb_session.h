// SmbSession: the libsmbclient context of one ferrisk-smb helper process and the requests it
// serves. One session per process: libsmbclient is not safe with several threads, and its
// protocol range is process-wide, so browsing and file access run in helpers of their own.
#pragma once

#include <libsmbclient.h>

#include <cstdint>
#include <functional>
#include <map>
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
    using Reply = std::function<void(const std::string&)>;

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
    };

    static void authCallback(SMBCCTX* ctx, const char* server, const char* share, char* workgroup,
                             int workgroupLength, char* user, int userLength, char* password,
                             int passwordLength);
    const Credential* findCredential(const char* server, const char* share) const;

    std::string url(const std::string& host, const std::string& share,
                    const std::string& rest) const;
    /// The URL of the file `rest` of a share: url() without the "/" it puts after a folder.
    std::string fileUrl(const std::string& host, const std::string& share,
                        const std::string& rest) const;
    /// 0 when `host` answers on an SMB port (or cannot be looked up here, which leaves the
    /// look-up to libsmbclient's own name resolution); an errno otherwise.
    int probeHost(const std::string& host);

    void listContainer(const std::string& containerUrl);
    void listFolder(const std::string& host, const std::string& share, const std::string& rest);
    void open(const std::string& host, const std::string& share, const std::string& rest);
    void unlink(const std::string& host, const std::string& share, const std::string& rest);
    void read(std::uint32_t maximum);
    void close();
    void done(int error, const std::string& message = {}, std::int64_t value = 0);

    SmbSessionSettings settings_;
    Reply reply_;
    SMBCCTX* ctx_ = nullptr;
    std::vector<Credential> credentials_;
    std::map<std::string, int> probed_; // host (upper case) -> probe result
    SMBCFILE* file_ = nullptr;
};

} // namespace ferrisk
