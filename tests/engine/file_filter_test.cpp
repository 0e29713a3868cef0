// Tests of the filter test: each criterion at and around its bounds, criteria together, the
// attribute letters, and the FTP variant without attributes.
#include "engine/match/file_filter.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

// Seconds default to zero and the milliseconds are always 0, so each bound and file time in the
// cases below is exact to the second.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return EncodeDateTime({year, month, day}, {hour, minute, second, 0});
}

// The file's full date-time and its time of day (TimeOf) go in as separate fields, so date
// criteria and time-of-day criteria each read their own; attr holds the attribute letters, and ""
// means none.
FilterFile File(std::int64_t size, TDateTime when, std::string attr = "") {
    return FilterFile{size, when, TimeOf(when), std::move(attr)};
}

using Setup = void (*)(SearchFilterValues&);

// One parameterised row: `what` is printed through operator<< so a failing case is named in the
// output, and `setup` switches criteria on in a default-built SearchFilterValues before the file
// is tested.
struct FilterCase {
    const char* what;
    Setup setup;
    FilterFile file;
    bool passes;
};

std::ostream& operator<<(std::ostream& os, const FilterCase& c) {
    return os << c.what;
}

// FILTER_FILESIZESEL with FILTER_FILEML false is the "less than" form; the cases label this bound
// 1 KB and show it strict: 1023 bytes passes and 1024 fails.
void SizeBelow1KB(SearchFilterValues& f) {
    f.FILTER_FILESIZESEL = true;
    f.FILTER_FILEML = false;
    f.FILTER_FILESIZE = 1;
    f.FILTER_FEILESIZENAME = 1;
}
// Only the direction flag changes from the "below" setup, and the bound is strict here too: 1024
// bytes fails and 1025 passes.
void SizeAbove1KB(SearchFilterValues& f) {
    SizeBelow1KB(f);
    f.FILTER_FILEML = true;
}
// The range uses its own switch, FILTER_FILEFROMTO, not FILTER_FILESIZESEL; the cases show both
// ends are excluded: 1024 and 2048 bytes fail, and 1025 passes.
void Size1To2KB(SearchFilterValues& f) {
    f.FILTER_FILEFROMTO = true;
    f.FILTER_FILESIZEFROM = 1;
    f.FILTER_FEILESIZEFROMNAME = 1;
    f.FILTER_FILESIZETO = 2;
    f.FILTER_FEILESIZETONAME = 1;
}
// The cases put this bound at 3221225472 bytes (3 × 2^30) and keep it strict, so file sizes past
// 32 bits are compared whole.
void SizeAbove3GB(SearchFilterValues& f) {
    f.FILTER_FILESIZESEL = true;
    f.FILTER_FILEML = true;
    f.FILTER_FILESIZE = 3;
    f.FILTER_FEILESIZENAME = 3;
}
// The bound counts from the start of 5 May, and the test is strict: 5 May 10:00 passes and 5 May
// 00:00 fails.
void LaterThan5May(SearchFilterValues& f) {
    f.FILTER_ISDATE = true;
    f.FILTER_DATELE = true;
    f.FILTER_DATE = At(2024, 5, 5, 15, 30); // the time of day of a date bound does not count
}
// With the direction flipped, 5 May 10:00 fails and 4 May 23:59:58 passes, so "earlier" means
// before 5 May 00:00.
void EarlierThan5May(SearchFilterValues& f) {
    LaterThan5May(f);
    f.FILTER_DATELE = false;
}
// The cases show 1 May 00:00 excluded and 1 May 00:00:02 taken. At the top end, 5 May 10:00 is
// already out.
void From1To5May(SearchFilterValues& f) {
    f.FILTER_DATEFROMTILL = true;
    f.FILTER_DATEFROM = At(2024, 5, 1);
    f.FILTER_DATETILL = At(2024, 5, 5);
}
// The bound's date (2031) is far from the files' date (3 May 2024), yet the cases still decide by
// the clock alone: 10:00:00 fails and 10:00:01 passes.
void LaterThan10(SearchFilterValues& f) {
    f.FILTER_ISTIME = true;
    f.FILTER_TIMELE = true;
    f.FILTER_TIME = At(2031, 1, 2, 10, 0, 0); // only the time of day counts
}
void EarlierThan10(SearchFilterValues& f) {
    LaterThan10(f);
    f.FILTER_TIMELE = false;
}
// The bounds are built with EncodeTime alone, with no date part; 17:00 fails and 16:59:59 passes,
// so the upper end is excluded.
void From9To17(SearchFilterValues& f) {
    f.FILTER_TIMEFROMTILL = true;
    f.FILTER_TIMEFROM = EncodeTime(9, 0, 0);
    f.FILTER_TIMETILL = EncodeTime(17, 0, 0);
}
// Criteria that are on are combined by AND: the three cases show a file fails as soon as one
// criterion fails.
void LaterThan5MayAndBelow1KB(SearchFilterValues& f) {
    LaterThan5May(f);
    SizeBelow1KB(f);
}
// The file must carry exactly the letters switched on: "RHS" passes, but "AHRS" (one letter too
// many), "RS" (one letter missing) and "" all fail.
void ReadOnlyHiddenSystem(SearchFilterValues& f) {
    f.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, true);
    f.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, true);
    f.Attributes.SetFlag(TSearchFilterFileAttr::System, true);
}
void ArchiveOnly(SearchFilterValues& f) {
    f.Attributes.SetFlag(TSearchFilterFileAttr::Archive, true);
}
// A filter with every criterion off passes no file, even one with attributes; this differs from a
// null filter, which passes every file.
void NothingOn(SearchFilterValues&) {}

// A neutral date-time for the cases that test no date or time criterion.
const TDateTime kNoon = At(2024, 5, 3, 12);

class FilterPassesTest : public ::testing::TestWithParam<FilterCase> {};

// Each parameter starts from a fresh default SearchFilterValues, so a setup only needs to switch
// on what it tests.
TEST_P(FilterPassesTest, Passes) {
    const FilterCase& c = GetParam();
    SearchFilterValues filter;
    c.setup(filter);
    EXPECT_EQ(FilterPasses(&filter, c.file), c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, FilterPassesTest,
    ::testing::Values(
        FilterCase{"no criterion on", NothingOn, File(10, kNoon, "A"), false},
        FilterCase{"< 1 KB, 1023 bytes", SizeBelow1KB, File(1023, kNoon), true},
        FilterCase{"< 1 KB, 1024 bytes", SizeBelow1KB, File(1024, kNoon), false},
        FilterCase{"> 1 KB, 1024 bytes", SizeAbove1KB, File(1024, kNoon), false},
        FilterCase{"> 1 KB, 1025 bytes", SizeAbove1KB, File(1025, kNoon), true},
        FilterCase{"1..2 KB, 1024 bytes", Size1To2KB, File(1024, kNoon), false},
        FilterCase{"1..2 KB, 1025 bytes", Size1To2KB, File(1025, kNoon), true},
        FilterCase{"1..2 KB, 2048 bytes", Size1To2KB, File(2048, kNoon), false},
        FilterCase{"> 3 GB, 3 GB + 1", SizeAbove3GB, File(3221225473, kNoon), true},
        FilterCase{"> 3 GB, 3 GB", SizeAbove3GB, File(3221225472, kNoon), false},
        FilterCase{"later than 5 May, 5 May 10:00", LaterThan5May, File(1, At(2024, 5, 5, 10)),
                   true},
        FilterCase{"later than 5 May, 5 May 00:00", LaterThan5May, File(1, At(2024, 5, 5)), false},
        FilterCase{"earlier than 5 May, 5 May 10:00", EarlierThan5May, File(1, At(2024, 5, 5, 10)),
                   false},
        FilterCase{"earlier than 5 May, 4 May 23:59:58", EarlierThan5May,
                   File(1, At(2024, 5, 4, 23, 59, 58)), true},
        FilterCase{"1..5 May, 1 May 00:00", From1To5May, File(1, At(2024, 5, 1)), false},
        FilterCase{"1..5 May, 1 May 00:00:02", From1To5May, File(1, At(2024, 5, 1, 0, 0, 2)), true},
        FilterCase{"1..5 May, 5 May 10:00", From1To5May, File(1, At(2024, 5, 5, 10)), false},
        FilterCase{"time later than 10:00, 10:00:00", LaterThan10, File(1, At(2024, 5, 3, 10)),
                   false},
        FilterCase{"time later than 10:00, 10:00:01", LaterThan10,
                   File(1, At(2024, 5, 3, 10, 0, 1)), true},
        FilterCase{"time earlier than 10:00, 09:59:59", EarlierThan10,
                   File(1, At(2024, 5, 3, 9, 59, 59)), true},
        FilterCase{"time 9..17, 17:00", From9To17, File(1, At(2024, 5, 3, 17)), false},
        FilterCase{"time 9..17, 16:59:59", From9To17, File(1, At(2024, 5, 3, 16, 59, 59)), true},
        FilterCase{"date passes, size fails", LaterThan5MayAndBelow1KB, File(4096, At(2024, 5, 6)),
                   false},
        FilterCase{"size passes, date fails", LaterThan5MayAndBelow1KB, File(10, At(2024, 5, 4)),
                   false},
        FilterCase{"date and size pass", LaterThan5MayAndBelow1KB, File(10, At(2024, 5, 6)), true},
        FilterCase{"attributes RHS, file RHS", ReadOnlyHiddenSystem, File(1, kNoon, "RHS"), true},
        FilterCase{"attributes RHS, file AHRS", ReadOnlyHiddenSystem, File(1, kNoon, "AHRS"),
                   false},
        FilterCase{"attributes RHS, file RS", ReadOnlyHiddenSystem, File(1, kNoon, "RS"), false},
        FilterCase{"attributes RHS, file without attributes", ReadOnlyHiddenSystem,
                   File(1, kNoon, ""), false},
        FilterCase{"attribute A, file A", ArchiveOnly, File(1, kNoon, "A"), true},
        FilterCase{"attribute A, file AH", ArchiveOnly, File(1, kNoon, "AH"), false}));

// A null pointer stands for "no active filter": both variants pass even a zero-size file dated 0.
TEST(FilterPasses, WithoutActiveFilterEveryFilePasses) {
    EXPECT_TRUE(FilterPasses(nullptr, File(0, 0)));
    EXPECT_TRUE(FtpFilterPasses(nullptr, File(0, 0)));
}

TEST(FilterPasses, HugeSizeNumberDoesNotOverflow) {
    SearchFilterValues f;
    SizeBelow1KB(f);
    f.FILTER_FILESIZE = std::int64_t{1} << 40; // 2^40 GB: past what 64 bits of bytes can hold
    f.FILTER_FEILESIZENAME = 3;
    // Under the "less than" form, 5000000000 bytes passes; under the "greater than" form it fails,
    // so the huge bound still acts as larger than any file instead of wrapping to a small or
    // negative count.
    EXPECT_TRUE(FilterPasses(&f, File(5000000000, kNoon)));
    f.FILTER_FILEML = true;
    EXPECT_FALSE(FilterPasses(&f, File(5000000000, kNoon)));
}

// With attributes dropped, this filter has no criterion left, so it passes nothing, just as the
// "no criterion on" case does.
TEST(FtpFilterPasses, IgnoresTheAttributeCriterion) {
    SearchFilterValues attributesOnly;
    ArchiveOnly(attributesOnly);
    // Even a file that would have the attribute: for FTP the criterion does not exist.
    EXPECT_FALSE(FtpFilterPasses(&attributesOnly, File(1, kNoon, "A")));

    SearchFilterValues sizeAndAttributes;
    SizeBelow1KB(sizeAndAttributes);
    ReadOnlyHiddenSystem(sizeAndAttributes);
    // Only the size decides for FTP: 10 bytes passes even with no attributes, and 2000 bytes
    // fails. FilterPasses rejects the same 10-byte file because it lacks R, H and S.
    EXPECT_TRUE(FtpFilterPasses(&sizeAndAttributes, File(10, kNoon)));
    EXPECT_FALSE(FtpFilterPasses(&sizeAndAttributes, File(2000, kNoon)));
    EXPECT_FALSE(FilterPasses(&sizeAndAttributes, File(10, kNoon)));
}

} // namespace
} // namespace ferrisk
