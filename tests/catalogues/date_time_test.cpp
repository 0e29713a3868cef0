// Day counts since 1899-12-30, their parts, weekdays and text forms.
#include "catalogues/date_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

// Day 0 is 1899-12-30, so 1900-01-01 is day 2 and the day before the epoch is -1. In the expected
// weekdays Monday is 1 and Saturday is 6.
TEST(DateTime, EncodesKnownDays) {
    struct Case {
        int y, m, d;
        double days;
        int weekday;
    } cases[] = {
        {1899, 12, 30, 0, 6}, {1900, 1, 1, 2, 1},      {2000, 1, 1, 36526, 6},
        {2024, 2, 29, 45351, 4}, {1899, 12, 29, -1, 5}, {2026, 12, 11, 46367, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        const DateParts back = DecodeDate(c.days);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(DayOfTheWeek(c.days), c.weekday);
    }
}

TEST(DateTime, TimeOfDayRoundTripsToTheMillisecond) {
    // The time is added as a fraction of a day, and the millisecond must survive decoding.
    const TDateTime v = EncodeDate(2026, 6, 30) + EncodeTime(13, 45, 59, 987);
    const TimeParts t = DecodeTime(v);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.millisecond, 987);
    EXPECT_EQ(DateOf(v), EncodeDate(2026, 6, 30));
    // Just before midnight rounds into the next day, not to 24:00.
    const DateParts next = DecodeDate(EncodeDate(2026, 6, 30) + 0.99999999999);
    EXPECT_EQ(next.day, 1);
    EXPECT_EQ(next.month, 7);
}

TEST(DateTime, ConvertsPosixTimeInLocalTime) {
    test::ScopedEnv tz("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(FromTimeT(0), EncodeDate(1970, 1, 1));
    EXPECT_EQ(ToTimeT(EncodeDate(1970, 1, 2) + EncodeTime(0, 0, 1)), 86401);
    test::ScopedEnv berlin("TZ", "Europe/Berlin");
    ::tzset();
    // Berlin was UTC+1 in January 1970, so POSIX time 0 is 01:00 local time.
    EXPECT_DOUBLE_EQ(FromTimeT(0), EncodeDate(1970, 1, 1) + EncodeTime(1, 0, 0));
    ::tzset();
}

TEST(DateTime, TextFormsRoundTrip) {
    const TDateTime v = EncodeDate(2026, 3, 5) + EncodeTime(7, 8, 9);
    EXPECT_EQ(FormatDateDMY(v), "05/03/2026");
    EXPECT_EQ(FormatTimeHMS(v), "07:08:09");
    EXPECT_EQ(FormatDateTimeDMY(v), "05/03/2026 07:08:09");
    EXPECT_EQ(FormatDateTimeDMY(EncodeDate(2026, 3, 5)), "05/03/2026");
    EXPECT_EQ(ParseDateTimeDMY("05/03/2026 07:08:09"), v);
    // Single-digit day, month and hour are accepted, and the seconds may be left out.
    EXPECT_EQ(ParseDateDMY("5/3/2026"), EncodeDate(2026, 3, 5));
    EXPECT_EQ(ParseTimeHMS("7:08"), EncodeTime(7, 8, 0));
    // The rejected dates are empty text, 31 February, month 13, letters, a two-digit year and
    // trailing text.
    for (const char* bad : {"", "31/02/2026", "1/13/2026", "aa/bb/cccc", "05/03/26", "05/03/2026x"})
        EXPECT_FALSE(ParseDateDMY(bad)) << bad;
    // The rejected times are 24:00, minute 60, an hour alone, a single-digit minute and trailing
    // text.
    for (const char* bad : {"24:00:00", "12:60", "12", "12:5", "12:00:00x"})
        EXPECT_FALSE(ParseTimeHMS(bad)) << bad;
}

} // namespace
} // namespace ferrisk
