// Date-time arithmetic on day counts since 1899-12-30, with local-time conversions.
#include "catalogues/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace ferrisk {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so that a leap day is the last day of its year. For example,
    // 1970-01-01 gives y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 =
    // 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DateParts civilFromDays(std::int64_t z) {
    // Moves the origin to 0000-03-01 (719468 days before 1970-01-01), reversing the step in
    // daysFromCivil. The era is 400 years (146097 days), and the floor division handles dates
    // before year 0.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;

// Splits a value into a whole day number and the milliseconds of the day. A negative value keeps
// its whole part as the day and its fraction, taken as positive, as the time of day.
void split(TDateTime value, std::int64_t& day, std::int64_t& ms) {
    // trunc goes toward zero, so -1.25 gives day -1 and ms = 0.25*86400000 = 21600000 (06:00).
    day = static_cast<std::int64_t>(std::trunc(value));
    ms = std::llround(std::fabs(value - static_cast<double>(day)) * kMsPerDay);
    // Rounding a fraction just below 1 can reach a whole day; that day is carried away from zero
    // so that ms stays below kMsPerDay.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += value < 0 ? -1 : 1;
    }
}

// Reads at most maxDigits digits, so "123" read with a maximum of 2 stops before the 3. Fails when
// fewer than minDigits were read, and pos has moved past any digits even then.
bool readNumber(const std::string& text, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int digits = 0;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits) {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits;
}

} // namespace

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 for a bad month makes IsValidDate reject it through day <= 0.
    if (month < 1 || month > 12)
        return 0;
    // Gregorian rule: 1900 is not a leap year and 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

TDateTime EncodeDate(int year, int month, int day) {
    // Subtracting the negative offset adds 25569: 1970-01-01 becomes 25569 and 1899-12-30 becomes
    // 0. The date is not checked.
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                             static_cast<unsigned>(day)) -
                               kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    // For example, 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time) {
    const TDateTime day = EncodeDate(date.year, date.month, date.day);
    const TDateTime t = EncodeTime(time.hour, time.minute, time.second, time.millisecond);
    // Before day 0 the time is subtracted, because split reads the fraction as a positive time:
    // day -1 at 06:00 is -1.25.
    return day >= 0 ? day + t : day - t;
}

DateParts DecodeDate(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    return civilFromDays(day + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    TimeParts t;
    t.millisecond = static_cast<int>(ms % 1000);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.hour = static_cast<int>(ms / 3600000);
    return t;
}

TDateTime DateOf(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    return static_cast<double>(day);
}

TDateTime TimeOf(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    return static_cast<double>(ms) / kMsPerDay;
}

// Drops the milliseconds by integer division, so 10:00:05.750 becomes 10:00:05.000.
TDateTime TimeOfToSeconds(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    return static_cast<double>(ms / 1000 * 1000) / kMsPerDay;
}

// Returns 1 for Monday up to 7 for Sunday; day 0 gives 5+1 = 6. The second modulo brings negative
// days into 0..6.
int DayOfTheWeek(TDateTime value) {
    std::int64_t day, ms;
    split(value, day, ms);
    // Day 0 (1899-12-30) was a Saturday.
    return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

// Converts to local broken-down time, so the value follows the local time zone; the milliseconds
// are added unchanged.
TDateTime FromTimeT(std::time_t seconds, int milliseconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          {local.tm_hour, local.tm_min, local.tm_sec, milliseconds});
}

// tm_isdst = -1 lets mktime decide whether daylight saving applies. The milliseconds are lost.
std::time_t ToTimeT(TDateTime value) {
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    std::tm local{};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TDateTime Now() {
    // The milliseconds since the epoch are split into whole seconds for localtime and the
    // remaining 0..999 ms.
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return FromTimeT(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

std::string FormatDateDMY(TDateTime value) {
    const DateParts d = DecodeDate(value);
    char buf[32];
    // Zero-padded: 25569 gives "01/01/1970".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string FormatTimeHMS(TDateTime value) {
    const TimeParts t = DecodeTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string FormatDateTimeDMY(TDateTime value) {
    const TimeParts t = DecodeTime(value);
    // A value at exactly midnight is shown as the date alone.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0)
        return FormatDateDMY(value);
    return FormatDateDMY(value) + " " + FormatTimeHMS(value);
}

std::optional<TDateTime> ParseDateDMY(const std::string& text) {
    std::size_t pos = 0;
    int day, month, year;
    // Day and month take one or two digits and the year exactly four, so "1/2/2024" is accepted.
    // Text after the year is rejected.
    if (!readNumber(text, pos, 1, 2, day) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 1, 2, month) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 4, 4, year) || pos != text.size())
        return std::nullopt;
    if (!IsValidDate(year, month, day))
        return std::nullopt;
    return EncodeDate(year, month, day);
}

std::optional<TDateTime> ParseTimeHMS(const std::string& text) {
    std::size_t pos = 0;
    int hour, minute, second = 0, ms = 0;
    if (!readNumber(text, pos, 1, 2, hour) || pos >= text.size() || text[pos++] != ':')
        return std::nullopt;
    // Minutes need exactly two digits. Seconds, and after them a "." with one to three digits, are
    // optional.
    if (!readNumber(text, pos, 2, 2, minute))
        return std::nullopt;
    if (pos < text.size()) {
        if (text[pos++] != ':' || !readNumber(text, pos, 2, 2, second))
            return std::nullopt;
        if (pos < text.size()) {
            if (text[pos++] != '.' || !readNumber(text, pos, 1, 3, ms) || pos != text.size())
                return std::nullopt;
        }
    }
    // Only the upper bounds are checked, because readNumber never yields a negative value.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return EncodeTime(hour, minute, second, ms);
}

std::optional<TDateTime> ParseDateTimeDMY(const std::string& text) {
    // Splits at the first blank. Without a blank the text must be a date alone, and the time part
    // must follow the format of ParseTimeHMS.
    const auto blank = text.find(' ');
    if (blank == std::string::npos)
        return ParseDateDMY(text);
    const auto date = ParseDateDMY(text.substr(0, blank));
    const auto time = ParseTimeHMS(text.substr(blank + 1));
    if (!date || !time)
        return std::nullopt;
    // Combines the two the same way as EncodeDateTime, so that dates before day 0 keep their time.
    return *date >= 0 ? *date + *time : *date - *time;
}

} // namespace ferrisk
