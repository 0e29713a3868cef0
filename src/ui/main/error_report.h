// What the desktop application does with an error that escapes an event handler: it is written
// to stderr and, when the activity log is on, to the log; the application goes on.
#pragma once

#include <exception>
#include <string_view>

namespace ferrisk {

/// Writes "Error in <where>: <what>" to stderr and to the activity log when it is on.
void ReportEscapedError(std::string_view where, std::string_view what);

/// Runs a step of an event handler; an error is reported and the handler goes on.
template <typename F> void RunGuarded(const char* where, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ReportEscapedError(where, e.what());
    }
}

} // namespace ferrisk
