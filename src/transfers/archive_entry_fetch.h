// Open and Copy of a result row that names an entry of an archive: the archive is read where it lies (a local
// file, a share, an FTP server) and the one entry is copied out to a private temporary folder.
#pragma once

#include "archives/archive_names.h"
#include "base/cancel_token.h"
#include "base/status.h"
#include "transfers/file_transfer.h"

#include <string>

namespace ferrisk {

/// Copies the entry that `entry` names (ItemLocation: the archive's path, and per level the
/// entry's stored name and position) into a new private folder below the temporary folder
/// (mode 0700) and returns the copy's path; the copy bears the entry's cleaned base name only.
/// An archive on a share is read through `openShare`; one on an FTP server is fetched into a
/// private folder first and removed afterwards. Empty, with `status` saying why and no folder
/// left behind, when the entry cannot be copied.
std::string FetchArchiveEntry(const ItemLocation& entry, const ShareFileOpener& openShare,
                              const CancelToken& cancel, Status& status);

} // namespace ferrisk
