// RandomAccessFile: opening a local document, or copying one into an unlinked temporary file.
#include "documents/random_access_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {

namespace {

// Joins `what`, a colon and the system's text for `error`.
Status ErrnoStatus(const std::string& what, int error) {
    return Status::Error(what + ": " + std::strerror(error));
}

// TMPDIR is used only when it is an absolute path, else /tmp; trailing slashes go but a lone "/"
// stays, so "/var/tmp//" gives "/var/tmp".
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// write may take fewer bytes than asked, so this loops; an interrupted call is retried, and an
// error or a zero-byte write gives false.
bool WriteAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Also runs after a failed Open, closing the descriptor and so releasing an unlinked copy.
RandomAccessFile::~RandomAccessFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

Status RandomAccessFile::Open(ByteSource& source, DocumentBudget& budget) {
    // A local file is used in place: its size goes to the budget but is not held against the limit
    // of expanded bytes.
    if (const std::optional<std::string> local = source.LocalPath()) {
        fd_ = ::open(local->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return ErrnoStatus("cannot open", errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return Status::Error("not a regular file");
        size_ = static_cast<std::int64_t>(st.st_size);
        path_ = *local;
        budget.SetPackedBytes(size_);
        return Status::Ok();
    }
    return copy(source, budget);
}

Status RandomAccessFile::copy(ByteSource& source, DocumentBudget& budget) {
    std::string name = TempFolder() + "/ferrisk-document-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return ErrnoStatus("cannot create a temporary copy", errno);
    // Unlinked before a single byte is written: nothing is left behind, even after a crash.
    ::unlink(name.c_str());
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        if (Status ok = budget.Check(); !ok.ok())
            return ok;
        const ReadResult read = source.Read(buffer);
        if (!read.status.ok())
            return read.status;
        if (read.count == 0)
            break;
        size_ += static_cast<std::int64_t>(read.count);
        // Tested before writing: with a 1 MiB limit and full 256 KiB reads, the fifth read makes
        // the size 1.25 MiB and fails, so that block is never written.
        if (size_ > budget.Limits().maxExpandedBytes)
            return Status::Error("larger than " + LimitText(budget.Limits().maxExpandedBytes));
        if (!WriteAll(fd_, buffer.data(), read.count))
            return ErrnoStatus("cannot write a temporary copy", errno);
    }
    // Rewinds so the descriptor starts at offset 0, as Descriptor promises.
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        return ErrnoStatus("cannot read a temporary copy", errno);
    budget.SetPackedBytes(size_);
    return Status::Ok();
}

} // namespace ferrisk
