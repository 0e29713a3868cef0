// TaskLine: how a task is shown in a list of tasks (the tasks window, `ferrisk-cli tasks`).
#pragma once

#include "catalogues/date_time.h"
#include "scheduling/schedule_setting.h"

#include <cstdint>
#include <string>

namespace ferrisk {

class TSchedule;

/// The texts of one task's line.
struct TaskLine {
    std::int32_t id = -1;
    std::string name;
    std::string status;      ///< "Active" or "Paused"
    std::string nextRun;     ///< "dd.mm.yyyy hh:mm:ss", or "-" when there is no next run
    std::string periodicity; ///< the schedule's description, e.g. "Minutely: Every 5 minutes"
};

/// A next run time as the task list shows it: "dd.mm.yyyy hh:mm:ss", or "-" for zero.
std::string TaskListTime(TDateTime value);

/// The line of `task`; its stored schedule is parsed into its Setting for the description.
TaskLine MakeTaskLine(TSchedule& task, const ScheduleTextFormat& format = {});

} // namespace ferrisk
