// Tests of the FTP listing parser: field splitting, single lines, whole listings, hostile input
// and the check of entry names before they become path components.
#include "network/ftp_list_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

using namespace std::string_literals;

// A clock that always shows noon of one day, so that no test depends on today's date.
TFTPListItems::Clock ClockAt(int year, int month, int day) {
    // The lambda captures one fixed instant by value, so every call returns the same noon and the
    // parser's year guesses for "hh:mm" dates depend only on the date passed in.
    const TDateTime now = EncodeDateTime({year, month, day}, {12, 0, 0, 0});
    return [now] { return now; };
}

// ---------------------------------------------------------------------------------------------
// SplitFields

struct SplitCase {
    // The label becomes the test's name through the generator at the instantiation, so it must be
    // unique and made of letters, digits and underscores.
    const char* label;
    std::string line;
    std::vector<std::string> fields;
};

class SplitFieldsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsTest, CutsAtBlanks) {
    // The whole vector is compared, so the number, order and exact text of the fields all count,
    // including an empty field.
    EXPECT_EQ(TFTPListItems::SplitFields(GetParam().line), GetParam().fields);
}

// The cases show the rules: pieces are cut at spaces only, runs of spaces count as one, and tabs
// and control characters are trimmed from the ends of the line and of each piece. A line of only
// blanks and tabs gives no fields, but a lone tab between two fields leaves an empty field.
const SplitCase kSplitCases[] = {
    {"single_blanks", "a b c", {"a", "b", "c"}},
    {"runs_of_blanks_count_as_one", "a    b  c", {"a", "b", "c"}},
    {"outer_blanks_dropped", "   a b   ", {"a", "b"}},
    {"line_end_control_characters_dropped", "a b\r\n", {"a", "b"}},
    {"empty_line", "", {}},
    {"only_blanks_and_tabs", "  \t  \t ", {}},
    {"tab_inside_a_field_does_not_cut", "a\tb c", {"a\tb", "c"}},
    {"control_characters_at_piece_ends_trimmed", "a\001 \002b", {"a", "b"}},
    // A piece made only of a tab is not empty when empty pieces are dropped; trimmed, it stays
    // as an empty field.
    {"tab_only_piece_becomes_empty_field", "a \t b", {"a", "", "b"}},
};

// Each case is reported under its own label rather than a running index.
INSTANTIATE_TEST_SUITE_P(Lines, SplitFieldsTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// ParseUnixLine, one line at a time

// "yyyy-mm-dd" or "yyyy-mm-dd hh:mm" as the parts it names.
void ReadStamp(const std::string& text, DateParts& date, TimeParts& time) {
    // The time is cleared first, so a date-only stamp leaves hour and minute at zero instead of
    // keeping earlier values.
    time = {};
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &date.year, &date.month, &date.day,
                                 &time.hour, &time.minute);
    // sscanf gives 3 for "yyyy-mm-dd" and 5 for "yyyy-mm-dd hh:mm"; any other count is a typo in a
    // table. A fatal failure here ends only this helper, not the test that called it.
    ASSERT_TRUE(read == 3 || read == 5) << text;
}

// Builds a parser whose clock always shows noon of `today`. Only the date part of `today` is used,
// so any time of day written there is ignored.
TFTPListItems ItemsOn(const std::string& today) {
    DateParts date;
    TimeParts time;
    ReadStamp(today, date, time);
    return TFTPListItems(ClockAt(date.year, date.month, date.day));
}

// Short aliases keep each row of the case table on two lines.
constexpr auto kFolder = TFTPItemType::Folder;
constexpr auto kFile = TFTPItemType::File;
constexpr auto kLink = TFTPItemType::Link;

// One listing line, the day the clock shows, and every field ParseUnixLine is expected to fill
// from that line.
struct LineCase {
    const char* label;
    std::string line;
    std::string today;
    TFTPItemType type;
    // The 32-bit and 64-bit widths match the overflow cases, where a count past 2147483647 or a
    // size past 9223372036854775807 is read as 0.
    std::int32_t linkCount;
    std::int64_t size;
    std::string name;
    std::string target;
    std::string modified; // the date and time; seconds are always 0 and milliseconds 999
};

// clang-format off
const LineCase kLineCases[] = {
    // The forms servers send.
    {"folder_with_year", "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 pub",
     "2004-06-15", kFolder, 2, 4096, "pub", "", "2003-03-05 00:00"},
    {"file_with_time_of_day", "-rw-r--r-- 1 ftp ftp 1024 Jan 15 10:30 readme.txt",
     "2004-06-15", kFile, 1, 1024, "readme.txt", "", "2004-01-15 10:30"},
    {"time_of_day_in_a_later_month_is_last_year",
     "-rw-r--r-- 1 ftp ftp 1024 Dec 15 10:30 readme.txt",
     "2005-01-10", kFile, 1, 1024, "readme.txt", "", "2004-12-15 10:30"},
    {"time_of_day_in_the_next_month_is_last_year", "-rw-r--r-- 1 ftp ftp 7 Jul 01 08:05 a",
     "2004-06-15", kFile, 1, 7, "a", "", "2003-07-01 08:05"},
    {"time_of_day_in_the_current_month_is_this_year", "-rw-r--r-- 1 ftp ftp 7 Jun 30 23:59 a",
     "2004-06-15", kFile, 1, 7, "a", "", "2004-06-30 23:59"},
    {"no_group_column", "-rw-r--r-- 1 owner 1024 Jan 15 10:30 readme.txt",
     "2004-06-15", kFile, 1, 1024, "readme.txt", "", "2004-01-15 10:30"},
    {"link_with_target", "lrwxrwxrwx 1 root root 11 Jan 01 2000 latest -> release",
     "2004-06-15", kLink, 1, 11, "latest", "release", "2000-01-01"},
    {"link_cut_at_first_arrow", "lrwxrwxrwx 1 root root 9 Jan 01 2000 my link -> a -> b",
     "2004-06-15", kLink, 1, 9, "my link", "a -> b", "2000-01-01"},
    {"link_without_arrow", "lrwxrwxrwx 1 root root 5 Jan 01 2000 dangling",
     "2004-06-15", kLink, 1, 5, "dangling", "", "2000-01-01"},
    {"arrow_in_a_file_name_is_kept", "-rw-r--r-- 1 u g 5 Jan 01 2000 a -> b",
     "2004-06-15", kFile, 1, 5, "a -> b", "", "2000-01-01"},
    // Names are taken as the line gives them: "report  final.txt" joined again with one blank
    // named its neighbour "report final.txt", which was then fetched instead.
    {"double_blank_in_name_is_kept", "-rw-r--r-- 1 ftp ftp 10 Mar 05 2003 my  file.txt",
     "2004-06-15", kFile, 1, 10, "my  file.txt", "", "2003-03-05"},
    {"leading_and_trailing_blanks_are_kept", "-rw-r--r-- 1 ftp ftp 10 Mar 05 2003  lead.txt \r\n",
     "2004-06-15", kFile, 1, 10, " lead.txt ", "", "2003-03-05"},
    {"blank_kept_without_a_group_column", "-rw-r--r-- 1 owner 10 Mar 05 12:00 a ",
     "2004-06-15", kFile, 1, 10, "a ", "", "2004-03-05 12:00"},
    {"year_column_padded_before_it", "-rw-r--r-- 1 ftp ftp 10 Mar  5  2003 x",
     "2004-06-15", kFile, 1, 10, "x", "", "2003-03-05"},
    {"line_end_characters_are_not_part_of_the_name",
     "-rw-r--r-- 1 ftp ftp 10 Mar 05 2003 readme.txt\r\n",
     "2004-06-15", kFile, 1, 10, "readme.txt", "", "2003-03-05"},
    {"eight_fields_with_a_size_have_no_name", "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003",
     "2004-06-15", kFolder, 2, 4096, "", "", "2003-03-05"},
    {"type_letter_upper_case", "Drwxr-xr-x 2 ftp ftp 1 Mar 05 2003 d",
     "2004-06-15", kFolder, 2, 1, "d", "", "2003-03-05"},
    {"other_type_letters_are_files", "prw-r--r-- 1 ftp ftp 0 Mar 05 2003 fifo",
     "2004-06-15", kFile, 1, 0, "fifo", "", "2003-03-05"},
    {"month_letter_case_ignored", "-rw-r--r-- 1 ftp ftp 1 mAR 05 2003 f",
     "2004-06-15", kFile, 1, 1, "f", "", "2003-03-05"},
    {"leap_day", "-rw-r--r-- 1 ftp ftp 1 Feb 29 2004 f",
     "2004-06-15", kFile, 1, 1, "f", "", "2004-02-29"},

    // Fields that are not numbers fall back.
    {"day_not_a_number_is_todays_day", "-rw-r--r-- 1 ftp ftp 1 Mar xx 2003 f",
     "2004-06-17", kFile, 1, 1, "f", "", "2003-03-17"},
    {"year_not_a_number_is_this_year", "-rw-r--r-- 1 ftp ftp 1 Mar 05 yyyy f",
     "2004-06-15", kFile, 1, 1, "f", "", "2004-03-05"},
    {"hour_not_a_number_is_zero", "-rw-r--r-- 1 ftp ftp 1 Mar 05 ab:30 f",
     "2004-06-15", kFile, 1, 1, "f", "", "2004-03-05 00:30"},
    {"minute_with_seconds_is_not_a_number", "-rw-r--r-- 1 ftp ftp 1 Mar 05 10:30:15 f",
     "2004-06-15", kFile, 1, 1, "f", "", "2004-03-05 10:00"},
    {"size_not_a_number_is_zero", "-rw-r--r-- 1 ftp ftp big Mar 05 2003 f",
     "2004-06-15", kFile, 1, 0, "f", "", "2003-03-05"},
    {"negative_size_is_zero", "-rw-r--r-- 1 ftp ftp -5 Mar 05 2003 f",
     "2004-06-15", kFile, 1, 0, "f", "", "2003-03-05"},
    {"largest_size", "-rw-r--r-- 1 ftp ftp 9223372036854775807 Mar 05 2003 f",
     "2004-06-15", kFile, 1, INT64_MAX, "f", "", "2003-03-05"},
    {"size_beyond_64_bits_is_zero", "-rw-r--r-- 1 ftp ftp 9223372036854775808 Mar 05 2003 f",
     "2004-06-15", kFile, 1, 0, "f", "", "2003-03-05"},
    {"huge_size_is_zero", "-rw-r--r-- 1 ftp ftp 99999999999999999999999999 Mar 05 2003 f",
     "2004-06-15", kFile, 1, 0, "f", "", "2003-03-05"},
    {"link_count_not_a_number_is_zero", "-rw-r--r-- x ftp ftp 1 Mar 05 2003 f",
     "2004-06-15", kFile, 0, 1, "f", "", "2003-03-05"},
    {"link_count_beyond_32_bits_is_zero", "-rw-r--r-- 2147483648 ftp ftp 1 Mar 05 2003 f",
     "2004-06-15", kFile, 0, 1, "f", "", "2003-03-05"},
};
// clang-format on

class ParseUnixLineTest : public ::testing::TestWithParam<LineCase> {};

// Each case gets its own parser, so the guess of the year follows that case's `today`.
TEST_P(ParseUnixLineTest, FillsEntry) {
    const LineCase& c = GetParam();
    const TFTPListItems items = ItemsOn(c.today);
    TFTPListItem entry;
    // ParseUnixLine reads the line from the entry itself and fills the other fields of the same
    // entry.
    entry.RawLine = c.line;

    // ASSERT rather than EXPECT, so a rejected line does not go on to compare fields that were
    // never filled.
    ASSERT_TRUE(items.ParseUnixLine(entry));
    // The raw line must come back unchanged, line end characters included, even though the name
    // leaves them out.
    EXPECT_EQ(entry.RawLine, c.line);
    EXPECT_EQ(entry.ItemType, c.type);
    EXPECT_EQ(entry.LinkCount, c.linkCount);
    EXPECT_EQ(entry.Size, c.size);
    EXPECT_EQ(entry.FileName, c.name);
    EXPECT_EQ(entry.LinkTarget, c.target);

    // The expected stamp is rebuilt from the case's text with milliseconds set to 999, the value
    // every parsed date carries.
    DateParts date;
    TimeParts time;
    ReadStamp(c.modified, date, time);
    time.millisecond = 999;
    // The formatted comparison reports a mismatch as text from FormatDateTimeDMY. The exact
    // comparison two lines down still catches any difference that text leaves out.
    EXPECT_EQ(FormatDateTimeDMY(entry.ModifiedDate), FormatDateTimeDMY(EncodeDateTime(date, time)));
    EXPECT_EQ(DecodeTime(entry.ModifiedDate).millisecond, 999);
    EXPECT_EQ(entry.ModifiedDate, EncodeDateTime(date, time));
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseUnixLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A line that ParseUnixLine must reject, with the day the clock shows, because some rejections
// depend on today.
struct FailCase {
    const char* label;
    std::string line;
    std::string today;
};

// clang-format off
const FailCase kFailCases[] = {
    {"seven_fields", "drwxr-xr-x 2 ftp ftp 4096 Mar 05", "2004-06-15"},
    {"seven_fields_with_month_in_size_place", "-rw-r--r-- 1 owner Jan 15 10:30 f", "2004-06-15"},
    {"bad_month_name", "-rw-r--r-- 1 ftp ftp 1 Foo 05 2003 f", "2004-06-15"},
    {"full_month_name", "-rw-r--r-- 1 ftp ftp 1 March 05 2003 f", "2004-06-15"},
    {"bad_month_with_time_of_day", "-rw-r--r-- 1 ftp ftp 1 Xyz 05 10:30 f", "2004-06-15"},
    {"day_31_in_april", "-rw-r--r-- 1 ftp ftp 1 Apr 31 2003 f", "2004-06-15"},
    {"day_0", "-rw-r--r-- 1 ftp ftp 1 Apr 0 2003 f", "2004-06-15"},
    {"february_29_outside_leap_year", "-rw-r--r-- 1 ftp ftp 1 Feb 29 2003 f", "2004-06-15"},
    {"todays_day_invalid_in_the_listed_month",
     "-rw-r--r-- 1 ftp ftp 1 Feb xx 2003 f", "2004-03-31"},
    {"hour_25", "-rw-r--r-- 1 ftp ftp 1 Jan 15 25:00 f", "2004-06-15"},
    {"minute_60", "-rw-r--r-- 1 ftp ftp 1 Jan 15 10:60 f", "2004-06-15"},
    {"year_0", "-rw-r--r-- 1 ftp ftp 1 Jan 15 0 f", "2004-06-15"},
    {"year_10000", "-rw-r--r-- 1 ftp ftp 1 Jan 15 10000 f", "2004-06-15"},
    {"huge_year", "-rw-r--r-- 1 ftp ftp 1 Jan 15 123456789012345678901234567890 f", "2004-06-15"},
    {"huge_day", "-rw-r--r-- 1 ftp ftp 1 Jan 99999999999999999999 2003 f", "2004-06-15"},
    {"huge_hour", "-rw-r--r-- 1 ftp ftp 1 Jan 15 99999999999999999999:00 f", "2004-06-15"},
    {"device_entry_with_major_and_minor",
     "crw-rw-rw- 1 root root 1, 3 Jan 01 2000 null", "2004-06-15"},
    {"dos_style_line", "03-05-03  10:30AM       <DIR>          pub", "2004-06-15"},
    {"empty_line", "", "2004-06-15"},
};
// clang-format on

class ParseUnixLineFailureTest : public ::testing::TestWithParam<FailCase> {};

// The entry is seeded with values the parser would overwrite, so any field written before the
// failure shows up.
TEST_P(ParseUnixLineFailureTest, FailsAndLeavesEntryUnchanged) {
    const FailCase& c = GetParam();
    // `today` matters here too. In todays_day_invalid_in_the_listed_month the day "xx" falls back
    // to today's 31, and February 31 is rejected.
    const TFTPListItems items = ItemsOn(c.today);
    TFTPListItem entry;
    entry.RawLine = c.line;
    entry.FileName = "untouched";
    entry.Size = 77;

    EXPECT_FALSE(items.ParseUnixLine(entry));
    EXPECT_EQ(entry.RawLine, c.line);
    EXPECT_EQ(entry.FileName, "untouched");
    EXPECT_EQ(entry.Size, 77);
    // The date must stay at the default 0, so a failing parse must not write the date either.
    EXPECT_EQ(entry.ModifiedDate, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseUnixLineFailureTest, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// ParseListing, whole listings

class ParseListingTest : public ::testing::Test {
protected:
    // One parser object is reused across calls in a test, so each ParseListing call replaces what
    // the previous call left.
    TFTPListItems items{ClockAt(2004, 6, 15)};

    // Collects names in the order iteration gives them, which the tests expect to be the order of
    // the listing's lines.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TFTPListItem& entry : items)
            names.push_back(entry.FileName);
        return names;
    }
};

TEST_F(ParseListingTest, SkipsTotalLineAndBlankLines) {
    // Holds a leading "total" line, an empty line and a line of blanks and a tab. None of them
    // gives an entry, and none of them counts as a failure.
    const std::vector<std::string> lines = {
        "total 48", "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 pub",
        "",         "-rw-r--r-- 1 ftp ftp 1024 Jan 15 10:30 readme.txt",
        " \t  ",    "lrwxrwxrwx 1 root root 11 Jan 01 2000 latest -> release",
    };
    // The return value is the number of lines that failed to parse. Skipped lines are not counted,
    // so this listing gives 0.
    EXPECT_EQ(items.ParseListing(lines), 0u);
    ASSERT_EQ(items.Count(), 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"pub", "readme.txt", "latest"}));
    EXPECT_EQ(items[0].ItemType, TFTPItemType::Folder);
    EXPECT_EQ(items[1].ItemType, TFTPItemType::File);
    EXPECT_EQ(items[2].ItemType, TFTPItemType::Link);
    // Items(i) is used here and operator[] elsewhere; both reach entries by position.
    EXPECT_EQ(items.Items(2).LinkTarget, "release");
    // lines[3] becomes items[1] because the skipped "total" line and the empty line leave no entry
    // behind.
    EXPECT_EQ(items[1].RawLine, lines[3]);
    EXPECT_EQ(items.ListFormat(), TFTPListFormat::Unix);
}

// "TOTAL" and "Total" are skipped like "total", but only as the first line of a listing.
TEST_F(ParseListingTest, TotalIsSkippedInAnyCaseOnlyAsFirstLine) {
    const std::string file = "-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 f";
    EXPECT_EQ(items.ParseListing({"TOTAL 12", file}), 0u);
    EXPECT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.ParseListing({"Total 0", file}), 0u);
    EXPECT_EQ(items.Count(), 1u);
    // Anywhere else it is an ordinary line that does not parse.
    EXPECT_EQ(items.ParseListing({file, "total 48"}), 1u);
    EXPECT_EQ(items.Count(), 1u);
}

// One malformed line must not cost the entries parsed before it.
TEST_F(ParseListingTest, MalformedLineDropsOnlyItself) {
    // Three lines fail here: one that is not a listing line, April 31, and the month "Bad". Good
    // lines come before and after each of them.
    const std::vector<std::string> lines = {
        "-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 first",  "this line is not a listing line",
        "-rw-r--r-- 1 ftp ftp 2 Mar 05 2003 second", "-rw-r--r-- 1 ftp ftp 3 Apr 31 2003 bad-date",
        "-rw-r--r-- 1 ftp ftp 4 Mar 05 2003 third",  "-rw-r--r-- 1 ftp ftp 5 Bad 05 2003 bad-month",
    };
    EXPECT_EQ(items.ParseListing(lines), 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "second", "third"}));
    // The third entry is the line "third" with size 4, so the entries after a failure keep their
    // own fields.
    EXPECT_EQ(items[2].Size, 4);
}

TEST_F(ParseListingTest, ParsingAgainReplacesTheEntries) {
    // The result of the first parse is ignored; only the replacing call matters.
    items.ParseListing({"-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 old"});
    EXPECT_EQ(items.ParseListing({"-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 new"}), 0u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new"}));
    // An empty listing gives no failures and still clears the entries from the earlier call.
    EXPECT_EQ(items.ParseListing({}), 0u);
    EXPECT_EQ(items.Count(), 0u);
}

// Lines in this other layout fail one by one instead of being read another way, so every line
// counts as a failure.
TEST_F(ParseListingTest, DosStyleListingGivesNoEntries) {
    const std::vector<std::string> lines = {
        "03-05-03  10:30AM       <DIR>          pub",
        "01-15-04  09:12PM                 1024 readme.txt",
    };
    EXPECT_EQ(items.ParseListing(lines), 2u);
    EXPECT_EQ(items.Count(), 0u);
}

// The year of an "hh:mm" date follows the clock as it stands when each line is parsed.
TEST(ParseListingClock, ReadsTheClockForEveryLine) {
    // The two readings fall one second either side of a new year. The first is 23:59:59 on 31
    // December 2004, the second 00:00:01 on 1 January 2005.
    std::vector<TDateTime> readings = {EncodeDateTime({2004, 12, 31}, {23, 59, 59, 0}),
                                       EncodeDateTime({2005, 1, 1}, {0, 0, 1, 0})};
    std::size_t calls = 0;
    // Each call returns the next reading, holding at the last one, and counts itself so the test
    // can check how often the clock was read.
    TFTPListItems items([&] { return readings[std::min(calls++, readings.size() - 1)]; });
    const std::string line = "-rw-r--r-- 1 ftp ftp 1 Jan 15 10:30 f";
    ASSERT_EQ(items.ParseListing({line, line}), 0u);
    ASSERT_EQ(items.Count(), 2u);
    // The clock is read exactly once for each line, not once for the whole listing.
    EXPECT_EQ(calls, 2u);
    // "Jan 15 10:30" read on 31 December 2004 names a month before the current one, so it stays in
    // 2004. Read on 1 January 2005, January is the current month, so it gets 2005.
    EXPECT_EQ(DecodeDate(items[0].ModifiedDate).year, 2004);
    EXPECT_EQ(DecodeDate(items[1].ModifiedDate).year, 2005);
}

TEST(ParseListingClock, EmptyClockFallsBackToTheSystemClock) {
    // An empty Clock is passed on purpose; the test's name says the parser then uses the system
    // clock.
    TFTPListItems items{TFTPListItems::Clock{}};
    ASSERT_EQ(items.ParseListing({"-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 f"}), 0u);
    // The line gives a full year, so the result does not depend on the real date and can be
    // checked exactly.
    EXPECT_EQ(items[0].ModifiedDate, EncodeDateTime({2003, 3, 5}, {0, 0, 0, 999}));
}

// Whatever a server sends, parsing ends normally and every entry it yields is usable: a known
// type, a size and link count that are not negative, a real calendar date.
TEST_F(ParseListingTest, HostileListingsNeverThrowAndYieldSoundEntries) {
    // Fixed lines come first: NUL bytes, lone arrows, type letters with nothing sound after them,
    // signs and colons in number fields, and lines of 100000 characters.
    std::vector<std::string> lines = {
        "\0"s,
        "-",
        "->",
        " -> -> -> -> -> -> -> -> ->",
        "l 1 2 3 4 5 6 7",
        "a b c d e f g h",
        "a b c d E f g h i j",
        "-rw-r--r-- 1 ftp ftp 1 Jan 15 : f",
        "-rw-r--r-- 1 ftp ftp 1 Jan 15 :::: f",
        "-rw-r--r-- 1 ftp ftp 1 Jan -1 2003 f",
        "-rw-r--r-- -1 ftp ftp -1 Jan 15 -3:-2 f",
        "-rw-r--r-- 1 ftp ftp 1 Jan 15 2003 \0\0"s,
        std::string(100000, 'x'),
        std::string(100000, ' ') + "x",
        "-rw-r--r-- 1 ftp ftp 1 Jan 15 2003 " + std::string(50000, 'n'),
    };
    // Deterministic pseudo-random lines built from listing-like pieces and raw bytes.
    const std::vector<std::string> pieces = {
        "drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx", "1",
        "ftp",        "4096",       "Jan",        "Feb",
        "31",         "29",         "12:00",      "2003",
        "->",         "",           ":",          "99999999999999999999"};
    // A fixed seed gives the same 3000 lines on every run, so a failure can be reproduced.
    std::mt19937 random(20040615);
    for (int n = 0; n < 3000; ++n) {
        std::string line;
        // Each line has 0 to 13 pieces. An empty line is possible, and ParseListing skips it.
        const int count = static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i) {
            // About one piece in five is a single byte from the whole range 0 to 255, which takes
            // in NUL and control characters.
            if (random() % 5 == 0)
                line += static_cast<char>(random() % 256);
            else
                line += pieces[random() % pieces.size()];
            // Each piece is followed by a blank, or by two blanks one time in four, so the
            // splitter's handling of runs of blanks is exercised too.
            line += random() % 4 == 0 ? "  " : " ";
        }
        lines.push_back(line);
    }

    std::size_t failed = 0;
    // The assignment sits inside the macro so the failure count is kept when nothing is thrown.
    ASSERT_NO_THROW(failed = items.ParseListing(lines));
    // The generated mix must give both entries and failures, or the checks below would prove
    // nothing.
    EXPECT_GT(items.Count(), 0u);
    EXPECT_GT(failed, 0u);
    // Skipped blank and "total" lines count as neither entries nor failures, so the sum may fall
    // short of the number of lines.
    EXPECT_LE(items.Count() + failed, lines.size());
    for (const TFTPListItem& entry : items) {
        // Only the first 120 characters are traced, so the 100000-character lines do not flood the
        // output.
        SCOPED_TRACE(entry.RawLine.substr(0, 120));
        // The type's integer value must be at most 2, the bound this test takes for the known
        // types.
        EXPECT_LE(static_cast<int>(entry.ItemType), 2);
        EXPECT_GE(entry.Size, 0);
        EXPECT_GE(entry.LinkCount, 0);
        const DateParts d = DecodeDate(entry.ModifiedDate);
        // The decoded date is run through the same calendar check the parser's rejections imply,
        // such as no April 31 and no February 29 in 2003.
        EXPECT_TRUE(IsValidDate(d.year, d.month, d.day));
        EXPECT_EQ(DecodeTime(entry.ModifiedDate).millisecond, 999);
    }
}

// ---------------------------------------------------------------------------------------------
// Entry names used as path components

struct NameCase {
    // A name and whether IsSafeEntryName is expected to accept it as one path component.
    const char* label;
    std::string name;
    bool safe;
};

class SafeEntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeEntryNameTest, TellsUnsafeNames) {
    EXPECT_EQ(TFTPListItem::IsSafeEntryName(GetParam().name), GetParam().safe);
}

// The cases show the rules: the check rejects empty, ".", "..", and any name holding a slash or a
// NUL. It accepts a backslash and names with one or three dots.
const NameCase kNameCases[] = {
    {"plain", "readme.txt", true},
    {"hidden_file", ".profile", true},
    {"three_dots", "...", true},
    {"blank_inside", "my file.txt", true},
    {"backslash_is_an_ordinary_character", "a\\b", true},
    {"empty", "", false},
    {"current_folder", ".", false},
    {"parent_folder", "..", false},
    {"slash_alone", "/", false},
    {"climbs_out", "../../etc/passwd", false},
    {"absolute", "/etc/passwd", false},
    {"slash_inside", "a/b", false},
    {"nul_inside", "a\0b"s, false},
    {"nul_alone", "\0"s, false},
};

INSTANTIATE_TEST_SUITE_P(Names, SafeEntryNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The parser keeps hostile names as the server sent them; the walker's check sees them as such.
TEST_F(ParseListingTest, HostileNamesAreKeptButNotSafe) {
    // The third line has only eight fields, so its entry parses with an empty name.
    const std::vector<std::string> lines = {
        "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 .",
        "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 ..",
        "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003",
        "-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 ../../.bashrc",
        "-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 a\0b"s,
        "lrwxrwxrwx 1 ftp ftp 1 Mar 05 2003 up -> ../..",
        "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 pub",
    };
    // Every line parses: the parser does not filter names. Rejecting them is left to the name
    // check.
    ASSERT_EQ(items.ParseListing(lines), 0u);
    // Names are kept byte for byte, the embedded NUL included.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{".", "..", "", "../../.bashrc", "a\0b"s, "up", "pub"}));
    std::vector<bool> safe;
    for (const TFTPListItem& entry : items)
        safe.push_back(entry.HasSafeName());
    // The link "up" is accepted although its target climbs out. Only the name is checked here, not
    // the link target.
    EXPECT_EQ(safe, (std::vector<bool>{false, false, false, false, false, true, true}));
    EXPECT_EQ(items[5].LinkTarget, "../..");
}

} // namespace
} // namespace ferrisk
