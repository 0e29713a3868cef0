// FtpClient: one FTP session over libcurl for the FTP source of the walk and for single-file
// downloads: log on, change folder, detailed listing, fetch a file into a local path or read it
// block by block, abort, disconnect.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "catalogues/search_ftp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The answer of one FTP operation.
struct FtpResult {
    /// Ok, or what failed with the host, the path and libcurl's reason.
    Status status;
    /// libcurl's result code (0 on success); kept so callers and tests can tell failures apart.
    int curlCode = 0;
    /// The operation was stopped by its cancellation token, its progress handler or Abort().
    bool cancelled = false;
    /// The failure concerns one remote file only (missing, unreadable, or the local copy could
    /// not be written); the session can go on with other files.
    bool fileOnly = false;
    /// The server itself can no longer be reached: the connection was refused or lost, or it
    /// did not answer within the time-outs. Every later request would fail the same way, each
    /// after its own time-out, as opposed to one folder or file being refused.
    bool serverLost = false;
    /// Why the server was refused, when it was: each wants the user, not another try.
    enum class Refusal { None, LogOn, UnknownHostKey, ChangedHostKey, Certificate };
    Refusal refusal = Refusal::None;
    /// With UnknownHostKey and ChangedHostKey the server's key ("SHA256:" and its hash in
    /// base64, as ssh shows it); with Certificate the SHA-256 fingerprint of the server's
    /// certificate (hex pairs joined by ":").
    std::string fingerprint;

    bool ok() const { return status.ok(); }
};

/// One FTP, FTPS or SFTP session. Every request travels over the same connection while the
/// server keeps it open; libcurl reconnects and logs on again when it has to. FTP: passive mode
/// (EPSV, then PASV), binary transfers; FTPS: the same after "AUTH TLS", with the data
/// connections encrypted too and the certificate verified; SFTP: the host key checked against
/// the known hosts file. One thread uses an object; only Abort() may be called from another.
/// The most bytes a copy of a file that the server gives as `listedSize` bytes long may have:
/// a little more, for a file that grew since (64 KiB, or a sixteenth of a large file), never
/// much more, so that a server that goes on sending fills no disk.
inline std::int64_t AllowedCopySize(std::int64_t listedSize) {
    return listedSize + std::max<std::int64_t>(64 * 1024, listedSize / 16);
}

class FtpClient {
public:
    /// Time limits of a session.
    struct Settings {
        /// Connecting and logging on (servers often delay a "530" reply by seconds).
        std::chrono::seconds connectTimeout{20};
        /// A reply that does not come, or a transfer that moves no byte, for this long fails.
        std::chrono::seconds stallTimeout{60};
        /// A listing longer than this fails rather than filling the memory.
        std::size_t maxListingBytes = std::size_t{64} << 20;
    };

    /// Told during a transfer how far it has come: (expected total or 0 when unknown, bytes
    /// so far). Returning false aborts the transfer.
    using ProgressHandler = std::function<bool(std::int64_t total, std::int64_t now)>;

    FtpClient();
    explicit FtpClient(Settings settings);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    /// The server: a host name or address, optionally with ":port" ("[v6]:port" for IPv6).
    void SetHost(std::string host) { host_ = std::move(host); }
    void SetUser(std::string user) { user_ = std::move(user); }
    void SetPassword(std::string password) { password_ = std::move(password); }
    const std::string& Host() const { return host_; }
    void SetProtocol(FileProtocol protocol) { protocol_ = protocol; }
    FileProtocol Protocol() const { return protocol_; }
    /// The server as the results name it: "ftp://", "ftps://" or "sftp://" and the host.
    std::string Address() const { return std::string(ProtocolScheme(protocol_)) + host_; }

    /// FTPS: a certificate trusted by its SHA-256 fingerprint although no authority of the
    /// system's store vouches for it (a self-signed server). It must still name the host.
    /// Empty: the system's store alone.
    void SetTrustedCertificate(const std::string& fingerprint) {
        trustedCertificate_ = NormalCertificateFingerprint(fingerprint);
    }
    /// SFTP: a host key that the known hosts file lacks, accepted because the user confirmed
    /// its fingerprint ("SHA256:..."); once seen, it is added to the known hosts file. A key
    /// that differs from the one the file holds for the host is never accepted.
    void SetAcceptedHostKey(const std::string& fingerprint) {
        acceptedHostKey_ = NormalHostKeyFingerprint(fingerprint);
    }
    /// SFTP: the known hosts file (default: ~/.ssh/known_hosts).
    void SetKnownHostsFile(std::string path) { knownHosts_ = std::move(path); }
    /// ~/.ssh/known_hosts of the user ($HOME).
    static std::string DefaultKnownHostsFile();
    /// "AB:CD:..." (upper-case hex pairs) of a fingerprint typed with or without the colons,
    /// with or without a "SHA256:" in front; empty when it is not 32 bytes in hex.
    static std::string NormalCertificateFingerprint(const std::string& text);
    /// "SHA256:" and the base64 hash of a host key fingerprint given with or without that
    /// prefix (and with or without base64's "=" padding); empty when it is not one.
    static std::string NormalHostKeyFingerprint(const std::string& text);

    /// Called while a file is fetched (and with the cancellation token checked at least every
    /// 100 ms, also while the server is silent). Empty: no handler.
    void SetProgressHandler(ProgressHandler handler) { progress_ = std::move(handler); }

    /// Connects and logs on; the current folder becomes "/".
    FtpResult Connect(const CancelToken* cancel = nullptr);
    /// Makes `path` ("/a/b", "/" or empty for the root) the current folder. The folder is
    /// entered with the next listing or fetch, which fails when it cannot be entered.
    FtpResult ChangeFolder(const std::string& path);
    /// The current folder ("/" for the root).
    const std::string& CurrentFolder() const { return folder_; }
    /// The detailed listing (LIST) of the current folder, one line per entry, line ends removed.
    FtpResult List(std::vector<std::string>& lines, const CancelToken* cancel = nullptr);
    /// The detailed listing (LIST) of the current folder as it arrives: `onData` gets its bytes
    /// piece by piece, and the client keeps none of them. A listing longer than
    /// Settings::maxListingBytes fails when it grows past that bound.
    FtpResult ListStream(const std::function<void(std::string_view)>& onData,
                         const CancelToken* cancel = nullptr);
    /// The size the server gives for `name` in the current folder (SIZE); nothing when it
    /// gives none.
    std::optional<std::int64_t> FileSize(const std::string& name,
                                         const CancelToken* cancel = nullptr);
    /// Fetches `name` (an entry of the current folder) into `localPath`, replacing that file,
    /// without resuming. The local file is opened without following a symbolic link. On any
    /// failure, cancelling included, the local file is removed.
    /// At most `maxBytes` are written (a negative value: no bound): a server that sends more
    /// than that fails the transfer, which then concerns this file only.
    FtpResult Get(const std::string& name, const std::string& localPath,
                  const CancelToken* cancel = nullptr, std::int64_t maxBytes = -1);
    /// Starts fetching `name` (an entry of the current folder) to be read with Read, block by
    /// block, as it arrives: nothing is written anywhere, and no more than a little is held
    /// ahead of the reader (the transfer waits for it). At most `maxBytes` may come: a server
    /// that sends more fails the transfer, which then concerns this file only. `cancel` ends
    /// the transfer while it is read. Any other request ends the transfer first.
    FtpResult OpenRead(const std::string& name, std::int64_t maxBytes,
                       const CancelToken* cancel = nullptr);
    /// The next bytes of the file opened with OpenRead: up to `buffer.size()`, as many as have
    /// come, waiting for at least one. 0 at the end of the file, or when the transfer failed;
    /// `result` says which (and is a failure when no file is open).
    std::size_t Read(std::span<char> buffer, FtpResult& result);
    /// Ends the transfer opened with OpenRead. A file not read to its end is fetched to the
    /// end and dropped when little of it is left, which keeps the session; otherwise the
    /// transfer is cut off, and with it the connection (the next request logs on again).
    void CloseRead();
    /// Ends the transfer in progress (callable from any thread); it fails as cancelled.
    void Abort();
    /// Closes the session (QUIT). The next request connects again.
    void Disconnect();

    /// The URL of `path` on `host`: "ftp://host/%2F" followed by the path's parts, each
    /// percent-encoded (blanks, "%", "#", "?", non-ASCII bytes...), and a final "/" for a
    /// folder. The "%2F" makes the path absolute rather than relative to the log-on folder.
    static std::string UrlOf(const std::string& host, const std::string& path, bool folder);
    /// The same for `protocol`: FTPS addresses are those of FTP (TLS is asked for with "AUTH
    /// TLS" on the FTP port); SFTP addresses are "sftp://host" and the path, where a path
    /// that begins with "/~" is below the user's home folder.
    static std::string UrlOf(FileProtocol protocol, const std::string& host,
                             const std::string& path, bool folder);
    /// True for a host text that can be put into a URL as it is: letters, digits, ".", "-",
    /// "_", and ":" or brackets for a port or an IPv6 address.
    static bool IsValidHost(const std::string& host);

private:
    struct Handles;
    enum class Request { Connect, List, Size, Get };
    /// How driving a request stopped.
    enum class Driven { Done, Cancelled, Ready };
    /// `path` is the remote path the request is about (for messages).
    FtpResult perform(Request request, const std::string& path, bool folder,
                      const CancelToken* cancel);
    /// Sets up `request` and hands it to the multi handle; a failure when it cannot start.
    FtpResult begin(Request request, const std::string& path, bool folder);
    /// Runs the request begun until it ends, is cancelled or aborted, or `ready` holds.
    Driven drive(Request request, const CancelToken* cancel, const std::function<bool()>& ready);
    /// Takes the request off the multi handle and says how it went.
    FtpResult finish(Request request, const std::string& path, bool cancelled);
    /// CloseRead; without `drain` the rest of the file is never waited for.
    void closeRead(bool drain);
    /// libcurl's write callback: stores the data of a listing or of a fetched file.
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self);
    /// The options of FTPS and SFTP requests, and libcurl's and OpenSSL's checks of the
    /// server's host key and certificate.
    struct Secure;
    /// Sets libcurl's easy handle `easy` up for FTPS or SFTP (Secure); nothing for FTP.
    void setUpSecure(void* easy);
    /// What a refused request says to the user; `transferError` is libcurl's own message of the
    /// request (empty when it gave none).
    void explainRefusal(FtpResult& result, int code, const char* transferError) const;
    FtpResult failure(const std::string& what, int code, const std::string& detail) const;
    void ensureHandles();

    Settings settings_;
    std::string host_, user_, password_;
    FileProtocol protocol_ = FileProtocol::Ftp;
    std::string trustedCertificate_, acceptedHostKey_, knownHosts_;
    // What the last connection's checks saw, for the message of a refusal.
    std::string seenCertificate_, certificateProblem_, seenHostKey_;
    FtpResult::Refusal hostKeyRefusal_ = FtpResult::Refusal::None;
    std::chrono::steady_clock::time_point lastData_; // SFTP: the last byte the request got
    std::string folder_ = "/";
    ProgressHandler progress_;
    Handles* handles_ = nullptr;
    std::mutex handlesMutex_; // Abort() against Disconnect()
    std::atomic<bool> abort_{false};

    // Where the current request writes its data.
    const std::function<void(std::string_view)>* listing_ = nullptr;
    std::size_t listedBytes_ = 0;
    int fd_ = -1;
    bool tooLong_ = false;
    bool writeFailed_ = false;
    bool tooLarge_ = false;
    std::int64_t maxGetBytes_ = -1;
    std::int64_t gotBytes_ = 0;
    std::int64_t size_ = -1;
    int code_ = 0; // libcurl's result of the request that ended

    // The file opened with OpenRead: bytes received and not read yet, from `pendingAt_` on.
    bool reading_ = false;
    bool readDone_ = false; // the transfer ended; `readResult_` says how
    bool paused_ = false;   // the transfer waits for the reader
    std::string readPath_;
    std::string pending_;
    std::size_t pendingAt_ = 0;
    const CancelToken* readCancel_ = nullptr;
    FtpResult readResult_;
};

} // namespace ferrisk
