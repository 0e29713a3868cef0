// TaskFileLock: serialises the read-modify-write of "tasks.tbl" between programs, so that a task
// added by `ferrisk-cli task add` is not lost when the scheduler of another process writes the
// table it read a moment before.
#pragma once

#include <string>

namespace ferrisk {

/// An exclusive lock on "tasks.tbl.lock" in the Database folder, held from construction (which
/// waits for another holder to let go) until destruction. Whoever reads "tasks.tbl" in order to
/// change it holds the lock from the read to the write. When the lock file cannot be opened the
/// object holds nothing and the caller goes on unguarded, as before the lock existed.
class TaskFileLock {
public:
    TaskFileLock();
    ~TaskFileLock();
    TaskFileLock(const TaskFileLock&) = delete;
    TaskFileLock& operator=(const TaskFileLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    /// Lets go early (the destructor then does nothing).
    void Release();

private:
    int fd_ = -1;
};

} // namespace ferrisk
