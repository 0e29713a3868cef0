// TableFileLock: serialises changes of one table file between programs and threads, so that whoever
// reads a table in order to change it holds the file from the read to the write, and a row that
// another program writes meanwhile is not lost.
#pragma once

#include <string>

namespace ferrisk {

/// An exclusive lock (flock(2)) on NAME.lock beside the table file NAME, held from construction
/// (which waits while another program or thread holds it) until destruction or Release. Readers
/// take no lock: table files are replaced by a rename, so a reader always sees a whole file.
///
/// A thread that holds the lock of a file may take it again: a command that checks a catalogue and
/// then changes it holds the lock around both, and the catalogue's write takes it once more. The
/// file is let go when the last holder of that thread lets go.
class TableFileLock {
public:
    /// Locks `tablePath` + ".lock" (created with mode 0600 when missing).
    explicit TableFileLock(std::string tablePath);
    ~TableFileLock();
    TableFileLock(const TableFileLock&) = delete;
    TableFileLock& operator=(const TableFileLock&) = delete;

    bool Held() const { return held_; }
    /// Why the lock could not be taken: the lock file and the system's reason; empty when held.
    const std::string& Problem() const { return problem_; }
    /// Lets go early (the destructor then does nothing).
    void Release();

private:
    std::string lockPath_;
    bool held_ = false;
    std::string problem_;
};

} // namespace ferrisk
