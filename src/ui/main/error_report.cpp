// Reporting of errors that escaped an event handler.
#include "ui/main/error_report.h"

#include "engine/run/activity_log.h"

#include <iostream>
#include <string>

namespace ferrisk {

void ReportEscapedError(std::string_view where, std::string_view what) {
    std::string line = "Error in ";
    line += where;
    line += ": ";
    line += what;
    std::cerr << "ferrisk: " << line << std::endl;
    if (TLogFile* log = ActivityLog())
        log->Write(LogSafeText(line));
}

} // namespace ferrisk
