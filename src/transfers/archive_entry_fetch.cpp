// Archive entries for Open and Copy: the archive from its place, the entry to a private folder.
#include "transfers/archive_entry_fetch.h"

#include "archives/archive_extract.h"
#include "catalogues/search_ftp.h"
#include "engine/walk/file_byte_source.h"
#include "network/ftp_download.h"

#include <filesystem>
#include <system_error>

namespace ferrisk {

bool IsArchiveEntryResult(const std::string& name) {
    return SplitArchiveRowName(name).has_value();
}

std::string ArchiveEntryFileName(const std::string& name) {
    const auto row = SplitArchiveRowName(name);
    return row ? std::string(EntryBaseName(row->entries.back())) : std::string();
}

std::string FetchArchiveEntry(const std::string& name, const ShareFileOpener& openShare,
                              const CancelToken& cancel, Status& status) {
    const auto row = SplitArchiveRowName(name);
    if (!row) {
        status = Status::Error(name + ": not an entry of an archive");
        return {};
    }
    std::error_code ignored;
    std::string fetched; // a private folder holding a downloaded archive, removed at the end
    std::unique_ptr<ByteSource> source;
    std::string localPath;
    if (row->archive.rfind("ftp://", 0) == 0) {
        fetched = MakePrivateFolder("fetch", status);
        if (fetched.empty())
            return {};
        TSearchFTP servers; // this thread's own catalogue object
        DownloadOptions options;
        options.cancel = &cancel;
        options.failure = &status;
        localPath = Download(servers, row->archive, fetched, nullptr, options);
    } else if (row->archive.rfind("\\\\", 0) == 0) {
        if (openShare)
            source = openShare(row->archive, status);
        else
            status = Status::Error(row->archive + ": shares cannot be reached");
    } else {
        localPath = row->archive;
    }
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
            copy = ExtractArchiveEntry(*row, *source, localPath, folder, &cancel, status);
            if (copy.empty())
                std::filesystem::remove(folder, ignored);
        }
    } else if (status.ok()) {
        status = Status::Error(row->archive + ": cannot be read");
    }
    if (!fetched.empty())
        std::filesystem::remove_all(fetched, ignored);
    return copy;
}

} // namespace ferrisk
