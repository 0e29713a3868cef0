// Open and Copy of a result row "<archive>|<entry>": the archive is read where it lies (a local
// file, a share, an FTP server) and the one entry is copied out to a private temporary folder.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "transfers/file_transfer.h"

#include <string>

namespace ferrisk {

/// True when `name` names an entry of an archive rather than a file.
bool IsArchiveEntryResult(const std::string& name);

/// The file name a copy of the entry that `name` names gets: the entry's cleaned base name
/// (empty when `name` names no entry).
std::string ArchiveEntryFileName(const std::string& name);

/// Copies the entry that the row `name` names into a new private folder below the temporary
/// folder (mode 0700) and returns the copy's path; the copy bears the entry's cleaned base name
/// only. An archive on a share is read through `openShare`; one on an FTP server is fetched
/// into a private folder first and removed afterwards. Empty, with `status` saying why and no
/// folder left behind, when the entry cannot be copied.
std::string FetchArchiveEntry(const std::string& name, const ShareFileOpener& openShare,
                              const CancelToken& cancel, Status& status);

} // namespace ferrisk
