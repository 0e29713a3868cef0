// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed over
// the old one.
#pragma once

#include "catalogues/status.h"

#include <string>
#include <sys/types.h>

namespace ferrisk {

/// Makes a write beyond the process's file size limit (RLIMIT_FSIZE) fail with EFBIG, like a
/// full disk, instead of ending the whole process with SIGXFSZ. A handler that the program set
/// itself is left alone. Safe to call more than once and from any thread; WriteFileAtomically
/// calls it, and programs call it at start so that every other file they write is covered too.
void IgnoreFileSizeSignal();

/// Replaces `path` with `bytes` atomically; the new file gets the permission bits `mode`. The
/// old file stays as it was when any step fails (a full disk, a file size limit), and no
/// temporary file is left behind.
Status WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

/// Reads a whole file. Fails with a message naming the file and the reason.
Status ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace ferrisk
