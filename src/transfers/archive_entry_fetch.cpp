// Archive entries for Open and Copy: the archive from its place, the entry to a private folder.
#include "transfers/archive_entry_fetch.h"

#include "archives/archive_extract.h"
#include "catalogues/search_ftp.h"
#include "engine/walk/file_byte_source.h"
#include "network/ftp_download.h"

#include <filesystem>
#include <system_error>

namespace ferrisk {

std::string FetchArchiveEntry(const ItemLocation& entry, const ShareFileOpener& openShare,
                              const CancelToken& cancel, Status& status) {
    if (!entry.IsEntry()) {
        status = Status::Error(entry.file + ": not an entry of an archive");
        return {};
    }
    const std::string& archive = entry.file;
    std::error_code ignored;
    std::string fetched; // a private folder holding a downloaded archive, removed at the end
    std::unique_ptr<ByteSource> source;
    std::string localPath;
    if (archive.rfind("ftp://", 0) == 0) {
        fetched = MakePrivateFolder("fetch", status);
        if (fetched.empty())
            return {};
        TSearchFTP servers; // this thread's own catalogue object
        DownloadOptions options;
        options.cancel = &cancel;
        options.failure = &status;
        localPath = Download(servers, archive, fetched, nullptr, options);
    } else if (archive.rfind("\\\\", 0) == 0) {
        if (openShare)
            source = openShare(archive, status);
        else
            status = Status::Error(archive + ": shares cannot be reached");
    } else {
        localPath = archive;
    }
    // Both a downloaded archive and a plain local one reach this point; if Open fails, source
    // stays null and status keeps Open's reason.
    if (!localPath.empty()) {
        auto file = std::make_unique<FileByteSource>();
        status = file->Open(localPath);
        if (status.ok())
            source = std::move(file);
    }
    std::string copy;
    if (source) {
        const std::string folder = MakePrivateFolder("open", status);
        if (!folder.empty()) {
            copy = ExtractArchiveEntry(entry, *source, localPath, folder, &cancel, status);
            // An empty result means extraction failed; std::filesystem::remove deletes the new
            // folder only when it is empty.
            if (copy.empty())
                std::filesystem::remove(folder, ignored);
        }
    } else if (status.ok()) {
        status = Status::Error(archive + ": cannot be read");
    }
    if (!fetched.empty())
        std::filesystem::remove_all(fetched, ignored);
    return copy;
}

} // namespace ferrisk
