// One schedule of a search task: text form, parser, next-run computation and description.
#include "scheduling/schedule_setting.h"

#include "base/split_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace ferrisk {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Monthly and annual schedules keep looking past their first month or year: day 29-31 is missing
// from short months and 29 February from most years. The longest gap between two 29 Februaries is
// eight years (2096 to 2104), so nine years of days always reach a date that exists.
constexpr int kCalendarSearchDays = 9 * 366;

constexpr std::string_view kStartApplication = "Start application";
constexpr std::string_view kCloseApplication = "Close application";

// The single value of a list; -1 ("any") when the list is empty.
std::int32_t first(const std::vector<std::int32_t>& list) {
    return list.empty() ? -1 : list.front();
}

// A decimal integer with an optional sign that fits 32 bits; nothing for anything else, the empty
// text included.
std::optional<std::int32_t> toInt(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return std::nullopt;
        value = value * 10 + (text[pos] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// "*/N" as N: the field without its first two characters; nothing when no number remains.
std::optional<std::int32_t> toInterval(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    return toInt(text.substr(2));
}

// One value as the text form writes it: "*" for "any", else the decimal number.
std::string valueText(std::int32_t value) {
    return value == -1 ? std::string("*") : std::to_string(value);
}

// A date-time cut into whole days and the minute of that day (seconds dropped).
struct DayMinute {
    std::int64_t day = 0;
    std::int64_t minute = 0;
};

DayMinute toDayMinute(TDateTime value) {
    const TimeParts t = DecodeTime(value);
    return {static_cast<std::int64_t>(std::llround(DateOf(value))), t.hour * 60LL + t.minute};
}

// The moment `minute` minutes after the start of `day`; minutes past the day's end carry over.
TDateTime fromDayMinute(std::int64_t day, std::int64_t minute) {
    day += minute / kMinutesPerDay;
    minute %= kMinutesPerDay;
    const TDateTime time =
        EncodeTime(static_cast<int>(minute / 60), static_cast<int>(minute % 60), 0);
    const auto date = static_cast<TDateTime>(day);
    return day >= 0 ? date + time : date - time;
}

bool validTime(std::int32_t hour, std::int32_t minute) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// Whether a weekday list holds `weekday`; -1 in the list stands for every weekday.
bool holdsWeekday(const std::vector<std::int32_t>& list, int weekday) {
    for (const std::int32_t value : list) {
        if (value == -1 || value == weekday)
            return true;
    }
    return false;
}

std::string twoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A weekday as the descriptions write it: its name in lower case, the number for anything else.
std::string weekdayWord(std::int32_t weekday) {
    const std::string name = WeekdayName(weekday);
    return name.empty() ? std::to_string(weekday) : lowerCase(name);
}

} // namespace

std::string ScheduleKindName(ScheduleKind kind) {
    switch (kind) {
    case ScheduleKind::Once:
        return "Once";
    case ScheduleKind::Minutely:
        return "Minutely";
    case ScheduleKind::Hourly:
        return "Hourly";
    case ScheduleKind::Daily:
        return "Daily";
    case ScheduleKind::Weekly:
        return "Weekly";
    case ScheduleKind::Monthly:
        return "Monthly";
    case ScheduleKind::Annually:
        return "Annually";
    case ScheduleKind::OnEvent:
        return "On event";
    case ScheduleKind::ManualFormat:
        return "Manual format";
    }
    return {};
}

std::string WeekdayName(int weekday) {
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    if (weekday < 1 || weekday > 7)
        return {};
    return names[weekday - 1];
}

TScheduleSetting::TScheduleSetting(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return Now(); })) {}

void TScheduleSetting::ResetToNow() {
    const TDateTime now = clock_();
    const DateParts date = DecodeDate(now);
    const TimeParts time = DecodeTime(now);
    MinuteList = {time.minute};
    HourList = {time.hour};
    DayList = {date.day};
    MonthList = {date.month};
    WeekdayList = {DayOfTheWeek(now)};
    YearList = {date.year};
    EventList = {-1};
    Kind = ScheduleKind::Once;
    ComposePeriodicity();
}

void TScheduleSetting::ParsePeriodicity() {
    const std::string text = TrimBlanks(PeriodicityText);

    // Minute, hour, day and month each end at the next blank; the weekday too, and the year is
    // whatever follows it. A missing blank makes the rest the field and leaves nothing after it.
    std::string_view rest = text;
    auto next = [&rest]() {
        const std::size_t blank = rest.find(' ');
        std::string_view field = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        return field;
    };
    const std::string_view minuteField = next();
    const std::string_view hourField = next();
    const std::string_view dayField = next();
    const std::string_view monthField = next();
    const std::string_view weekdayField = next();
    const std::string_view yearField = rest;

    MinuteList = HourList = DayList = MonthList = WeekdayList = YearList = EventList = {-1};

    bool ok = true;
    auto read = [&ok](std::optional<std::int32_t> value, std::vector<std::int32_t>& list) {
        if (value)
            list = {*value};
        else
            ok = false;
    };
    auto readTime = [&] {
        read(toInt(minuteField), MinuteList);
        read(toInt(hourField), HourList);
    };

    switch (Kind) {
    case ScheduleKind::Once:
        readTime();
        read(toInt(dayField), DayList);
        read(toInt(monthField), MonthList);
        read(toInt(yearField), YearList);
        break;
    case ScheduleKind::Minutely:
        read(toInterval(minuteField), MinuteList);
        break;
    case ScheduleKind::Hourly:
        read(toInt(minuteField), MinuteList);
        read(toInterval(hourField), HourList);
        break;
    case ScheduleKind::Daily:
        readTime();
        if (weekdayField == "*")
            break;
        // Read character by character: a comma starts a new element, a digit sets the current
        // one (so "12" is 2). An element no digit sets stays 0, which is no weekday. An empty
        // field is an empty set: a schedule that never runs.
        WeekdayList.clear();
        if (weekdayField.empty())
            break;
        WeekdayList.push_back(0);
        for (const char c : weekdayField) {
            if (c == ',')
                WeekdayList.push_back(0);
            else if (c >= '0' && c <= '9')
                WeekdayList.back() = c - '0';
            else
                ok = false; // not a number: the whole text falls back
        }
        break;
    case ScheduleKind::Weekly:
        readTime();
        if (weekdayField != "*")
            read(toInt(weekdayField), WeekdayList);
        break;
    case ScheduleKind::Monthly:
        readTime();
        read(toInt(dayField), DayList);
        break;
    case ScheduleKind::Annually:
        readTime();
        read(toInt(dayField), DayList);
        read(toInt(monthField), MonthList);
        break;
    case ScheduleKind::OnEvent:
        if (text == kStartApplication)
            EventList = {static_cast<std::int32_t>(ScheduleEvent::StartApplication)};
        else if (text == kCloseApplication)
            EventList = {static_cast<std::int32_t>(ScheduleEvent::CloseApplication)};
        break;
    case ScheduleKind::ManualFormat:
        break;
    }

    if (!ok)
        ResetToNow();
}

void TScheduleSetting::ComposePeriodicity() {
    const std::string minute = valueText(first(MinuteList));
    const std::string hour = valueText(first(HourList));
    const std::string day = valueText(first(DayList));
    const std::string month = valueText(first(MonthList));

    switch (Kind) {
    case ScheduleKind::Once:
        PeriodicityText =
            minute + " " + hour + " " + day + " " + month + " * " + valueText(first(YearList));
        return;
    case ScheduleKind::Minutely:
        PeriodicityText = "*/" + minute + " * * * * *";
        return;
    case ScheduleKind::Hourly:
        PeriodicityText = minute + " */" + hour + " * * * *";
        return;
    case ScheduleKind::Daily: {
        // An empty weekday set leaves the weekday field empty; the parser reads it back as empty.
        std::string weekdays;
        for (std::size_t i = 0; i < WeekdayList.size(); ++i)
            weekdays += (i == 0 ? "" : ",") + valueText(WeekdayList[i]);
        PeriodicityText = minute + " " + hour + " * * " + weekdays + " *";
        return;
    }
    case ScheduleKind::Weekly:
        PeriodicityText = minute + " " + hour + " * * " + valueText(first(WeekdayList)) + " *";
        return;
    case ScheduleKind::Monthly:
        PeriodicityText = minute + " " + hour + " " + day + " * * *";
        return;
    case ScheduleKind::Annually:
        PeriodicityText = minute + " " + hour + " " + day + " " + month + " * *";
        return;
    case ScheduleKind::OnEvent:
        switch (static_cast<ScheduleEvent>(first(EventList))) {
        case ScheduleEvent::StartApplication:
            PeriodicityText = kStartApplication;
            return;
        case ScheduleEvent::CloseApplication:
            PeriodicityText = kCloseApplication;
            return;
        }
        PeriodicityText.clear();
        return;
    case ScheduleKind::ManualFormat:
        // The free text is the schedule itself; clearing it would lose it on the next save.
        return;
    }
}

void TScheduleSetting::ComputeNextRun() {
    const TDateTime baseTime = LastRunTime != 0 ? LastRunTime : BaseTime;
    const DayMinute base = toDayMinute(baseTime);
    const std::int32_t minute = first(MinuteList);
    const std::int32_t hour = first(HourList);

    switch (Kind) {
    case ScheduleKind::Once: {
        const std::int32_t day = first(DayList);
        const std::int32_t month = first(MonthList);
        const std::int32_t year = first(YearList);
        if (!IsValidDate(year, month, day) || !validTime(hour, minute)) {
            NextRunTime = 0;
            return;
        }
        const TDateTime at = EncodeDate(year, month, day) + EncodeTime(hour, minute, 0);
        // Compared to the minute: the last run is kept to the minute, and a value read back from
        // a file may differ from the computed one in its last bits.
        const auto key = [](TDateTime value) {
            const DayMinute dm = toDayMinute(value);
            return dm.day * kMinutesPerDay + dm.minute;
        };
        NextRunTime = LastRunTime != 0 && key(at) == key(LastRunTime) ? 0 : at;
        return;
    }
    case ScheduleKind::Minutely:
        // An interval below one minute would give a next run that is not later than the last one,
        // and the task would start at every tick; it counts as one minute.
        NextRunTime = fromDayMinute(base.day, base.minute + std::max<std::int32_t>(minute, 1));
        return;
    case ScheduleKind::Hourly: {
        if (minute < 0 || minute > 59) {
            NextRunTime = 0;
            return;
        }
        // As for Minutely: an interval below one hour counts as one hour.
        std::int64_t baseHour = base.minute / 60;
        if (base.minute % 60 >= minute)
            baseHour += std::max<std::int32_t>(hour, 1);
        NextRunTime = fromDayMinute(base.day, baseHour * 60 + minute);
        return;
    }
    case ScheduleKind::Daily:
    case ScheduleKind::Weekly:
    case ScheduleKind::Monthly:
    case ScheduleKind::Annually:
        break;
    case ScheduleKind::OnEvent:
        NextRunTime = 0;
        return;
    case ScheduleKind::ManualFormat:
        return;
    default:
        NextRunTime = 0;
        return;
    }

    if (!validTime(hour, minute)) {
        NextRunTime = 0;
        return;
    }
    const std::int32_t scheduleDay = first(DayList);
    const std::int32_t scheduleMonth = first(MonthList);
    auto matches = [&](std::int64_t dayNumber) {
        const auto date = static_cast<TDateTime>(dayNumber);
        switch (Kind) {
        case ScheduleKind::Daily:
            return holdsWeekday(WeekdayList, DayOfTheWeek(date));
        case ScheduleKind::Weekly:
            return holdsWeekday({first(WeekdayList)}, DayOfTheWeek(date));
        case ScheduleKind::Monthly:
            return DecodeDate(date).day == scheduleDay;
        default: {
            const DateParts parts = DecodeDate(date);
            return parts.day == scheduleDay && parts.month == scheduleMonth;
        }
        }
    };
    // A week holds every weekday; a day of the month or of the year that no calendar has (the
    // 32nd, 30 February) is never found, so the search stops early instead of running dry.
    int searchDays = 7;
    if (Kind == ScheduleKind::Monthly) {
        searchDays = scheduleDay >= 1 && scheduleDay <= 31 ? kCalendarSearchDays : 0;
    } else if (Kind == ScheduleKind::Annually) {
        searchDays = IsValidDate(2000, scheduleMonth, scheduleDay) ? kCalendarSearchDays : 0;
    }

    const std::int64_t time = hour * 60LL + minute;
    NextRunTime = 0;
    if (matches(base.day) && time > base.minute) {
        NextRunTime = fromDayMinute(base.day, time);
        return;
    }
    for (int offset = 1; offset <= searchDays; ++offset) {
        if (matches(base.day + offset)) {
            NextRunTime = fromDayMinute(base.day + offset, time);
            return;
        }
    }
}

std::optional<InputProblem> ScheduleSettingProblem(const TScheduleSetting& setting) {
    const std::int32_t minute = first(setting.MinuteList);
    const std::int32_t hour = first(setting.HourList);
    const std::int32_t day = first(setting.DayList);
    const std::int32_t month = first(setting.MonthList);
    auto problem = [](std::string text, const char* caption) {
        return std::optional<InputProblem>(InputProblem{std::move(text), caption});
    };
    auto timeProblem = [&]() -> std::optional<InputProblem> {
        if (validTime(hour, minute))
            return std::nullopt;
        return problem(std::to_string(hour) + ":" + twoDigits(minute) + " is not a valid time",
                       "Error");
    };

    switch (setting.Kind) {
    case ScheduleKind::Once:
        if (auto p = timeProblem())
            return p;
        if (!IsValidDate(first(setting.YearList), month, day))
            return problem("The date of the schedule is not a valid date", "Error");
        return std::nullopt;
    case ScheduleKind::Minutely:
        if (minute < 1)
            return problem(std::to_string(minute) + " is not a valid interval of minutes", "Error");
        return std::nullopt;
    case ScheduleKind::Hourly:
        if (minute < 0 || minute > 59)
            return problem(std::to_string(minute) + " is not a valid minutes value", "Error");
        if (hour < 1)
            return problem(std::to_string(hour) + " is not a valid interval of hours", "Error");
        return std::nullopt;
    case ScheduleKind::Daily:
        if (auto p = timeProblem())
            return p;
        if (setting.WeekdayList.empty())
            return problem("Choose at least one week day!", "Week days are not specified");
        for (const std::int32_t weekday : setting.WeekdayList)
            if (weekday < 1 || weekday > 7)
                return problem(std::to_string(weekday) + " is not a valid week day", "Error");
        return std::nullopt;
    case ScheduleKind::Weekly: {
        if (auto p = timeProblem())
            return p;
        const std::int32_t weekday = first(setting.WeekdayList);
        if (weekday < 1 || weekday > 7)
            return problem(std::to_string(weekday) + " is not a valid week day", "Error");
        return std::nullopt;
    }
    case ScheduleKind::Monthly:
        if (auto p = timeProblem())
            return p;
        if (day < 1 || day > 31)
            return problem(std::to_string(day) + " is not a valid days value", "Error");
        return std::nullopt;
    case ScheduleKind::Annually:
        if (auto p = timeProblem())
            return p;
        // 29 February is a real date: a leap year is taken for the test.
        if (!IsValidDate(2000, month, day))
            return problem("The date of the schedule is not a valid date", "Error");
        return std::nullopt;
    case ScheduleKind::OnEvent: {
        const std::int32_t event = first(setting.EventList);
        if (event != static_cast<std::int32_t>(ScheduleEvent::StartApplication) &&
            event != static_cast<std::int32_t>(ScheduleEvent::CloseApplication))
            return problem("Choose the event of the schedule", "Error");
        return std::nullopt;
    }
    case ScheduleKind::ManualFormat:
        return std::nullopt;
    }
    return problem("Unknown kind of schedule", "Error");
}

std::string DescribeSchedule(ScheduleKind kind, const TScheduleSetting& setting,
                             const ScheduleTextFormat& format) {
    const std::string name = ScheduleKindName(kind);
    if (name.empty())
        return {};
    const std::int32_t minute = first(setting.MinuteList);
    const std::int32_t hour = first(setting.HourList);
    const std::int32_t day = first(setting.DayList);
    const std::int32_t month = first(setting.MonthList);
    const std::string at = "At " + twoDigits(hour) + format.timeSeparator + twoDigits(minute);

    std::string detail;
    switch (kind) {
    case ScheduleKind::Once: {
        const std::int32_t year = first(setting.YearList);
        std::string date;
        if (IsValidDate(year, month, day)) {
            const TDateTime value = EncodeDate(year, month, day);
            date = format.shortDate ? format.shortDate(value) : FormatDateDMY(value);
        } else {
            // No calendar day to format: show the stored numbers as they are.
            date = twoDigits(day) + "/" + twoDigits(month) + "/" + std::to_string(year);
        }
        detail = at + " on " + date;
        break;
    }
    case ScheduleKind::Minutely:
        detail = "Every " + std::to_string(minute) + " minutes";
        break;
    case ScheduleKind::Hourly:
        detail = "At " + std::to_string(minute) + " minutes after every " + std::to_string(hour) +
                 " hours";
        break;
    case ScheduleKind::Daily:
        detail = at;
        for (const std::int32_t weekday : setting.WeekdayList)
            detail += " " + (weekday == -1 ? std::string("every day") : weekdayWord(weekday)) + ",";
        if (!detail.empty() && detail.back() == ',')
            detail.pop_back();
        break;
    case ScheduleKind::Weekly: {
        const std::int32_t weekday = first(setting.WeekdayList);
        detail = at + " every " + (weekday == -1 ? std::string("day") : weekdayWord(weekday));
        break;
    }
    case ScheduleKind::Monthly:
        detail = at + " on the " + std::to_string(day) + " day of the month";
        break;
    case ScheduleKind::Annually:
        detail = at + " on " + twoDigits(month) + "-" + twoDigits(day);
        break;
    case ScheduleKind::OnEvent:
        switch (static_cast<ScheduleEvent>(first(setting.EventList))) {
        case ScheduleEvent::StartApplication:
            detail = kStartApplication;
            break;
        case ScheduleEvent::CloseApplication:
            detail = kCloseApplication;
            break;
        }
        break;
    case ScheduleKind::ManualFormat:
        break;
    }
    return name + ": " + detail;
}

} // namespace ferrisk
