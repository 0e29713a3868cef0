// FtpEntrySource: folder listings and file contents of an FTP server for the walk.
#include "network/ftp_entry_source.h"

#include "network/ftp_listing_reader.h"

namespace ferrisk {
namespace {

/// "/a/b/" as the client takes a folder ("/a/b"; "/" for the root).
std::string clientFolder(std::string folder) {
    // Trailing slashes are dropped but a lone "/" stays, so "/a/b/" becomes "/a/b" and "/" stays
    // "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // An empty folder also becomes the root "/".
    return folder.empty() ? "/" : folder;
}

} // namespace

// Rebuilds the stored folder part by part between slashes, so runs of slashes collapse: "a//b"
// gives "/a/b/". A NUL byte or a "." or ".." part gives the log-on folder instead.
std::string StartFolder(const TSearchFTP::Server& server) {
    const std::string logOn = server.protocol == FileProtocol::Sftp ? "/~/" : "/";
    std::string folder = server.folder;
    if (folder.empty() || folder.find('\0') != std::string::npos)
        return logOn;
    if (folder.front() != '/')
        folder.insert(folder.begin(), '/');
    std::string start = "/";
    std::size_t at = 1;
    // The bound includes the size, so the part after the last slash is taken too; "end + 1" steps
    // past that slash.
    while (at <= folder.size()) {
        std::size_t end = folder.find('/', at);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(at, end - at);
        if (part == "." || part == "..")
            return logOn;
        if (!part.empty())
            start += part + "/";
        at = end + 1;
    }
    return start;
}

/// A file of the server read as it arrives; the client has one transfer at a time, which ends
/// with this object.
class FtpEntrySource::FileBytes : public ByteSource {
public:
    // Holds a reference to its source, so it must be released before the source is destroyed.
    FileBytes(FtpEntrySource& source, std::optional<std::int64_t> size)
        : source_(source), size_(size) {}
    // Closing the read here ends the client's single transfer, so the next file can only be opened
    // after this object is gone.
    ~FileBytes() override { source_.client_.CloseRead(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    ReadResult Read(std::span<char> buffer) override {
        FtpResult result;
        const std::size_t count = source_.client_.Read(buffer, result);
        // Bytes already read are handed over with an Ok status even if the client reports a
        // failure; an error is returned only by a read that yields nothing.
        if (count == 0 && !result.ok()) {
            source_.noteFailure(result);
            return {0, result.status};
        }
        return {count, Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override { return size_; }

private:
    FtpEntrySource& source_;
    std::optional<std::int64_t> size_;
};

FtpEntrySource::FtpEntrySource(FtpClient& client) : client_(client) {}

// Ends any transfer still open on the client, which outlives this source.
FtpEntrySource::~FtpEntrySource() {
    client_.CloseRead();
}

void FtpEntrySource::noteFailure(const FtpResult& result) {
    // Only the first loss is kept; later failures neither overwrite nor clear it.
    if (result.serverLost && lost_.empty())
        lost_ = result.status.message();
}

Status FtpEntrySource::List(const std::string& folder, std::vector<DirEntry>& entries,
                            const CancelToken* cancel) {
    entries.clear();
    // Kept for Open and OpenEntry, which get no token of their own.
    cancel_ = cancel;
    // Once the server is lost, every request fails at once with the stored reason.
    if (!lost_.empty())
        return Status::Error(lost_);
    if (FtpResult r = client_.ChangeFolder(clientFolder(folder)); !r.ok())
        return r.status;
    // Each line becomes an entry as it arrives, so the listing's text is never kept whole.
    TFTPListingReader reader([&](TFTPListItem& item) {
        if (!item.HasSafeName() || item.ItemType == TFTPItemType::Link)
            return;
        DirEntry entry;
        entry.isFolder = item.ItemType == TFTPItemType::Folder;
        entry.size = item.Size;
        entry.lastWrite = item.ModifiedDate;
        entry.name = std::move(item.FileName);
        entries.push_back(std::move(entry));
    });
    const FtpResult listed =
        client_.ListStream([&](std::string_view bytes) { reader.Feed(bytes); }, cancel);
    if (!listed.ok()) {
        noteFailure(listed);
        // Entries already read are dropped, so a failed listing never yields a partial folder.
        entries.clear();
        return listed.status;
    }
    reader.Finish(); // lines that cannot be read give no entry
    return Status::Ok();
}

std::unique_ptr<ByteSource> FtpEntrySource::openFile(const std::string& name, std::int64_t maxBytes,
                                                     std::optional<std::int64_t> size,
                                                     Status& status) {
    // cancel_ is the token of the latest List call; before any listing it is null.
    const FtpResult opened = client_.OpenRead(name, maxBytes, cancel_);
    if (!opened.ok()) {
        noteFailure(opened);
        status = opened.status;
        return nullptr;
    }
    status = Status::Ok();
    return std::make_unique<FileBytes>(*this, size);
}

std::unique_ptr<ByteSource> FtpEntrySource::OpenEntry(const std::string& folder,
                                                      const DirEntry& entry, Status& status) {
    if (!lost_.empty()) {
        status = Status::Error(lost_);
        return nullptr;
    }
    if (FtpResult r = client_.ChangeFolder(clientFolder(folder)); !r.ok()) {
        status = r.status;
        return nullptr;
    }
    // A hostile server must not stream without end a file it lists as a few bytes.
    return openFile(entry.name, AllowedCopySize(entry.size), entry.size, status);
}

std::unique_ptr<ByteSource> FtpEntrySource::Open(const std::string& path, Status& status) {
    const std::size_t slash = path.rfind('/');
    // A path needs a slash and a name after it: "/a/b.txt" splits into "/a/" and "b.txt", while
    // "b.txt" and "/a/" are refused.
    if (slash == std::string::npos || slash + 1 == path.size()) {
        status = Status::Error("'" + path + "' is not a file path");
        return nullptr;
    }
    if (!lost_.empty()) {
        status = Status::Error(lost_);
        return nullptr;
    }
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    if (FtpResult r = client_.ChangeFolder(clientFolder(folder)); !r.ok()) {
        status = r.status;
        return nullptr;
    }
    // Without a size the transfer would have no bound, so the file is refused.
    const std::optional<std::int64_t> size = client_.FileSize(name, cancel_);
    if (!size) {
        status =
            Status::Error(client_.Address() + path + ": the server gives no size for it");
        return nullptr;
    }
    // The bound is the server's size plus the margin AllowedCopySize adds.
    return openFile(name, AllowedCopySize(*size), size, status);
}

} // namespace ferrisk
