// TLogFile: the activity log file with its stamped, whole lines.
#include "engine/run/log_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ferrisk {

LogTime CurrentLogTime() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    LogTime when;
    when.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    when.time = {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis)};
    return when;
}

std::string FormatLogStamp(const LogTime& when) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d %02d:%02d:%02d.%03d  |",
                                when.date.year, when.date.month, when.date.day, when.time.hour,
                                when.time.minute, when.time.second, when.time.millisecond);
    if (n < 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer
                                   ? static_cast<std::size_t>(n)
                                   : sizeof buffer - 1);
}

TLogFile::TLogFile(Clock clock) : clock_(clock ? std::move(clock) : Clock(CurrentLogTime)) {}

TLogFile::~TLogFile() {
    std::lock_guard guard(lock_);
    CloseLocked();
}

Status TLogFile::Create(const std::string& path) {
    std::lock_guard guard(lock_);
    CloseLocked();
    path_.clear();

    // Removing the old file (rather than truncating it) replaces a symbolic link planted at the
    // log's place instead of writing through it, and gives a second program instance a file of
    // its own while the first one keeps writing to the old, now unnamed, one.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return Status::Error("Cannot remove the old log file " + path + ": " +
                             std::strerror(errno));
    }
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Status::Error("Cannot create the log file " + path + ": " + std::strerror(errno));
    }
    fd_ = fd;
    path_ = path;
    std::string separator(kLogSeparator);
    separator += kLogLineEnd;
    WriteAllLocked(separator);
    return Status::Ok();
}

void TLogFile::Write(std::string_view message) {
    std::lock_guard guard(lock_);
    if (fd_ < 0) {
        return;
    }
    // The stamp is taken under the lock so that stamps never run backwards down the file.
    std::string line = FormatLogStamp(clock_());
    line.reserve(line.size() + message.size() + kLogLineEnd.size());
    line += message;
    line += kLogLineEnd;
    WriteAllLocked(line);
}

void TLogFile::Close() {
    std::lock_guard guard(lock_);
    CloseLocked();
}

bool TLogFile::IsOpen() const {
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

std::string TLogFile::Path() const {
    std::lock_guard guard(lock_);
    return path_;
}

void TLogFile::WriteAllLocked(std::string_view bytes) {
    // One write() normally takes the whole line; the loop covers a short write (full disk,
    // signal) so that a line is never cut off and then followed by the next one. A failed write
    // is dropped: the log must never disturb the search it records.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (written == 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TLogFile::CloseLocked() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace ferrisk
