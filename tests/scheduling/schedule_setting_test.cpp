// Tests of TScheduleSetting: the text form and its parser, the fall-back on malformed texts, the
// next run of every kind, and the description shown in the task list.
#include "scheduling/schedule_setting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ferrisk {
namespace {

using List = std::vector<std::int32_t>;

// "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss" as a date-time; "none" is zero.
TDateTime At(const std::string& text) {
    // The text "none" maps to 0, the value these tests use for "no run". Stamp maps 0 back to
    // "none", so expected run times can be written as text.
    if (text == "none")
        return 0;
    // Every part starts at 0. A text that gives only hh:mm therefore leaves the seconds at 0,
    // because sscanf stops at the first field it cannot convert.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // read counts the converted fields. "2024-03-15 14:30" gives 5 and keeps s at 0, while a text
    // with seconds gives 6.
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // ADD_FAILURE marks the test as failed but does not stop it. A text with fewer than five
    // fields, or with an impossible date, is reported, and the function still returns an encoded
    // value.
    if (read < 5 || !IsValidDate(y, mo, d))
        ADD_FAILURE() << "bad date-time in the test: " << text;
    // The fourth time part is set to 0, so every value built here falls on a whole second.
    return EncodeDateTime({y, mo, d}, {h, mi, s, 0});
}

// The inverse of At, to the second, so that a failure shows a readable date.
std::string Stamp(TDateTime value) {
    // The comparison with 0 is exact, mirroring At, so a value of 0 never reaches DecodeDate.
    if (value == 0)
        return "none";
    // The date and time parts are decoded separately from the same value, and together they make
    // the second-precise text below.
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    // 64 bytes holds this format even for int fields far wider than a date needs. snprintf would
    // truncate rather than overrun in any case.
    char buf[64];
    // Seconds are always printed, so an expectation reads "hh:mm:00" even when the run time was
    // computed from a minute. Two values that differ only below the second print the same.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    // The char buffer converts implicitly to the returned std::string, stopping at the terminating
    // zero that snprintf wrote.
    return buf;
}

// Every list of a schedule, for comparing them all at once.
struct Lists {
    // Each list defaults to {-1}, which these tests use as "any value" for its field.
    // ComposePeriodicity writes it as "*", as WritesAnyValueAsStar shows. An empty list is a
    // different value from {-1}.
    List minute{-1}, hour{-1}, day{-1}, month{-1}, weekday{-1}, year{-1}, event{-1};
    // The defaulted equality compares the lists element by element and in order, so a weekday list
    // {5,1} is not equal to {1,5}.
    bool operator==(const Lists&) const = default;
};

// Writes one list as, for example, "weekday[1,2] ". An empty list prints as "weekday[] ", which
// keeps it apart from "weekday[-1] ".
void PrintList(std::ostream& os, const char* name, const List& list) {
    os << name << "[";
    // The comma goes before every element except the first, so no comma trails the list.
    for (std::size_t i = 0; i < list.size(); ++i)
        os << (i ? "," : "") << list[i];
    // The trailing blank separates this list from the next one when PrintTo chains them.
    os << "] ";
}

// gtest finds PrintTo by argument-dependent lookup in the namespace of Lists. A failed EXPECT_EQ
// on two Lists then shows every field by name instead of raw bytes.
void PrintTo(const Lists& l, std::ostream* os) {
    PrintList(*os, "minute", l.minute);
    PrintList(*os, "hour", l.hour);
    PrintList(*os, "day", l.day);
    PrintList(*os, "month", l.month);
    PrintList(*os, "weekday", l.weekday);
    PrintList(*os, "year", l.year);
    PrintList(*os, "event", l.event);
}

// The brace order must match the declaration order of the fields in Lists: minute, hour, day,
// month, weekday, year, event. A swap here would pair the wrong lists without any compile error.
Lists ListsOf(const TScheduleSetting& s) {
    return {s.MinuteList,  s.HourList, s.DayList,  s.MonthList,
            s.WeekdayList, s.YearList, s.EventList};
}

// The inverse of ListsOf. It overwrites all seven lists, including the event list, so no list
// keeps a value from an earlier step.
void SetLists(TScheduleSetting& s, const Lists& l) {
    s.MinuteList = l.minute;
    s.HourList = l.hour;
    s.DayList = l.day;
    s.MonthList = l.month;
    s.WeekdayList = l.weekday;
    s.YearList = l.year;
    s.EventList = l.event;
}

// The clock of every test: Friday 15 March 2024, 14:30:45.
const std::string kNow = "2024-03-15 14:30:45";
// These are the lists the fallback and ResetToNow produce at kNow: minute 30, hour 14, day 15,
// month 3, weekday 5, year 2024, and event any. The weekday is 5 because Friday is day 5 when
// Monday is day 1, the numbering WeekdayName uses.
const Lists kNowLists{{30}, {14}, {15}, {3}, {5}, {2024}, {-1}};
// The weekday field is "*" even though the weekday list holds 5. The composer writes the weekday
// of a single run as any.
const std::string kNowText = "30 14 15 3 * 2024";

// The setting's clock always returns kNow, so any fallback to the current minute gives the same
// lists in every test. Kind and text are assigned directly, so nothing is parsed until a test
// calls ParsePeriodicity.
TScheduleSetting MakeSetting(ScheduleKind kind, const std::string& text) {
    // The constructor takes a callable that yields the current time. Each call of this lambda
    // decodes kNow again through At.
    TScheduleSetting s([] { return At(kNow); });
    s.Kind = kind;
    s.PeriodicityText = text;
    return s;
}

// --- Text form: schedules as the dialog makes them compose to their text and parse back --------

struct RoundTripCase {
    // The name becomes the suffix of the test name through the name generator. It may hold only
    // letters, digits and underscores, and must differ from the other names in its suite.
    const char* name;
    ScheduleKind kind;
    Lists lists;
    std::string text;
};

// Each parameter feeds one full compose-then-parse cycle.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The first half checks the text that the lists compose to. The second half checks that the
// composed text parses back to exactly those lists, keeping the kind.
TEST_P(RoundTrip, ComposesTheTextAndParsesBackTheSameLists) {
    const RoundTripCase& c = GetParam();
    // The text "left over" shows that ComposePeriodicity replaces the text entirely rather than
    // keeping or extending it.
    TScheduleSetting composed = MakeSetting(c.kind, "left over");
    SetLists(composed, c.lists);
    composed.ComposePeriodicity();
    EXPECT_EQ(composed.PeriodicityText, c.text);

    // A fresh setting is parsed, so its lists start at their defaults. Every list that comes out
    // equal to the case's lists must have been set by the parser.
    TScheduleSetting parsed = MakeSetting(c.kind, composed.PeriodicityText);
    parsed.ParsePeriodicity();
    EXPECT_EQ(ListsOf(parsed), c.lists);
    EXPECT_EQ(parsed.Kind, c.kind);
    // Parsing a well-formed text leaves the text itself unchanged.
    EXPECT_EQ(parsed.PeriodicityText, c.text);
}

// Every field is any. It serves as the base that With and the cases build on.
const Lists kAny;
// l is taken by value, so kAny is never changed. The six time lists are replaced, while the event
// list keeps whatever l held.
Lists With(Lists l, List minute, List hour, List day = {-1}, List month = {-1}, List weekday = {-1},
           List year = {-1}) {
    l.minute = std::move(minute);
    l.hour = std::move(hour);
    l.day = std::move(day);
    l.month = std::move(month);
    l.weekday = std::move(weekday);
    l.year = std::move(year);
    return l;
}
// Only the event list is set, and every time field stays any. Events 1 and 2 compose to "Start
// application" and "Close application".
Lists Event(int event) {
    Lists l;
    l.event = {event};
    return l;
}

// DailyNoDays shows an empty weekday list composing to an empty field, which gives two adjacent
// blanks ("* *  *"), and parsing it back gives an empty list. The same double blank in the hour
// field is treated as malformed, as the AdjacentBlanks cases show. Each kind composes only the
// fields it uses and writes "*" for the rest.
INSTANTIATE_TEST_SUITE_P(
    Schedules, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Once", ScheduleKind::Once, With(kAny, {30}, {14}, {15}, {3}, {-1}, {2024}),
                      "30 14 15 3 * 2024"},
        RoundTripCase{"OnceAtMidnightOnNewYear", ScheduleKind::Once,
                      With(kAny, {0}, {0}, {1}, {1}, {-1}, {2025}), "0 0 1 1 * 2025"},
        RoundTripCase{"Minutely", ScheduleKind::Minutely, With(kAny, {5}, {-1}), "*/5 * * * * *"},
        RoundTripCase{"Hourly", ScheduleKind::Hourly, With(kAny, {15}, {2}), "15 */2 * * * *"},
        RoundTripCase{"DailyWorkdays", ScheduleKind::Daily,
                      With(kAny, {30}, {9}, {-1}, {-1}, {1, 2, 3, 4, 5}), "30 9 * * 1,2,3,4,5 *"},
        RoundTripCase{"DailyOneDay", ScheduleKind::Daily, With(kAny, {0}, {0}, {-1}, {-1}, {7}),
                      "0 0 * * 7 *"},
        RoundTripCase{"DailyAllDays", ScheduleKind::Daily,
                      With(kAny, {59}, {23}, {-1}, {-1}, {1, 2, 3, 4, 5, 6, 7}),
                      "59 23 * * 1,2,3,4,5,6,7 *"},
        RoundTripCase{"DailyNoDays", ScheduleKind::Daily, With(kAny, {30}, {9}, {-1}, {-1}, {}),
                      "30 9 * *  *"},
        RoundTripCase{"Weekly", ScheduleKind::Weekly, With(kAny, {0}, {9}, {-1}, {-1}, {1}),
                      "0 9 * * 1 *"},
        RoundTripCase{"Monthly", ScheduleKind::Monthly, With(kAny, {0}, {8}, {15}), "0 8 15 * * *"},
        RoundTripCase{"Annually", ScheduleKind::Annually, With(kAny, {0}, {8}, {15}, {3}),
                      "0 8 15 3 * *"},
        RoundTripCase{"AnnuallyLeapDay", ScheduleKind::Annually, With(kAny, {45}, {6}, {29}, {2}),
                      "45 6 29 2 * *"},
        RoundTripCase{"OnEventStart", ScheduleKind::OnEvent, Event(1), "Start application"},
        RoundTripCase{"OnEventClose", ScheduleKind::OnEvent, Event(2), "Close application"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Parsing texts the composer does not write, but that are still well-formed ------------------

struct ParseCase {
    const char* name;
    ScheduleKind kind;
    std::string text;
    Lists lists;
};

class ParseText : public ::testing::TestWithParam<ParseCase> {};

// Unlike a malformed text, a text that parses leaves Kind and PeriodicityText as they were. Only
// the lists change.
TEST_P(ParseText, FillsTheListsAndKeepsKindAndText) {
    const ParseCase& c = GetParam();
    TScheduleSetting s = MakeSetting(c.kind, c.text);
    s.ParsePeriodicity();
    EXPECT_EQ(ListsOf(s), c.lists);
    EXPECT_EQ(s.Kind, c.kind);
    EXPECT_EQ(s.PeriodicityText, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseText,
    ::testing::Values(
        ParseCase{"OuterBlanksTrimmed", ScheduleKind::Daily, "  30 9 * * 1,2,3,4,5 *  ",
                  With(kAny, {30}, {9}, {-1}, {-1}, {1, 2, 3, 4, 5})},
        ParseCase{"LeadingZerosRead", ScheduleKind::Once, "05 09 01 03 * 2024",
                  With(kAny, {5}, {9}, {1}, {3}, {-1}, {2024})},
        ParseCase{"OnceIgnoresItsWeekdayField", ScheduleKind::Once, "30 14 15 3 4 2024",
                  With(kAny, {30}, {14}, {15}, {3}, {-1}, {2024})},
        ParseCase{"MinutelyReadsOnlyItsInterval", ScheduleKind::Minutely, "*/15",
                  With(kAny, {15}, {-1})},
        ParseCase{"DailyAnyWeekday", ScheduleKind::Daily, "30 9 * * * *",
                  With(kAny, {30}, {9}, {-1}, {-1}, {-1})},
        ParseCase{"DailyWeekdaysKeepTheirOrder", ScheduleKind::Daily, "30 9 * * 5,1 *",
                  With(kAny, {30}, {9}, {-1}, {-1}, {5, 1})},
        // Read character by character: the last digit of an element wins, and an element no
        // digit sets is 0, which is no weekday.
        ParseCase{"DailyLastDigitWins", ScheduleKind::Daily, "30 9 * * 12 *",
                  With(kAny, {30}, {9}, {-1}, {-1}, {2})},
        ParseCase{"DailyEmptyElement", ScheduleKind::Daily, "30 9 * * 1,,2 *",
                  With(kAny, {30}, {9}, {-1}, {-1}, {1, 0, 2})},
        ParseCase{"DailyTrailingComma", ScheduleKind::Daily, "30 9 * * 1, *",
                  With(kAny, {30}, {9}, {-1}, {-1}, {1, 0})},
        ParseCase{"WeeklyAnyWeekday", ScheduleKind::Weekly, "0 9 * * * *",
                  With(kAny, {0}, {9}, {-1}, {-1}, {-1})},
        ParseCase{"MonthlyIgnoresWeekdayAndYear", ScheduleKind::Monthly, "0 8 15 * x y",
                  With(kAny, {0}, {8}, {15})},
        ParseCase{"OnEventUnknownText", ScheduleKind::OnEvent, "start application", kAny},
        ParseCase{"OnEventTrimmed", ScheduleKind::OnEvent, " Close application ", Event(2)},
        ParseCase{"ManualFormatReadsNothing", ScheduleKind::ManualFormat, "0 */3 * * 1-5 *", kAny},
        ParseCase{"ManualFormatEmpty", ScheduleKind::ManualFormat, "", kAny}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Malformed texts: the schedule becomes a single run at the current minute ------------------

struct MalformedCase {
    const char* name;
    ScheduleKind kind;
    std::string text;
};

// Each parameter is a text the parser must refuse for its kind.
class MalformedText : public ::testing::TestWithParam<MalformedCase> {};

// A malformed text replaces the whole schedule. Kind, lists and text all become those of a single
// run at the clock's minute. For the base clock of 14:30:45 that is "30 14 15 3 * 2024", and the
// user's text is lost.
TEST_P(MalformedText, FallsBackToOnceAtTheCurrentMinute) {
    const MalformedCase& c = GetParam();
    TScheduleSetting s = MakeSetting(c.kind, c.text);
    s.ParsePeriodicity();
    EXPECT_EQ(s.Kind, ScheduleKind::Once);
    // The weekday list holds 5 even though the fallback text writes its weekday field as "*".
    EXPECT_EQ(ListsOf(s), kNowLists);
    EXPECT_EQ(s.PeriodicityText, kNowText);
}

// The same text with two blanks between minute and hour (an empty hour field), for every kind that
// reads the hour or composes it.
INSTANTIATE_TEST_SUITE_P(
    AdjacentBlanks, MalformedText,
    ::testing::Values(MalformedCase{"Once", ScheduleKind::Once, "30  9 * * 1 *"},
                      MalformedCase{"Minutely", ScheduleKind::Minutely, "30  9 * * 1 *"},
                      MalformedCase{"Hourly", ScheduleKind::Hourly, "30  9 * * 1 *"},
                      MalformedCase{"Daily", ScheduleKind::Daily, "30  9 * * 1 *"},
                      MalformedCase{"Weekly", ScheduleKind::Weekly, "30  9 * * 1 *"},
                      MalformedCase{"Monthly", ScheduleKind::Monthly, "30  9 * * 1 *"},
                      MalformedCase{"Annually", ScheduleKind::Annually, "30  9 * * 1 *"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    BadFields, MalformedText,
    ::testing::Values(
        MalformedCase{"OnceEmptyText", ScheduleKind::Once, ""},
        MalformedCase{"OnceBlanksOnly", ScheduleKind::Once, "   "},
        MalformedCase{"OnceWithoutYear", ScheduleKind::Once, "30 14 15 3 *"},
        MalformedCase{"OnceLetterInYear", ScheduleKind::Once, "30 14 15 3 * 20x4"},
        MalformedCase{"OnceTrailingWord", ScheduleKind::Once, "30 14 15 3 * 2024 x"},
        MalformedCase{"OnceAnyMinute", ScheduleKind::Once, "* 14 15 3 * 2024"},
        MalformedCase{"OnceNumberTooLarge", ScheduleKind::Once, "30 14 15 3 * 99999999999"},
        MalformedCase{"MinutelyWithoutStarSlash", ScheduleKind::Minutely, "5 * * * * *"},
        MalformedCase{"MinutelyWithoutInterval", ScheduleKind::Minutely, "*/ * * * * *"},
        MalformedCase{"MinutelyLetterInterval", ScheduleKind::Minutely, "*/x * * * * *"},
        MalformedCase{"HourlyWithoutStarSlash", ScheduleKind::Hourly, "15 2 * * * *"},
        MalformedCase{"HourlyAnyMinute", ScheduleKind::Hourly, "* */2 * * * *"},
        MalformedCase{"DailyLetterWeekday", ScheduleKind::Daily, "30 9 * * 1,x *"},
        MalformedCase{"DailyLetterHour", ScheduleKind::Daily, "30 9h * * 1 *"},
        MalformedCase{"WeeklyWeekdayName", ScheduleKind::Weekly, "0 9 * * Mon *"},
        MalformedCase{"MonthlyOrdinalDay", ScheduleKind::Monthly, "0 8 15th * * *"},
        MalformedCase{"AnnuallyAnyMonth", ScheduleKind::Annually, "0 8 15 * * *"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Compose: what only the composer decides ---------------------------------------------------

TEST(ComposePeriodicity, ManualFormatKeepsTheUsersText) {
    // Regression: clearing the text of a manual schedule lost it when its task was saved again.
    TScheduleSetting s = MakeSetting(ScheduleKind::ManualFormat, "0 */3 * * 1-5 *");
    // ManualFormat parsing reads no lists, and composing leaves its text exactly as the user wrote
    // it.
    s.ParsePeriodicity();
    s.ComposePeriodicity();
    EXPECT_EQ(s.PeriodicityText, "0 */3 * * 1-5 *");
}

TEST(ComposePeriodicity, WritesNoTextForAnEventOfNoKnownKind) {
    // Event 3 has no text, so composing writes an empty text. The earlier "Start application" is
    // not kept.
    TScheduleSetting s = MakeSetting(ScheduleKind::OnEvent, "Start application");
    s.EventList = {3};
    s.ComposePeriodicity();
    EXPECT_EQ(s.PeriodicityText, "");
}

TEST(ComposePeriodicity, WritesAnyValueAsStar) {
    // Starts from an empty text to show that composing needs only the lists.
    TScheduleSetting s = MakeSetting(ScheduleKind::Daily, "");
    // Minute 0, hour 6 and every weekday at -1 give "0 6 * * * *".
    SetLists(s, With(kAny, {0}, {6}, {-1}, {-1}, {-1}));
    s.ComposePeriodicity();
    EXPECT_EQ(s.PeriodicityText, "0 6 * * * *");
}

// --- ResetToNow -------------------------------------------------------------------------------

struct ResetCase {
    const char* name;
    std::string now;
    Lists lists;
    std::string text;
};

class ResetToNow : public ::testing::TestWithParam<ResetCase> {};

// Whatever the setting held before, ResetToNow leaves a Once schedule at the clock's minute. It
// sets all three of kind, lists and text.
TEST_P(ResetToNow, MakesASingleRunAtTheCurrentMinute) {
    const ResetCase& c = GetParam();
    const TDateTime now = At(c.now);
    // The clock captures now by value, so each case runs against its own fixed time.
    TScheduleSetting s([now] { return now; });
    // A Weekly kind, its text, and event 2 are set first. This shows ResetToNow replacing each of
    // them, the event list included, which returns to {-1}.
    s.Kind = ScheduleKind::Weekly;
    s.PeriodicityText = "0 9 * * 1 *";
    s.EventList = {2};
    s.ResetToNow();
    EXPECT_EQ(s.Kind, ScheduleKind::Once);
    EXPECT_EQ(ListsOf(s), c.lists);
    EXPECT_EQ(s.PeriodicityText, c.text);

    // The schedule it makes runs at that minute.
    s.BaseTime = now;
    // With the base equal to now and no last run, the next run is now with the seconds dropped,
    // even though that is earlier than the base. A base of 14:30:45 gives 14:30:00, the same rule
    // NeverRunTimeAlreadyPast checks.
    s.ComputeNextRun();
    // substr(0, 16) keeps "YYYY-MM-DD hh:mm". Parsed by At, that is the same minute at second 0.
    EXPECT_EQ(Stamp(s.NextRunTime), Stamp(At(c.now.substr(0, 16))));
}

// The weekday list follows Monday = 1 through Sunday = 7, so a Sunday clock gives {7} and a Monday
// clock gives {1}. The year field is written in full in each case.
INSTANTIATE_TEST_SUITE_P(Clocks, ResetToNow,
                         ::testing::Values(ResetCase{"FridayAfternoon",
                                                     "2024-03-15 14:30:45",
                                                     {{30}, {14}, {15}, {3}, {5}, {2024}, {-1}},
                                                     "30 14 15 3 * 2024"},
                                           ResetCase{"SundayBeforeNewYear",
                                                     "2023-12-31 23:59:59",
                                                     {{59}, {23}, {31}, {12}, {7}, {2023}, {-1}},
                                                     "59 23 31 12 * 2023"},
                                           ResetCase{"MondayMidnight",
                                                     "2024-01-01 00:00:00",
                                                     {{0}, {0}, {1}, {1}, {1}, {2024}, {-1}},
                                                     "0 0 1 1 * 2024"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- ComputeNextRun ------------------------------------------------------------------------------

struct NextRunCase {
    const char* name;
    ScheduleKind kind;
    std::string text;
    std::string baseTime;
    std::string lastRun;
    std::string expected;
};

class NextRun : public ::testing::TestWithParam<NextRunCase> {};

// LastRunTime, when set, is the starting point of the calculation. A value of 0 means the task
// never ran, and BaseTime is used instead.
TEST_P(NextRun, IsComputedFromTheLastRunOrTheBase) {
    const NextRunCase& c = GetParam();
    TScheduleSetting s = MakeSetting(c.kind, c.text);
    s.ParsePeriodicity();
    // A malformed case text would fall back to Once at the clock's minute and produce a misleading
    // run time. The check stops such a case early, though only for kinds other than Once.
    ASSERT_EQ(s.Kind, c.kind) << "the schedule text of the case is malformed";
    s.BaseTime = At(c.baseTime);
    // "none" gives 0, the value that marks a task that never ran.
    s.LastRunTime = At(c.lastRun);
    // The stale value proves that ComputeNextRun always writes the result, including 0 when no run
    // follows.
    s.NextRunTime = At("2000-01-01 12:00"); // a stale value that must be replaced
    s.ComputeNextRun();
    EXPECT_EQ(Stamp(s.NextRunTime), c.expected);
}

// Short aliases keep the case tables below on few lines.
constexpr auto Once = ScheduleKind::Once;
constexpr auto Minutely = ScheduleKind::Minutely;
constexpr auto Hourly = ScheduleKind::Hourly;
constexpr auto Daily = ScheduleKind::Daily;
constexpr auto Weekly = ScheduleKind::Weekly;
constexpr auto Monthly = ScheduleKind::Monthly;
constexpr auto Annually = ScheduleKind::Annually;

// A Once schedule returns its own minute while no last run is set, even when that minute lies
// before the base. A last run at exactly that minute gives none. A last run at another time still
// gives the scheduled minute. Dates that do not exist, such as the 31st of April or the 29th of
// February in a common year, give none, and so does hour 24.
INSTANTIATE_TEST_SUITE_P(
    OnceRuns, NextRun,
    ::testing::Values(NextRunCase{"NeverRun", Once, "30 14 15 3 * 2024", "2024-03-01 10:00", "none",
                                  "2024-03-15 14:30:00"},
                      NextRunCase{"NeverRunTimeAlreadyPast", Once, "30 14 15 3 * 2024",
                                  "2024-03-20 10:00", "none", "2024-03-15 14:30:00"},
                      NextRunCase{"HasRun", Once, "30 14 15 3 * 2024", "2024-03-01 10:00",
                                  "2024-03-15 14:30", "none"},
                      NextRunCase{"RunEarlierThenRescheduled", Once, "30 14 15 3 * 2024",
                                  "2024-03-01 10:00", "2024-02-10 09:00", "2024-03-15 14:30:00"},
                      NextRunCase{"LeapDay", Once, "0 12 29 2 * 2028", "2024-03-01 10:00", "none",
                                  "2028-02-29 12:00:00"},
                      NextRunCase{"DayMissingFromTheMonth", Once, "0 12 31 4 * 2024",
                                  "2024-03-01 10:00", "none", "none"},
                      NextRunCase{"FebruaryOfACommonYear", Once, "0 12 29 2 * 2023",
                                  "2023-01-01 10:00", "none", "none"},
                      NextRunCase{"HourOutOfRange", Once, "0 24 15 3 * 2024", "2024-03-01 10:00",
                                  "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    IntervalRuns, NextRun,
    ::testing::Values(NextRunCase{"MinutelySecondsDropped", Minutely, "*/5 * * * * *",
                                  "2024-03-01 08:00", "2024-03-15 10:02:40", "2024-03-15 10:07:00"},
                      NextRunCase{"MinutelyFromTheBaseBeforeTheFirstRun", Minutely, "*/5 * * * * *",
                                  "2024-03-15 10:00:59", "none", "2024-03-15 10:05:00"},
                      NextRunCase{"MinutelyOverMidnightAndYearEnd", Minutely, "*/30 * * * * *",
                                  "2024-01-01 00:00", "2024-12-31 23:45:10", "2025-01-01 00:15:00"},
                      NextRunCase{"MinutelyIntervalLongerThanADay", Minutely, "*/1500 * * * * *",
                                  "2024-02-28 23:00", "none", "2024-03-01 00:00:00"},
                      // An interval below 1 counts as 1, so the next run is always later.
                      NextRunCase{"MinutelyZeroIntervalCountsAsOne", Minutely, "*/0 * * * * *",
                                  "2024-03-15 10:00", "none", "2024-03-15 10:01:00"},
                      NextRunCase{"MinutelyNegativeIntervalCountsAsOne", Minutely, "*/-5 * * * * *",
                                  "2024-03-01 08:00", "2024-03-15 23:59:30", "2024-03-16 00:00:00"},
                      NextRunCase{"HourlyMinutePassed", Hourly, "15 */2 * * * *",
                                  "2024-03-15 10:30", "none", "2024-03-15 12:15:00"},
                      NextRunCase{"HourlyMinuteAhead", Hourly, "15 */2 * * * *", "2024-03-15 10:10",
                                  "none", "2024-03-15 10:15:00"},
                      NextRunCase{"HourlyJustRan", Hourly, "15 */2 * * * *", "2024-03-01 08:00",
                                  "2024-03-15 10:15", "2024-03-15 12:15:00"},
                      NextRunCase{"HourlyOverMidnight", Hourly, "15 */2 * * * *",
                                  "2024-03-15 23:30", "none", "2024-03-16 01:15:00"},
                      NextRunCase{"HourlyOverLeapDayMonthEnd", Hourly, "15 */2 * * * *",
                                  "2024-01-01 00:00", "2024-02-29 23:30", "2024-03-01 01:15:00"},
                      NextRunCase{"HourlyOverCommonYearMonthEnd", Hourly, "0 */3 * * * *",
                                  "2023-02-28 22:00", "none", "2023-03-01 01:00:00"},
                      NextRunCase{"HourlyZeroIntervalCountsAsOne", Hourly, "15 */0 * * * *",
                                  "2024-03-15 10:30", "none", "2024-03-15 11:15:00"},
                      NextRunCase{"HourlyNegativeIntervalJustRan", Hourly, "15 */-3 * * * *",
                                  "2024-03-01 08:00", "2024-03-15 23:15", "2024-03-16 00:15:00"},
                      NextRunCase{"HourlyMinuteOutOfRange", Hourly, "75 */2 * * * *",
                                  "2024-03-15 10:30", "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// 15.03.2024 is a Friday, 18.03.2024 a Monday.
INSTANTIATE_TEST_SUITE_P(
    WeekdayRuns, NextRun,
    ::testing::Values(NextRunCase{"DailyAfterTheTimeOnFriday", Daily, "30 14 * * 1,2,3,4,5 *",
                                  "2024-03-15 15:00", "none", "2024-03-18 14:30:00"},
                      NextRunCase{"DailyBeforeTheTimeOnFriday", Daily, "30 14 * * 1,2,3,4,5 *",
                                  "2024-03-15 13:45", "none", "2024-03-15 14:30:00"},
                      NextRunCase{"DailyJustRanOnFriday", Daily, "30 14 * * 1,2,3,4,5 *",
                                  "2024-03-01 10:00", "2024-03-15 14:30", "2024-03-18 14:30:00"},
                      NextRunCase{"DailyBaseSecondsIgnored", Daily, "30 14 * * 1,2,3,4,5 *",
                                  "2024-03-15 14:30:59", "none", "2024-03-18 14:30:00"},
                      NextRunCase{"DailyOneMinuteBefore", Daily, "30 14 * * 1,2,3,4,5 *",
                                  "2024-03-15 14:29:59", "none", "2024-03-15 14:30:00"},
                      NextRunCase{"DailySundayOverYearEnd", Daily, "0 6 * * 7 *",
                                  "2024-12-31 12:00", "none", "2025-01-05 06:00:00"},
                      NextRunCase{"DailyWeekendOverLeapDay", Daily, "0 6 * * 4,6 *",
                                  "2024-02-29 07:00", "none", "2024-03-02 06:00:00"},
                      NextRunCase{"DailyAnyWeekdayIsEveryDay", Daily, "30 14 * * * *",
                                  "2024-03-15 15:00", "none", "2024-03-16 14:30:00"},
                      NextRunCase{"DailyNoWeekdaysNeverRuns", Daily, "30 14 * *  *",
                                  "2024-03-15 15:00", "none", "none"},
                      NextRunCase{"DailyOnlyWeekdaysThatDoNotExist", Daily, "30 14 * * 0,8 *",
                                  "2024-03-15 15:00", "none", "none"},
                      NextRunCase{"WeeklyJustRan", Weekly, "0 9 * * 1 *", "2024-03-01 10:00",
                                  "2024-03-18 09:00", "2024-03-25 09:00:00"},
                      NextRunCase{"WeeklySameDayLater", Weekly, "0 9 * * 1 *", "2024-03-18 08:59",
                                  "none", "2024-03-18 09:00:00"},
                      NextRunCase{"WeeklyDayBefore", Weekly, "0 9 * * 1 *", "2024-03-17 23:00",
                                  "none", "2024-03-18 09:00:00"},
                      NextRunCase{"WeeklyOverMonthEnd", Weekly, "0 9 * * 3 *", "2024-01-31 10:00",
                                  "none", "2024-02-07 09:00:00"},
                      NextRunCase{"WeeklyWeekdayOutOfRange", Weekly, "0 9 * * 8 *",
                                  "2024-03-18 08:00", "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// Monthly runs skip months that lack the day: day 31 after the 31st of March gives the 31st of
// May, because April has 30 days. Day 29 skips a common February, and day 30 skips every February.
// Annually runs on the 29th of February skip to the next leap year, and from 2096 that lands in
// 2104, because 2100 is no leap year. Day 32, the 30th of February and minute 60 never run.
INSTANTIATE_TEST_SUITE_P(
    CalendarRuns, NextRun,
    ::testing::Values(NextRunCase{"MonthlyJustRan", Monthly, "0 8 15 * * *", "2024-03-01 10:00",
                                  "2024-03-15 08:00", "2024-04-15 08:00:00"},
                      NextRunCase{"MonthlyDayBefore", Monthly, "0 8 15 * * *", "2024-03-14 23:59",
                                  "none", "2024-03-15 08:00:00"},
                      NextRunCase{"MonthlySameDayEarlier", Monthly, "0 8 15 * * *",
                                  "2024-03-15 07:59", "none", "2024-03-15 08:00:00"},
                      NextRunCase{"MonthlyOverYearEnd", Monthly, "0 8 15 * * *", "2024-12-15 09:00",
                                  "none", "2025-01-15 08:00:00"},
                      NextRunCase{"MonthlyLastDayOfMarch", Monthly, "0 8 31 * * *",
                                  "2024-03-01 10:00", "2024-03-31 08:00", "2024-05-31 08:00:00"},
                      NextRunCase{"MonthlyLastDayOfJanuary", Monthly, "0 8 31 * * *",
                                  "2024-01-31 08:00", "none", "2024-03-31 08:00:00"},
                      NextRunCase{"MonthlyDay31FromApril", Monthly, "0 8 31 * * *",
                                  "2024-04-10 08:00", "none", "2024-05-31 08:00:00"},
                      NextRunCase{"MonthlyDay29LeapFebruary", Monthly, "0 8 29 * * *",
                                  "2024-01-29 09:00", "none", "2024-02-29 08:00:00"},
                      NextRunCase{"MonthlyDay29CommonFebruary", Monthly, "0 8 29 * * *",
                                  "2023-01-29 09:00", "none", "2023-03-29 08:00:00"},
                      NextRunCase{"MonthlyDay30SkipsFebruary", Monthly, "0 8 30 * * *",
                                  "2024-01-30 09:00", "none", "2024-03-30 08:00:00"},
                      NextRunCase{"MonthlyDay32NeverRuns", Monthly, "0 8 32 * * *",
                                  "2024-01-30 09:00", "none", "none"},
                      NextRunCase{"AnnuallyJustRan", Annually, "0 8 15 3 * *", "2024-01-01 10:00",
                                  "2024-03-15 08:00", "2025-03-15 08:00:00"},
                      NextRunCase{"AnnuallyOverALeapDay", Annually, "0 8 15 3 * *",
                                  "2023-03-15 08:00", "none", "2024-03-15 08:00:00"},
                      NextRunCase{"AnnuallyLaterThisYear", Annually, "0 8 15 3 * *",
                                  "2024-01-01 00:00", "none", "2024-03-15 08:00:00"},
                      NextRunCase{"AnnuallySameDayEarlier", Annually, "0 8 15 3 * *",
                                  "2024-03-15 07:00", "none", "2024-03-15 08:00:00"},
                      NextRunCase{"AnnuallyNewYearsEve", Annually, "0 8 31 12 * *",
                                  "2024-12-31 09:00", "none", "2025-12-31 08:00:00"},
                      NextRunCase{"AnnuallyLeapDayThisYear", Annually, "0 8 29 2 * *",
                                  "2024-02-28 09:00", "none", "2024-02-29 08:00:00"},
                      NextRunCase{"AnnuallyLeapDayNextLeapYear", Annually, "0 8 29 2 * *",
                                  "2024-03-01 09:00", "none", "2028-02-29 08:00:00"},
                      NextRunCase{"AnnuallyLeapDayOverACenturyYear", Annually, "0 8 29 2 * *",
                                  "2096-03-01 09:00", "none", "2104-02-29 08:00:00"},
                      NextRunCase{"AnnuallyThirtiethOfFebruaryNeverRuns", Annually, "0 8 30 2 * *",
                                  "2024-01-01 09:00", "none", "none"},
                      NextRunCase{"AnnuallyTimeOutOfRange", Annually, "60 8 15 3 * *",
                                  "2024-01-01 09:00", "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// An OnEvent schedule is not run by time. Its next run is set to 0 even when a value was set
// before.
TEST(ComputeNextRun, OnEventNeverRuns) {
    TScheduleSetting s = MakeSetting(ScheduleKind::OnEvent, "Start application");
    s.ParsePeriodicity();
    s.BaseTime = At("2024-03-15 10:00");
    s.NextRunTime = At("2024-03-15 10:05");
    s.ComputeNextRun();
    EXPECT_EQ(s.NextRunTime, 0);
}

// A ManualFormat schedule computes nothing, so NextRunTime keeps whatever it held. This holds for
// 0 as well as for a set time.
TEST(ComputeNextRun, ManualFormatLeavesTheNextRunAsItIs) {
    TScheduleSetting s = MakeSetting(ScheduleKind::ManualFormat, "*/5 * * * * *");
    s.ParsePeriodicity();
    s.BaseTime = At("2024-03-15 10:00");
    // Two starting values, none and a set minute, show that the value is kept in both cases.
    for (const std::string& before : {std::string("none"), std::string("2024-03-15 10:05")}) {
        s.NextRunTime = At(before);
        s.ComputeNextRun();
        EXPECT_EQ(Stamp(s.NextRunTime), Stamp(At(before)));
    }
}

TEST(ComputeNextRun, AKindValueOfNoKnownKindNeverRuns) {
    // Value 9 lies past the last named kind, since NamesEveryKindAndWeekday covers values 0 to 8.
    // Parsing keeps the text, no run is computed, and the description is empty.
    TScheduleSetting s = MakeSetting(static_cast<ScheduleKind>(9), "*/5 * * * * *");
    s.ParsePeriodicity();
    EXPECT_EQ(s.PeriodicityText, "*/5 * * * * *");
    s.BaseTime = At("2024-03-15 10:00");
    s.NextRunTime = At("2024-03-15 10:05");
    s.ComputeNextRun();
    EXPECT_EQ(s.NextRunTime, 0);
    EXPECT_EQ(DescribeSchedule(s.Kind, s), "");
}

// The scheduler's sequence: the stored kind and text are copied in, parsed, the run's minute
// becomes the last run, and the next run follows from it.
TEST(ComputeNextRun, MinutelyTaskStartedByTheTimerAtTen) {
    // The run's minute in LastRunTime overrides the earlier base: 10:00 + 5 minutes gives 10:05,
    // while 09:41:17 is not used.
    TScheduleSetting s = MakeSetting(ScheduleKind::Minutely, "*/5 * * * * *");
    s.ParsePeriodicity();
    s.BaseTime = At("2024-03-15 09:41:17");
    s.LastRunTime = At("2024-03-15 10:00");
    s.ComputeNextRun();
    EXPECT_EQ(Stamp(s.NextRunTime), "2024-03-15 10:05:00");
}

// --- DescribeSchedule ---------------------------------------------------------------------------

struct DescribeCase {
    const char* name;
    ScheduleKind kind;
    std::string text;
    std::string expected;
};

class Describe : public ::testing::TestWithParam<DescribeCase> {};

// DescribeSchedule builds the text from the parsed lists, with a kind name, a colon and a
// description per kind.
TEST_P(Describe, GivesTheTaskListText) {
    const DescribeCase& c = GetParam();
    TScheduleSetting s = MakeSetting(c.kind, c.text);
    s.ParsePeriodicity();
    // As in NextRun, this check catches a case text that parsing would have turned into the Once
    // fallback.
    ASSERT_EQ(s.Kind, c.kind) << "the schedule text of the case is malformed";
    EXPECT_EQ(DescribeSchedule(c.kind, s), c.expected);
}

// By default hours and minutes are padded to two digits and joined by ":". Once writes its date as
// dd/mm/yyyy, and the Hourly minute is not padded. Weekdays are lower case and joined by ", ". Any
// weekday reads "every day", and an empty list leaves nothing after the time. Annually writes
// "MM-DD". The ManualFormat description ends after its colon and blank.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Describe,
    ::testing::Values(
        DescribeCase{"Once", ScheduleKind::Once, "5 9 1 3 * 2024", "Once: At 09:05 on 01/03/2024"},
        DescribeCase{"Minutely", ScheduleKind::Minutely, "*/5 * * * * *",
                     "Minutely: Every 5 minutes"},
        DescribeCase{"Hourly", ScheduleKind::Hourly, "15 */2 * * * *",
                     "Hourly: At 15 minutes after every 2 hours"},
        DescribeCase{"HourlyMinuteNotPadded", ScheduleKind::Hourly, "5 */12 * * * *",
                     "Hourly: At 5 minutes after every 12 hours"},
        DescribeCase{"DailyThreeDays", ScheduleKind::Daily, "30 9 * * 1,2,5 *",
                     "Daily: At 09:30 monday, tuesday, friday"},
        DescribeCase{"DailyWorkdaysAtMidnight", ScheduleKind::Daily, "0 0 * * 1,2,3,4,5 *",
                     "Daily: At 00:00 monday, tuesday, wednesday, thursday, friday"},
        DescribeCase{"DailyWeekend", ScheduleKind::Daily, "0 18 * * 6,7 *",
                     "Daily: At 18:00 saturday, sunday"},
        DescribeCase{"DailyAnyWeekday", ScheduleKind::Daily, "0 18 * * * *",
                     "Daily: At 18:00 every day"},
        DescribeCase{"DailyNoWeekdays", ScheduleKind::Daily, "0 18 * *  *", "Daily: At 18:00"},
        DescribeCase{"Weekly", ScheduleKind::Weekly, "0 9 * * 1 *",
                     "Weekly: At 09:00 every monday"},
        DescribeCase{"WeeklySunday", ScheduleKind::Weekly, "59 23 * * 7 *",
                     "Weekly: At 23:59 every sunday"},
        DescribeCase{"Monthly", ScheduleKind::Monthly, "0 8 15 * * *",
                     "Monthly: At 08:00 on the 15 day of the month"},
        DescribeCase{"MonthlyFirst", ScheduleKind::Monthly, "0 8 1 * * *",
                     "Monthly: At 08:00 on the 1 day of the month"},
        DescribeCase{"Annually", ScheduleKind::Annually, "0 8 15 3 * *",
                     "Annually: At 08:00 on 03-15"},
        DescribeCase{"AnnuallyPadsDayAndMonth", ScheduleKind::Annually, "7 6 5 1 * *",
                     "Annually: At 06:07 on 01-05"},
        DescribeCase{"AnnuallyDecember", ScheduleKind::Annually, "0 8 31 12 * *",
                     "Annually: At 08:00 on 12-31"},
        DescribeCase{"OnEventStart", ScheduleKind::OnEvent, "Start application",
                     "On event: Start application"},
        DescribeCase{"OnEventClose", ScheduleKind::OnEvent, "Close application",
                     "On event: Close application"},
        DescribeCase{"ManualFormat", ScheduleKind::ManualFormat, "0 */3 * * 1-5 *",
                     "Manual format: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind argument chooses the description. The setting's own Kind, changed to Once here, is
// ignored, while its lists are still read.
TEST(DescribeSchedule, UsesTheKindItIsGivenNotTheSettingsOwn) {
    TScheduleSetting s = MakeSetting(ScheduleKind::Minutely, "*/5 * * * * *");
    s.ParsePeriodicity();
    s.Kind = ScheduleKind::Once;
    EXPECT_EQ(DescribeSchedule(ScheduleKind::Minutely, s), "Minutely: Every 5 minutes");
}

// ScheduleTextFormat replaces the time separator and supplies a callable for the date. Once uses
// both. Monthly uses only the separator and writes its day number itself.
TEST(DescribeSchedule, WritesTimesAndDatesAsTheUserFormatSays) {
    TScheduleSetting s = MakeSetting(ScheduleKind::Once, "30 14 15 3 * 2024");
    s.ParsePeriodicity();
    ScheduleTextFormat format;
    format.timeSeparator = ".";
    // The callable receives the schedule's date as a TDateTime and returns the whole date text.
    format.shortDate = [](TDateTime value) {
        const DateParts d = DecodeDate(value);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
        return std::string(buf);
    };
    EXPECT_EQ(DescribeSchedule(ScheduleKind::Once, s, format), "Once: At 14.30 on 15.03.2024");
    EXPECT_EQ(DescribeSchedule(ScheduleKind::Monthly, s, format),
              "Monthly: At 14.30 on the 15 day of the month");
}

// Kind values 0 to 8 map to these names in order. WeekdayName is capitalised, while descriptions
// use lower case. Values outside 1 to 7 give an empty name.
TEST(DescribeSchedule, NamesEveryKindAndWeekday) {
    const char* const kinds[] = {"Once",    "Minutely", "Hourly",   "Daily",        "Weekly",
                                 "Monthly", "Annually", "On event", "Manual format"};
    // The bound of 9 matches the size of kinds.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ScheduleKindName(static_cast<ScheduleKind>(i)), kinds[i]);
    const char* const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(WeekdayName(i), days[i - 1]);
    EXPECT_EQ(WeekdayName(0), "");
    EXPECT_EQ(WeekdayName(8), "");
}

// --- ScheduleSettingProblem: what the dialog and ferrisk-cli refuse to store --------------------

struct ProblemCase {
    const char* name;
    ScheduleKind kind;
    Lists lists;
    std::string expected; // "" when the schedule may be stored
};

class Problem : public ::testing::TestWithParam<ProblemCase> {};

// ScheduleSettingProblem returns an empty result for a storable schedule, and otherwise a result
// whose text is shown to the user. The empty result is mapped to "" so that one comparison covers
// both outcomes.
TEST_P(Problem, RefusesWhatNoRunCouldFollow) {
    const ProblemCase& c = GetParam();
    // The text is empty because the check reads only the kind and the lists.
    TScheduleSetting s = MakeSetting(c.kind, "");
    SetLists(s, c.lists);
    const auto problem = ScheduleSettingProblem(s);
    EXPECT_EQ(problem ? problem->text : "", c.expected);
}

// Each weekday element is checked, so {1,8} names 8. Intervals below 1 are refused here even
// though ComputeNextRun counts them as 1. The hour and minute are reported together, as in
// "24:00". The 29th of February passes for Annually, where leap years exist, but is refused for a
// Once run in 2023. OnEvent needs an event.
INSTANTIATE_TEST_SUITE_P(
    Schedules, Problem,
    ::testing::Values(
        ProblemCase{"DailyWithoutWeekday",
                    ScheduleKind::Daily,
                    {{0}, {0}, {-1}, {-1}, {}, {-1}, {-1}},
                    "Choose at least one week day!"},
        ProblemCase{"DailyWorkdays",
                    ScheduleKind::Daily,
                    {{30}, {9}, {-1}, {-1}, {1, 2, 3, 4, 5}, {-1}, {-1}},
                    ""},
        ProblemCase{"DailyWeekdayEight",
                    ScheduleKind::Daily,
                    {{30}, {9}, {-1}, {-1}, {1, 8}, {-1}, {-1}},
                    "8 is not a valid week day"},
        ProblemCase{"MonthlyDay32",
                    ScheduleKind::Monthly,
                    {{0}, {8}, {32}, {-1}, {-1}, {-1}, {-1}},
                    "32 is not a valid days value"},
        ProblemCase{
            "MonthlyDay31", ScheduleKind::Monthly, {{0}, {8}, {31}, {-1}, {-1}, {-1}, {-1}}, ""},
        ProblemCase{"HourlyMinute75",
                    ScheduleKind::Hourly,
                    {{75}, {2}, {-1}, {-1}, {-1}, {-1}, {-1}},
                    "75 is not a valid minutes value"},
        ProblemCase{"HourlyZeroInterval",
                    ScheduleKind::Hourly,
                    {{15}, {0}, {-1}, {-1}, {-1}, {-1}, {-1}},
                    "0 is not a valid interval of hours"},
        ProblemCase{"MinutelyZeroInterval",
                    ScheduleKind::Minutely,
                    {{0}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}},
                    "0 is not a valid interval of minutes"},
        ProblemCase{"WeeklyTimeOutOfRange",
                    ScheduleKind::Weekly,
                    {{0}, {24}, {-1}, {-1}, {1}, {-1}, {-1}},
                    "24:00 is not a valid time"},
        ProblemCase{
            "AnnuallyLeapDay", ScheduleKind::Annually, {{0}, {8}, {29}, {2}, {-1}, {-1}, {-1}}, ""},
        ProblemCase{"AnnuallyThirtiethFebruary",
                    ScheduleKind::Annually,
                    {{0}, {8}, {30}, {2}, {-1}, {-1}, {-1}},
                    "The date of the schedule is not a valid date"},
        ProblemCase{"OnceInACommonYearsLeapDay",
                    ScheduleKind::Once,
                    {{0}, {8}, {29}, {2}, {-1}, {2023}, {-1}},
                    "The date of the schedule is not a valid date"},
        ProblemCase{"OnEventWithoutEvent",
                    ScheduleKind::OnEvent,
                    {{-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}},
                    "Choose the event of the schedule"},
        ProblemCase{
            "OnEventStart", ScheduleKind::OnEvent, {{-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {1}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A daily schedule stored without weekdays (by an older version, or edited by hand) is kept as it
// is and simply never runs.
TEST(Problem, StoredDailyScheduleWithoutWeekdayIsKeptAndNeverRuns) {
    // Two blanks leave the weekday field empty. ScheduleSettingProblem would refuse such a
    // schedule, but parsing accepts it and keeps kind Daily instead of falling back.
    TScheduleSetting s = MakeSetting(ScheduleKind::Daily, "30 9 * *  *");
    s.ParsePeriodicity();
    EXPECT_EQ(s.Kind, ScheduleKind::Daily);
    EXPECT_TRUE(s.WeekdayList.empty());
    s.BaseTime = At(kNow);
    // No weekday can match an empty list, so the search for a next run finds none and leaves 0.
    s.ComputeNextRun();
    EXPECT_EQ(Stamp(s.NextRunTime), "none");
}

} // namespace
} // namespace ferrisk
