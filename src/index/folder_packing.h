// The files of one folder packed into one row, as both index stores keep them: their names
// joined by "\n" (what the stores' trigram indexes read) and, for each file in the same order,
// its details: the name's length, the size and the attributes as unsigned LEB128 numbers, then
// the time as the 8 bytes of its double.
#pragma once

#include "index/file_index.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ferrisk::index_packing {

struct PackedFiles {
    std::string names;
    std::string details;
    std::int64_t count = 0;
};

/// Adds one file to `packed`.
void Pack(PackedFiles& packed, const std::string& name, std::int64_t size, TDateTime lastWrite,
          std::uint32_t attributes);

/// The files of a listing (its folders left out), packed.
PackedFiles PackListing(const std::vector<DirEntry>& entries);

/// A digest of what the index keeps of a folder: its target, its packed files and the names of
/// its subfolders (16 bytes: two independent 64-bit hashes). A folder listed again with the same
/// digest needs nothing written but the time it was seen.
std::string ListingDigest(const std::string& target, const PackedFiles& packed,
                          const std::vector<DirEntry>& entries);

/// Calls `each` with every file of a packed folder (`file.folder` and `lastSeen` already set);
/// false when the row is damaged. `stopped` tells whether `each` asked to stop.
bool Unpack(const std::string& names, const std::string& details, IndexedFile& file,
            const std::function<bool(const IndexedFile&)>& each, bool& stopped);

/// `each` for the files whose name holds at least one of `literals` (ignoring the case of
/// ASCII letters), the others passed over; `each` itself when `literals` is empty. Both are
/// referred to, not copied: they must outlive the function returned.
std::function<bool(const IndexedFile&)>
OnlyHoldingALiteral(const std::vector<std::string>& literals,
                    const std::function<bool(const IndexedFile&)>& each);

} // namespace ferrisk::index_packing
