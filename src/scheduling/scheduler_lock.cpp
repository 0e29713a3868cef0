// The scheduler's lock file.
#include "scheduling/scheduler_lock.h"

#include "catalogues/data_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ferrisk {

std::string SchedulerLock::FilePath() {
    return DataFolderPath() + "/scheduler.lock";
}

SchedulerLock::SchedulerLock() {
    const std::string path = FilePath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem_ = "cannot open \"" + path + "\": " + std::strerror(errno);
        return;
    }
    // flock, not fcntl locks: those are per process, so a second scheduler in the same process
    // (a test) would not see the first one's lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        problem_ = errno == EWOULDBLOCK ? "another scheduler is running on the data folder \"" +
                                              DataFolderPath() + "\""
                                        : "cannot lock \"" + path + "\": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SchedulerLock::~SchedulerLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace ferrisk
