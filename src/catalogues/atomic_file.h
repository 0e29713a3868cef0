// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed over
// the old one.
#pragma once

#include "base/status.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferrisk {

/// Makes a write beyond the process's file size limit (RLIMIT_FSIZE) fail with EFBIG, like a
/// full disk, instead of ending the whole process with SIGXFSZ. A handler that the program set
/// itself is left alone. Safe to call more than once and from any thread; WriteFileAtomically
/// calls it, and programs call it at start so that every other file they write is covered too.
void IgnoreFileSizeSignal();

/// Writes a file in pieces and puts it in place at once: the pieces go to a temporary file beside
/// `path`, and `Commit` flushes it to disk and renames it over `path`. Without a successful
/// `Commit` (a failed write, an early return) the temporary file is removed and `path` stays as
/// it was. For files too big to build in memory first.
class AtomicFileWriter {
public:
    AtomicFileWriter(std::string path, mode_t mode);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Appends bytes. After a failure every later call fails with the first failure.
    Status Write(std::string_view bytes);
    /// Flushes, sets the permission bits and renames the file into place.
    Status Commit();

private:
    void abandon();

    std::string path_;
    std::string temp_;
    mode_t mode_;
    int fd_ = -1;
    Status failed_;
};

/// Replaces `path` with `bytes` atomically; the new file gets the permission bits `mode` (in
/// the data folder without the group's and other users' bits: InDataFolder). The
/// old file stays as it was when any step fails (a full disk, a file size limit), and no
/// temporary file is left behind.
Status WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

/// Reads a whole file. Fails with a message naming the file and the reason.
Status ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace ferrisk
