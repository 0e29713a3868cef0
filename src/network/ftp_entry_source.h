// FtpEntrySource: an FTP server as a source of folder listings and file contents for the walk,
// over one logged-on FtpClient session. Listings are parsed as they arrive and keep only the
// compact entries of files and folders; contents stream block by block to the content tests.
#pragma once

#include "engine/walk/entry_source.h"
#include "network/ftp_client.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

/// The folder the walk of `server` starts in, as the walk gives folders ("/a/b/"): its stored
/// folder, or without one the log-on folder: "/" of an FTP server, "/~/" (the user's home) of
/// an SFTP server. A stored folder with a "." or ".." part starts nowhere but the log-on folder.
std::string StartFolder(const TSearchFTP::Server& server);

class FtpEntrySource : public EntrySource {
public:
    /// Reads through `client`, which is logged on and outlives the source.
    explicit FtpEntrySource(FtpClient& client);
    ~FtpEntrySource() override;
    FtpEntrySource(const FtpEntrySource&) = delete;
    FtpEntrySource& operator=(const FtpEntrySource&) = delete;

    /// The files and folders of `folder` ("/" for the root, "/a/b/" below it) in listing order.
    /// Links are left out (they are neither searched nor followed), and so is every name that
    /// is not one plain path part ("", ".", "..", "a/b"): it would climb out of the folder or
    /// walk it again. Dates are the listing's, in local time. A listing longer than the
    /// client's bound fails.
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override;
    /// Streams a file whose size the server gives (SIZE); a file without one is refused.
    std::unique_ptr<ByteSource> Open(const std::string& path, Status& status) override;
    /// Streams a listed file: at most its listed size and a small margin (AllowedCopySize).
    std::unique_ptr<ByteSource> OpenEntry(const std::string& folder, const DirEntry& entry,
                                          Status& status) override;
    char Separator() const override { return '/'; }

    /// True once the server itself was lost (it refused, dropped or stopped answering the
    /// connection): every later request fails at once, instead of after its own time-out.
    bool ServerLost() const { return !lost_.empty(); }

private:
    class FileBytes;
    /// Starts the transfer of `name` of the current folder, of at most `maxBytes`.
    std::unique_ptr<ByteSource> openFile(const std::string& name, std::int64_t maxBytes,
                                         std::optional<std::int64_t> size, Status& status);
    /// Keeps what a failed request says of the server.
    void noteFailure(const FtpResult& result);

    FtpClient& client_;
    // The walker's token from its latest listing: reads, which get none, use it, so that a
    // stop also ends a transfer that waits on the server.
    const CancelToken* cancel_ = nullptr;
    std::string lost_; // why the server is lost; empty while it answers
};

} // namespace ferrisk
