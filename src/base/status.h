// A small success-or-error value that library calls return instead of throwing.
#pragma once

#include <string>
#include <utility>

namespace ferrisk {

/// Success, or a failure with a message that names what failed (file, host, reason).
class Status {
public:
    Status() = default;
    static Status Ok() { return {}; }
    static Status Error(std::string message) {
        Status s;
        s.message_ = std::move(message);
        s.failed_ = true;
        return s;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
    bool failed_ = false;
};

} // namespace ferrisk
