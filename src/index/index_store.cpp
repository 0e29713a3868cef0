// What every index store shares.
#include "index/file_index.h"

namespace ferrisk {

// Writes each folder through ReplaceFolder in turn, one status per folder at the same position; a
// failure does not stop later folders.
std::vector<Status> IndexStore::ReplaceFolders(std::span<const FolderUpdate> folders) {
    std::vector<Status> written;
    written.reserve(folders.size());
    for (const FolderUpdate& update : folders)
        written.push_back(ReplaceFolder(*update.listing, update.seenAt));
    return written;
}

} // namespace ferrisk
