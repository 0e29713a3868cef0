// TaskObserver: how the task store tells a front end that a scheduled task started or ended (the
// tasks window refreshes the task's line; ferrisk-cli prints a line).
#pragma once

#include "base/status.h"

#include <string>

namespace ferrisk {

class TSchedule;

/// Receives the task store's events on the main thread. Every method has an empty default.
class TaskObserver {
public:
    /// How a task's run ended.
    struct RunEnd {
        int foundCount = 0;      ///< rows of the run's results table
        bool stopped = false;    ///< the run was stopped before it completed
        std::string resultsPath; ///< the task results file; empty when none was written
        Status written;          ///< writing the results file (an error when it failed)
        /// Why the run searched nothing at all (every target failed, or none was found); empty
        /// when it searched something or was stopped.
        std::string reachedNothing;
    };

    virtual ~TaskObserver() = default;
    /// The timer started `task` (its last and next run are already updated and stored).
    virtual void TaskStarted(TSchedule& task) { (void)task; }
    /// A run of `task` ended and its end was handled (`IsRunning` is false again).
    virtual void TaskFinished(TSchedule& task, const RunEnd& end) {
        (void)task;
        (void)end;
    }
};

} // namespace ferrisk
