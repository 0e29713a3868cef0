// LocalEntrySource: folder listings and file contents of local folders (POSIX calls).
#pragma once

#include "engine/walk/entry_source.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_set>

namespace ferrisk {

/// Lists local folders with openat/fdopendir/readdir/fstatat. Hidden entries are included;
/// symbolic links to folders are left out (they are never followed, so there are no loops); a
/// symbolic link to a file is that file. A walk never crosses into another mount: folders that
/// are mount points, or lie on another device than the root of the walk, are left out (a mounted
/// file system is its own target, and a bind mount would show the same files twice). Entries come in name order, ignoring letter case, so runs repeat exactly.
///
/// Attributes: read-only when the owner has no write permission, hidden when the name starts with
/// ".", system for sockets, devices and FIFOs, archive when Samba's "user.DOSATTRIB" extended
/// attribute says so.
class LocalEntrySource : public EntrySource {
public:
    /// `root` is the folder the walk starts at; its device bounds the walk.
    explicit LocalEntrySource(const std::string& root);
    ~LocalEntrySource() override;
    LocalEntrySource(const LocalEntrySource&) = delete;
    LocalEntrySource& operator=(const LocalEntrySource&) = delete;

    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override;
    bool FillDetails(const std::string& folder, DirEntry& entry) override;
    std::unique_ptr<ByteSource> Open(const std::string& path, Status& status) override;
    char Separator() const override { return '/'; }

private:
    std::uint32_t archiveBit(const std::string& path);
    void describe(const struct stat& st, DirEntry& entry) const;

    std::unordered_set<std::string> mountPoints_;
    dev_t rootDevice_ = 0;
    bool haveRoot_ = false;
    bool xattrsSupported_ = true;
    // The folder whose files FillDetails examines, open, so that each file costs a lookup of
    // its name only instead of a walk of its whole path.
    std::string detailsFolder_;
    int detailsFd_ = -1;
};

/// Sorts a listing in the order the walk visits it (NameLessIgnoringCase).
void SortByNameIgnoringCase(std::vector<DirEntry>& entries);

/// Orders names as the walk visits them: ASCII letters compared without case, then bytewise.
bool NameLessIgnoringCase(const std::string& a, const std::string& b);

/// Reads the archive bit from the text that Samba keeps in "user.DOSATTRIB" (it starts with the
/// attribute word in hex, such as "0x20"); 0 when the text says nothing usable.
std::uint32_t ParseDosAttribHex(const char* data, std::size_t size);

} // namespace ferrisk
