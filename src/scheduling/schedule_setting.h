// One schedule of a search task: its kind, the time fields that kind needs, the compact text form
// kept in the task table, the computation of the next run and the description shown in the task
// list.
#pragma once

#include "catalogues/date_time.h"
#include "catalogues/input_problem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

/// The kinds of schedule; the values are stored in the task table's `ScheduleType` column.
enum class ScheduleKind : std::int32_t {
    Once = 0,         ///< one run at a given minute, day, month and year
    Minutely = 1,     ///< every N minutes
    Hourly = 2,       ///< at minute M of every N-th hour
    Daily = 3,        ///< at a time of day on chosen weekdays
    Weekly = 4,       ///< at a time of day on one weekday
    Monthly = 5,      ///< at a time of day on one day of the month
    Annually = 6,     ///< at a time of day on one day of one month
    OnEvent = 7,      ///< on an application event; never timed
    ManualFormat = 8, ///< a free text that nothing interprets; never timed
};

/// Events of the `OnEvent` kind; `TScheduleSetting::EventList` keeps their values.
enum class ScheduleEvent : std::int32_t {
    StartApplication = 1,
    CloseApplication = 2,
};

/// The name a kind is shown with ("Once", "Minutely", ..., "On event", "Manual format"); empty for
/// a value that names no kind.
std::string ScheduleKindName(ScheduleKind kind);

/// The English name of a weekday, 1 = "Monday" ... 7 = "Sunday"; empty for any other number.
std::string WeekdayName(int weekday);

/// How `DescribeSchedule` writes dates and times; the defaults need no locale.
struct ScheduleTextFormat {
    /// Put between the two digits of the hour and those of the minute.
    std::string timeSeparator = ":";
    /// The short form of a date (the desktop passes the user's own); "dd/mm/yyyy" when not set.
    std::function<std::string(TDateTime)> shortDate;
};

/// One schedule. The task table keeps only `Kind` and `PeriodicityText`; the lists are rebuilt
/// from the text by `ParsePeriodicity` and written back into it by `ComposePeriodicity`.
///
/// Every list holds one element, except `WeekdayList` of a `Daily` schedule, which holds the
/// chosen weekdays in ascending order. -1 in a list means "any value" and is written "*".
class TScheduleSetting {
public:
    /// Where the current local time comes from (`ResetToNow` and the parser's fall-back).
    using Clock = std::function<TDateTime()>;

    /// A schedule that reads the time from `clock` (the system clock when none is given).
    explicit TScheduleSetting(Clock clock = {});

    /// The moment the schedule was set; the base of the next run before the first run.
    TDateTime BaseTime = 0;
    /// The last run; zero when the task never ran.
    TDateTime LastRunTime = 0;
    /// The result of `ComputeNextRun`; zero when there is no next run.
    TDateTime NextRunTime = 0;
    /// Minute of the hour (0-59); for `Minutely` the interval in minutes.
    std::vector<std::int32_t> MinuteList{-1};
    /// Hour of the day (0-23); for `Hourly` the interval in hours.
    std::vector<std::int32_t> HourList{-1};
    /// Day of the month (1-31).
    std::vector<std::int32_t> DayList{-1};
    /// Month (1-12).
    std::vector<std::int32_t> MonthList{-1};
    /// Weekdays, 1 = Monday ... 7 = Sunday.
    std::vector<std::int32_t> WeekdayList{-1};
    /// Year, four digits.
    std::vector<std::int32_t> YearList{-1};
    /// Event of the `OnEvent` kind (`StartApplication` or `CloseApplication`).
    std::vector<std::int32_t> EventList{-1};
    /// The kind, stored as `ScheduleType`.
    ScheduleKind Kind = ScheduleKind::Once;
    /// The text form, stored as `Periodicity`: minute, hour, day, month, weekday and year separated
    /// by single blanks ("30 9 * * 1,2,3,4,5 *"), or the event's name for `OnEvent`.
    std::string PeriodicityText;

    /// Makes the schedule a single run at the current minute of today: every list from the current
    /// local time, `Kind` = `Once`, and the text composed from them.
    void ResetToNow();

    /// Fills the lists from `Kind` and `PeriodicityText`; lists the kind does not use become -1.
    /// A field that should hold a number and does not (an empty field between two adjacent blanks
    /// included) turns the schedule into `ResetToNow()` instead. Never throws.
    void ParsePeriodicity();

    /// Writes `PeriodicityText` from `Kind` and the lists. The text of `ManualFormat` (and of a
    /// kind value that names no kind) is the user's own and is left untouched.
    void ComposePeriodicity();

    /// Sets `NextRunTime` from `Kind`, the lists and the base: `LastRunTime`, or `BaseTime` when
    /// there has been no run. The result has zero seconds; it is zero when the schedule gives no
    /// further run (a `Once` schedule that has run, `OnEvent`, or values no calendar can meet).
    /// A `Minutely` or `Hourly` interval below 1 counts as 1, so the next run is always later
    /// than the base.
    /// `ManualFormat` leaves `NextRunTime` as it is.
    void ComputeNextRun();

private:
    Clock clock_;
};

/// Why a schedule just made by the user (schedule dialog, `ferrisk-cli task`) cannot be stored;
/// nothing when it can. Refused are: a `Daily` schedule without any weekday (its text could not
/// say when it runs), a day of the month outside 1 to 31 ("32 is not a valid days value"), an
/// `Hourly` minute outside 0 to 59 ("75 is not a valid minutes value"), an interval below 1, a
/// time of day, weekday or date that no calendar has. A stored schedule is never refused: what it
/// cannot meet simply gives no next run.
std::optional<InputProblem> ScheduleSettingProblem(const TScheduleSetting& setting);

/// The text of the task list's "Periodicity" column for a schedule of kind `kind` (the task's own
/// kind, which may differ from `setting.Kind`): the kind's name, ": " and the detail, such as
/// "Daily: At 09:30 monday, tuesday, friday" or "Annually: At 08:00 on 03-15".
std::string DescribeSchedule(ScheduleKind kind, const TScheduleSetting& setting,
                             const ScheduleTextFormat& format = {});

} // namespace ferrisk
