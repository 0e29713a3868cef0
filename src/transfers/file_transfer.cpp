// Copying and moving one result file.
#include "transfers/file_transfer.h"

#include "engine/walk/file_byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

// Bytes asked of the source per read, and the size of the one buffer each writeCopy allocates: 1
// MiB.
constexpr std::size_t kBlock = 1024 * 1024;

TransferOutcome failed(std::string message) {
    return {TransferOutcome::Failed, std::move(message)};
}

std::string errnoText(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\": " + std::strerror(error);
}

// Loops because write may store fewer bytes than asked; a call interrupted by a signal (EINTR) is
// retried, and on any other error errno is left for the caller's message.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

/// The details of a local source that its copy keeps.
struct LocalDetails {
    // These defaults apply to copies from shares, which pass no details; with no modified time,
    // the copy keeps the times its writes gave it.
    mode_t mode = 0644;
    std::optional<struct timespec> accessed, modified;
};

/// Writes `source` to a temporary file beside `target`, checks it and renames it over `target`.
TransferOutcome writeCopy(ByteSource& source, const std::string& target,
                          const LocalDetails& details, const CancelToken& cancel,
                          TransferProgress* progress) {
    // For example, target "/home/a/x.txt" gives folder "/home/a", name "x.txt" and temp
    // "/home/a/.x.txt.part-XXXXXX"; a target without a slash uses ".". The temporary file sits in
    // the target's folder so the final rename stays on one file system.
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "/." + name + ".part-XXXXXX";
    // mkostemp replaces the six Xs with a unique suffix and creates the file exclusively;
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errnoText("Cannot write in", folder, errno));
    // Each failure after the file exists closes it and deletes the partial copy, so the target is
    // not touched.
    auto discard = [&](TransferOutcome outcome) {
        ::close(fd);
        ::unlink(temp.c_str());
        return outcome;
    };
    // When the source cannot tell its size, progress->total stays 0 and no size check is made
    // below.
    const std::optional<std::int64_t> expected = source.Size();
    if (progress && expected)
        progress->total = *expected;
    std::vector<char> buffer(kBlock);
    std::int64_t written = 0;
    for (;;) {
        if (cancel.IsCancelled())
            return discard({TransferOutcome::Cancelled, {}});
        const ReadResult r = source.Read(buffer);
        if (!r.status.ok())
            return discard(failed(r.status.message()));
        // A read of zero bytes marks the end of the source.
        if (r.count == 0)
            break;
        if (!writeAll(fd, buffer.data(), r.count))
            return discard(failed(errnoText("Cannot write", temp, errno)));
        written += static_cast<std::int64_t>(r.count);
        if (progress)
            progress->done = written;
    }
    // A cancel seen after the last read still discards a complete copy, so Cancelled leaves the
    // target as it was.
    if (cancel.IsCancelled())
        return discard({TransferOutcome::Cancelled, {}});
    // The copy must be whole before it replaces anything: as many bytes as the source said it
    // holds, and on the disk as many as were written.
    if (expected && *expected != written)
        return discard(failed("The copy of \"" + target + "\" holds " + std::to_string(written) +
                              " bytes, the source " + std::to_string(*expected)));
    // The data is flushed to disk before the size check and the rename, so a crash cannot leave a
    // replaced target with missing bytes.
    if (::fsync(fd) != 0)
        return discard(failed(errnoText("Cannot write", temp, errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != written)
        return discard(failed("The copy of \"" + target + "\" was not written whole"));
    ::fchmod(fd, details.mode & 07777);
    if (details.modified) {
        // When only the modification time is known, it is used for the access time too.
        const struct timespec times[2] = {details.accessed.value_or(*details.modified),
                                          *details.modified};
        ::futimens(fd, times);
    }
    // close can report a write error held back until then, so its result is checked and the
    // temporary file removed.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(errnoText("Cannot write", temp, error));
    }
    // rename replaces any file at target in one step, so a reader sees either the old file or the
    // whole copy.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(errnoText("Cannot write", target, error));
    }
    return {TransferOutcome::Done, {}};
}

} // namespace

// Compares device and inode, so two different spellings of one path count as the same file; false
// when either stat fails, for example when the target does not exist yet.
bool SameLocalFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

TransferOutcome TransferFile(const std::string& source, const std::string& target,
                             TransferMode mode, const ShareFileAccess& shares,
                             const CancelToken& cancel, TransferProgress* progress) {
    if (source.rfind("\\\\", 0) == 0) {
        // A share move without a remover fails here, before any byte is written.
        if (mode == TransferMode::Move && !shares.remove)
            return failed("Files on network shares can be copied but not moved here: \"" +
                          source + "\" stays where it is");
        if (!shares.open)
            return failed("Files on network shares cannot be read here: \"" + source + "\"");
        Status status;
        std::unique_ptr<ByteSource> bytes = shares.open(source, status);
        if (!bytes)
            return failed(status.message().empty() ? "Cannot read \"" + source + "\""
                                                   : status.message());
        TransferOutcome outcome = writeCopy(*bytes, target, LocalDetails{}, cancel, progress);
        bytes.reset(); // the file is closed before the server is asked to delete it
        if (outcome.kind != TransferOutcome::Done || mode == TransferMode::Copy)
            return outcome;
        if (Status removed = shares.remove(source); !removed)
            return failed("The file was copied, but its source could not be removed: " +
                          removed.message());
        return outcome;
    }

    // Copying or moving a file onto itself would otherwise truncate it or delete it.
    if (SameLocalFile(source, target))
        return {TransferOutcome::Unchanged, {}};
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        return failed(errnoText("Cannot read", source, errno));
    // Only regular files are transferred; folders, devices and pipes are refused.
    if (!S_ISREG(st.st_mode))
        return failed("\"" + source + "\" is not a plain file");
    if (mode == TransferMode::Move) {
        // A rename on one file system moves the file without copying it, and progress jumps
        // straight to its full size.
        if (::rename(source.c_str(), target.c_str()) == 0) {
            if (progress) {
                progress->total = st.st_size;
                progress->done = st.st_size;
            }
            return {TransferOutcome::Done, {}};
        }
        // EXDEV (source and target on different file systems) falls through to copy then delete;
        // any other rename error fails the move.
        if (errno != EXDEV)
            return failed(errnoText("Cannot move", source, errno));
    }
    FileByteSource bytes;
    if (Status s = bytes.Open(source); !s)
        return failed(s.message());
    LocalDetails details;
    // The copy keeps the source's permissions and its access and modification times.
    details.mode = st.st_mode;
    details.accessed = st.st_atim;
    details.modified = st.st_mtim;
    TransferOutcome outcome = writeCopy(bytes, target, details, cancel, progress);
    if (outcome.kind != TransferOutcome::Done || mode == TransferMode::Copy)
        return outcome;
    // The copy is complete and checked: only now may the source go.
    if (::unlink(source.c_str()) != 0)
        return failed(
            errnoText("The file was copied, but its source could not be removed:", source, errno));
    return outcome;
}

} // namespace ferrisk
