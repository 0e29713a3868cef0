// Date-time values as the catalogues, filters, schedules and results keep them: days since
// 30 December 1899 with the time of day as the fraction, in local time. Zero means "none".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ferrisk {

/// Days since 1899-12-30 00:00 local time; the fraction is the time of day.
using TDateTime = double;

constexpr std::int64_t kMsPerDay = 86'400'000;

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

/// True when year/month/day name a real calendar day (years 1 to 9999).
bool IsValidDate(int year, int month, int day);
/// The day count of a calendar day; the caller makes sure the day is valid.
TDateTime EncodeDate(int year, int month, int day);
/// The fraction of a day for a time of day; the caller makes sure the parts are in range.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
/// Date and time together.
TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time);

DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

/// The day part alone (midnight that begins the day).
TDateTime DateOf(TDateTime value);
/// The time of day alone, to the millisecond.
TDateTime TimeOf(TDateTime value);
/// The time of day to whole seconds (milliseconds dropped).
TDateTime TimeOfToSeconds(TDateTime value);

/// 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime value);
/// Number of days in a month of a year.
int DaysInMonth(int year, int month);

/// The current local date and time.
TDateTime Now();
/// A POSIX time (seconds since the epoch, UTC) as a local date-time.
TDateTime FromTimeT(std::time_t seconds, int milliseconds = 0);
/// A local date-time as a POSIX time (seconds, rounded down).
std::time_t ToTimeT(TDateTime value);

/// "dd/mm/yyyy".
std::string FormatDateDMY(TDateTime value);
/// "hh:mm:ss".
std::string FormatTimeHMS(TDateTime value);
/// The date, a blank and the time; the time left out when it is exactly midnight.
std::string FormatDateTimeDMY(TDateTime value);
/// Reads "d/m/yyyy" (one or two digit day and month); nothing for anything else.
std::optional<TDateTime> ParseDateDMY(const std::string& text);
/// Reads "h:mm" or "h:mm:ss" (optionally ".zzz"); nothing for anything else.
std::optional<TDateTime> ParseTimeHMS(const std::string& text);
/// Reads a date, optionally followed by a blank and a time.
std::optional<TDateTime> ParseDateTimeDMY(const std::string& text);

} // namespace ferrisk
