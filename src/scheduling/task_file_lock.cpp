// The lock around changes of "tasks.tbl".
#include "scheduling/task_file_lock.h"

#include "catalogues/data_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ferrisk {

TaskFileLock::TaskFileLock() {
    const std::string path = DatabasePath() + "/tasks.tbl.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TaskFileLock::~TaskFileLock() {
    Release();
}

void TaskFileLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace ferrisk
