// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed over
// the old one.
#pragma once

#include "catalogues/status.h"

#include <string>
#include <sys/types.h>

namespace ferrisk {

/// Replaces `path` with `bytes` atomically; the new file gets the permission bits `mode`.
Status WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

/// Reads a whole file. Fails with a message naming the file and the reason.
Status ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace ferrisk
