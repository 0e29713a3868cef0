// TLogFile: the activity log file. Each line carries a local time stamp; lines written from many
// threads at once stay whole because every line goes to the file in one write under one lock.
#pragma once

#include "base/status.h"
#include "catalogues/date_time.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ferrisk {

/// A local date and time to the millisecond, as a log line's time stamp shows it.
struct LogTime {
    DateParts date;
    TimeParts time;
};

/// The current local date and time, read from the system clock.
LogTime CurrentLogTime();

/// The time stamp that starts a log line: "YYYY.MM.DD HH:MM:SS.zzz  |" (two blanks before the
/// bar). Fields are zero-padded to their width.
std::string FormatLogStamp(const LogTime& when);

/// The separator line written first after every program start: 59 "=" characters.
constexpr std::string_view kLogSeparator =
    "===========================================================";

/// Line end of the log file.
constexpr std::string_view kLogLineEnd = "\r\n";

/// The activity log file.
///
/// Create() replaces any earlier file and writes the separator line; Write() appends one stamped
/// line. A log whose file could not be created stays closed, and Write() then does nothing, so
/// writers never have to check. All members are safe to call from any thread.
class TLogFile {
public:
    /// Source of the time stamps; tests give a fixed clock.
    using Clock = std::function<LogTime()>;

    /// A closed log that will take its stamps from `clock`.
    explicit TLogFile(Clock clock = CurrentLogTime);
    /// Closes the file.
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    /// Deletes the file at `path` if there is one, creates it empty (mode 0600), keeps it open for
    /// appending and writes the separator line. A file already open in this object is closed
    /// first. On failure the log stays closed and the error names the path and the reason.
    Status Create(const std::string& path);

    /// Appends the time stamp of now, `message` and CR LF as one piece. `message` may contain
    /// CR LF itself (continuation lines). Does nothing while the log is closed.
    void Write(std::string_view message);

    /// Closes the file; later writes do nothing until Create() is called again.
    void Close();

    /// True while a file is open.
    bool IsOpen() const;

    /// The path given to the last successful Create(); empty before.
    std::string Path() const;

private:
    /// Writes all of `bytes` to the open file; the caller holds the lock.
    void WriteAllLocked(std::string_view bytes);
    void CloseLocked();

    Clock clock_;
    mutable std::mutex lock_;
    int fd_ = -1;
    std::string path_;
};

} // namespace ferrisk
