// The lock around changes of a table file.
#include "catalogues/table_file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

// The lock files this thread holds. flock(2) locks belong to an open file description, so another
// thread of this process that opens the lock file again waits like another program; only the
// holding thread itself must not open it a second time, or it would wait for itself.
struct HeldFile {
    std::string path;
    int fd = -1;
    int holders = 0;
};
thread_local std::vector<HeldFile> heldByThisThread;

std::vector<HeldFile>::iterator findHeld(const std::string& path) {
    return std::find_if(heldByThisThread.begin(), heldByThisThread.end(),
                        [&path](const HeldFile& held) { return held.path == path; });
}

} // namespace

TableFileLock::TableFileLock(std::string tablePath) : lockPath_(std::move(tablePath) + ".lock") {
    if (auto held = findHeld(lockPath_); held != heldByThisThread.end()) {
        ++held->holders;
        held_ = true;
        return;
    }
    const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem_ = "Cannot lock \"" + lockPath_ + "\": " + std::strerror(errno);
        return;
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        problem_ = "Cannot lock \"" + lockPath_ + "\": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    heldByThisThread.push_back(HeldFile{lockPath_, fd, 1});
    held_ = true;
}

TableFileLock::~TableFileLock() {
    Release();
}

void TableFileLock::Release() {
    if (!held_)
        return;
    held_ = false;
    const auto held = findHeld(lockPath_);
    if (held == heldByThisThread.end() || --held->holders > 0)
        return;
    ::close(held->fd);
    heldByThisThread.erase(held);
}

} // namespace ferrisk
