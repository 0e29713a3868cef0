// Atomic file replacement and whole-file reads with clear error messages.
#include "catalogues/atomic_file.h"

#include "catalogues/data_folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

// Gives the folder part of a path, used to open the folder and flush it after the rename.
// "a/b.txt" gives "a", "/x" gives "/", and "x" with no slash gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Builds a message such as `Cannot write file "p": <strerror text>`. The error number is passed in
// because errno may change between the failing call and this one.
Status failure(const char* what, const std::string& path, int err) {
    return Status::Error(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

void IgnoreFileSizeSignal() {
    static std::once_flag once;
    // call_once makes only the first call, from any thread, look at and change how SIGXFSZ is
    // handled. Later calls do nothing.
    std::call_once(once, [] {
        // By default SIGXFSZ ends the process (and leaves the temporary file behind); ignored,
        // the write fails with EFBIG and the caller keeps the old file and reports the error.
        struct sigaction current {};
        // Passing nullptr as the new action only reads the current one.
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0)
            return;
        // Only the default action is replaced. A handler the program installed, or an earlier
        // SIG_IGN, is kept.
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t mode)
    : path_(std::move(path)), temp_(path_ + ".tmp-XXXXXX"), mode_(mode) {
    // Tables, task results and saved results in the data folder are the user's alone.
    if (InDataFolder(path_))
        mode_ &= 0700;
    IgnoreFileSizeSignal();
    // mkstemp creates and opens the file. On failure fd_ stays negative and failed_ holds the
    // error, so Write and Commit return it without touching fd_.
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0)
        failed_ = failure("Cannot create file", path_, errno);
}

// Without a successful Commit this closes and removes the temporary file. After Commit fd_ is -1,
// so it does nothing.
AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::abandon() {
    // fd_ of -1 makes abandon idempotent, so a later abandon or the destructor does not close or
    // unlink twice.
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
}

Status AtomicFileWriter::Write(std::string_view bytes) {
    if (!failed_.ok())
        return failed_;
    std::size_t done = 0;
    // write may write fewer bytes than asked, so the loop continues from `done`. EINTR is retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The first failure is kept. abandon removes the temporary file, so a later Commit
            // returns this error at once.
            failed_ = failure("Cannot write file", path_, errno);
            abandon();
            return failed_;
        }
        done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
}

Status AtomicFileWriter::Commit() {
    if (!failed_.ok())
        return failed_;
    auto fail = [&](const char* what, int err) {
        failed_ = failure(what, path_, err);
        abandon();
        return failed_;
    };
    // The final mode is set before the rename, so `path` never shows the mode mkstemp gave the
    // file.
    if (::fchmod(fd_, mode_) != 0)
        return fail("Cannot set the permissions of file", errno);
    // Flushing before the rename means that after a crash `path` holds either the old bytes or all
    // the new ones.
    if (::fsync(fd_) != 0)
        return fail("Cannot write file", errno);
    const int closed = ::close(fd_);
    // errno is saved right after close, because the unlink below may change it. fd_ is cleared
    // first so abandon cannot close the descriptor again, which is why the unlink is done here by
    // hand.
    const int closeErr = errno;
    fd_ = -1;
    if (closed != 0) {
        ::unlink(temp_.c_str());
        failed_ = failure("Cannot write file", path_, closeErr);
        return failed_;
    }
    // rename replaces `path` in one step. On failure the old file is untouched and the temporary
    // file is removed.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        failed_ = failure("Cannot replace file", path_, err);
        return failed_;
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or flush the folder is ignored; the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Nothing is left to remove.
    failed_ = Status::Error("Cannot write file \"" + path_ + "\": it was already committed");
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
    AtomicFileWriter writer(path, mode);
    // An early return here lets the writer's destructor remove the temporary file.
    if (Status s = writer.Write(bytes); !s)
        return s;
    return writer.Commit();
}

Status ReadWholeFile(const std::string& path, std::string& bytes) {
    // On an open failure `bytes` is left empty. On a read failure it keeps what was read before
    // the error.
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure("Cannot open file", path, errno);
    struct stat st {};
    // The size hint is used only for regular files. Pipes and special files report 0 and are still
    // read to the end by the loop.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return failure("Cannot read file", path, err);
        }
        // A read of 0 bytes is the end of the file.
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Status::Ok();
}

} // namespace ferrisk
