// TaskFileLock: serialises the read-modify-write of "tasks.tbl" between programs, so that a task
// added by `ferrisk-cli task add` is not lost when the scheduler of another process writes the
// table it read a moment before.
#pragma once

#include "catalogues/table_file_lock.h"

namespace ferrisk {

/// The lock of "tasks.tbl" in the Database folder ("tasks.tbl.lock"), held from construction
/// (which waits for another holder to let go) until destruction. Whoever reads "tasks.tbl" in
/// order to change it holds the lock from the read to the write. When the lock file cannot be
/// opened the object holds nothing and the caller goes on unguarded, as before the lock existed.
class TaskFileLock : public TableFileLock {
public:
    TaskFileLock();
};

} // namespace ferrisk
