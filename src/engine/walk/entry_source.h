// EntrySource: where a walker gets folder listings and file contents from. Local folders, SMB
// shares and FTP servers each implement it, so the walk, the matching rules and the content
// search are the same code for all of them.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"
#include "catalogues/date_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ferrisk {

/// One entry of a folder listing.
struct DirEntry {
    std::string name;
    bool isFolder = false;
    std::int64_t size = 0;
    TDateTime lastWrite = 0;     ///< local date and time
    std::uint32_t attributes = 0; ///< attribute word: read-only 1, hidden 2, system 4, archive 32
    /// Size, time and attributes of a file are not read yet: the walker asks FillDetails for
    /// the files it tests, so a listing costs no look-up for files the masks do not take.
    bool detailsPending = false;
};

class EntrySource {
public:
    virtual ~EntrySource() = default;

    /// The entries of `folder` (given with its trailing separator), hidden and system entries
    /// included, "." and ".." left out. Folders that must not be walked (another mount, a link
    /// to a folder) are left out too. A folder that cannot be read fails with a message.
    virtual Status List(const std::string& folder, std::vector<DirEntry>& entries,
                        const CancelToken* cancel) = 0;

    /// The identity of the folder that the last successful List read (a file number on its
    /// server or disk), or 0 when the source cannot tell. Two folders with one identity are the
    /// same folder reached twice, for example through a link on the server.
    virtual std::uint64_t ListedFolderId() const { return 0; }

    /// Reads size, time and attributes of a file whose `detailsPending` is set; false when the
    /// file cannot be found any more.
    virtual bool FillDetails(const std::string& folder, DirEntry& entry) {
        (void)folder;
        entry.detailsPending = false;
        return true;
    }

    /// Opens a file for the content tests.
    virtual std::unique_ptr<ByteSource> Open(const std::string& path, Status& status) = 0;

    /// Opens `entry`, as the listing of `folder` gave it, for the content tests. A source may
    /// rely on what its listing said of the file (an FTP server's size bounds the transfer).
    virtual std::unique_ptr<ByteSource> OpenEntry(const std::string& folder, const DirEntry& entry,
                                                  Status& status) {
        return Open(folder + entry.name, status);
    }

    /// The path separator of this source: '/' for local folders and FTP servers, '\\' for
    /// shares.
    virtual char Separator() const = 0;
};

} // namespace ferrisk
