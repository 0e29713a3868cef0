// The texts of a task's line in a list of tasks.
#include "scheduling/task_line.h"

#include "scheduling/schedule.h"

#include <cstdio>

namespace ferrisk {

std::string TaskListTime(TDateTime value) {
    // Zero stands for no next run.
    if (value == 0)
        return "-";
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char buf[48];
    // The order is day, month, year, then the time to the second, each part zero-padded.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d.day, d.month, d.year, t.hour,
                  t.minute, t.second);
    return buf;
}

TaskLine MakeTaskLine(TSchedule& task, const ScheduleTextFormat& format) {
    // Must come before DescribeSchedule, which reads the Setting this fills; this is why the task
    // is taken non-const.
    task.ParseSetting();
    TaskLine line;
    line.id = task.ID;
    line.name = task.Name;
    // A true Status reads as "Active" and a false one as "Paused".
    line.status = task.Status ? "Active" : "Paused";
    line.nextRun = TaskListTime(task.NextRunDateTime);
    line.periodicity = DescribeSchedule(task.ScheduleType, task.Setting, format);
    return line;
}

} // namespace ferrisk
