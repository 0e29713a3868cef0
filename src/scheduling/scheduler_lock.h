// SchedulerLock: makes sure that only one scheduler (the desktop's timer or `ferrisk-cli
// scheduler`) starts the tasks of a data folder; two would start every due task twice.
#pragma once

#include <string>

namespace ferrisk {

/// An exclusive lock on "scheduler.lock" in the data folder, held for the life of the object
/// (released by the system when the process ends, however it ends).
class SchedulerLock {
public:
    /// Tries to take the lock; see Held().
    SchedulerLock();
    ~SchedulerLock();
    SchedulerLock(const SchedulerLock&) = delete;
    SchedulerLock& operator=(const SchedulerLock&) = delete;

    /// True when this object holds the lock.
    bool Held() const { return fd_ >= 0; }
    /// Why the lock is not held: another scheduler has it, or the file could not be opened.
    const std::string& Problem() const { return problem_; }
    /// Path of the lock file.
    static std::string FilePath();

private:
    int fd_ = -1;
    std::string problem_;
};

} // namespace ferrisk
