// One entry of an archive copied out to a private temporary folder, for Open and Copy of a result
// row that names an entry. The entry is found by its position and stored name at each level, so
// entries stored under one name never swap; only its cleaned base name reaches the local disk.
#pragma once

#include "archives/archive_names.h"
#include "archives/archive_walk.h"
#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"

#include <string>

namespace ferrisk {

/// A new folder below TemporaryFolder() that only the user can enter (mode 0700), named
/// "ferrisk-<what>-XXXXXX"; empty with `status` set when none can be made.
std::string MakePrivateFolder(const std::string& what, Status& status);

/// Copies the entry that `entry` names out of its archive `entry.file`, whose bytes `archive`
/// gives from the first (`localPath`: the same archive as a local file, or empty), into
/// `folder` under the entry's cleaned base name, and returns the path of the copy. At every
/// level the entry at the step's position is taken, and only when it is stored under the step's
/// name (an archive changed since the search fails rather than give another entry). The copy is
/// made with O_EXCL and without following links; nested archives are walked to reach the entry.
/// Fails, leaving no file, when the entry is not in the archive, is skipped by a limit (the
/// reason is the message), or the copy is stopped by `cancel`.
std::string ExtractArchiveEntry(const ItemLocation& entry, ByteSource& archive,
                                const std::string& localPath, const std::string& folder,
                                const CancelToken* cancel, Status& status,
                                ArchiveLimits limits = {});

} // namespace ferrisk
