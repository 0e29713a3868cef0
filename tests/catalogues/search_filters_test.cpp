// Tests of TSearchFilters: reset values, storing and loading filters, IDs, sizes and units, and
// the description texts that lists show.
#include "catalogues/search_filters.h"

#include "catalogue_test_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;

// A fixed instant, 2024-03-15 13:45:30. Reset values taken from the clock can therefore be
// compared exactly.
const TDateTime kNow = EncodeDateTime({2024, 3, 15}, {13, 45, 30});

// Passed to every TSearchFilters in place of the real clock, so "now" is always kNow.
TDateTime fixedClock() {
    return kNow;
}

class SearchFiltersTest : public CatalogueTest {
protected:
    // Table file the search filters are stored in; tests read its bytes and check whether it
    // exists.
    fs::path filtersFile() const { return tableFile("filters.tbl"); }
};

// Every field is set away from its reset value and stored as ID 0, which is then loaded. Reset
// must restore each default: empty name, zero sizes and unit indexes, DATELE and TIMELE true,
// other flags false, no attributes. The six date and time fields take the clock's now, and ID 0
// stays.
TEST_F(SearchFiltersTest, ResetSetsTheResetValuesWithTheClocksNowAndKeepsTheId) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_NAME = "big";
    filters.FILTER_FILESIZESEL = true;
    filters.FILTER_FILEML = true;
    filters.FILTER_FILESIZE = 10;
    filters.FILTER_FEILESIZENAME = 2;
    filters.FILTER_FILEFROMTO = true;
    filters.FILTER_FILESIZETO = 3;
    filters.FILTER_DATELE = false;
    filters.FILTER_ISTIME = true;
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, true);
    ASSERT_TRUE(filters.AppendCurrent().ok());
    ASSERT_TRUE(filters.LoadById(0));

    filters.Reset();

    // The values are checked through SearchFilterValues, the type DescriptionOf takes. With every
    // reset value the description is the empty string.
    const SearchFilterValues& actual = filters;
    EXPECT_EQ(actual.FILTER_NAME, "");
    EXPECT_EQ(actual.ID, 0);
    EXPECT_FALSE(actual.FILTER_FILESIZESEL);
    EXPECT_FALSE(actual.FILTER_FILEFROMTO);
    EXPECT_FALSE(actual.FILTER_FILEML);
    EXPECT_EQ(actual.FILTER_FILESIZE, 0);
    EXPECT_EQ(actual.FILTER_FILESIZETO, 0);
    EXPECT_EQ(actual.FILTER_FEILESIZENAME, 0);
    EXPECT_TRUE(actual.FILTER_DATELE);
    EXPECT_TRUE(actual.FILTER_TIMELE);
    EXPECT_FALSE(actual.FILTER_ISTIME);
    EXPECT_FALSE(actual.Attributes.AnySet());
    for (TDateTime value : {actual.FILTER_DATE, actual.FILTER_DATEFROM, actual.FILTER_DATETILL,
                            actual.FILTER_TIME, actual.FILTER_TIMEFROM, actual.FILTER_TIMETILL})
        EXPECT_DOUBLE_EQ(value, kNow);
    EXPECT_EQ(TSearchFilters::DescriptionOf(actual), "");
}

// A missing file loads as zero filters with no LoadProblem, and construction resets the values.
// The second object reads the row the first one appended.
TEST_F(SearchFiltersTest, ConstructionResetsAndLoadsTheFile) {
    {
        TSearchFilters filters(fixedClock);
        EXPECT_EQ(filters.Count(), 0);
        EXPECT_DOUBLE_EQ(filters.FILTER_DATETILL, kNow);
        EXPECT_EQ(filters.LoadProblem(), "");
        filters.FILTER_NAME = "one";
        ASSERT_TRUE(filters.AppendCurrent().ok());
    }
    TSearchFilters filters(fixedClock);
    EXPECT_EQ(filters.Count(), 1);
}

// The stored date keeps only its day, so 17:20 on 2023-11-05 loads as EncodeDate(2023, 11, 5). The
// stored time keeps only its time of day, so it loads as EncodeTime(8, 15, 42). Times are compared
// within 1e-9 rather than exactly.
TEST_F(SearchFiltersTest, EveryValueSurvivesTheFileDatesAsDaysAndTimesAsTimesOfDay) {
    const TDateTime date = EncodeDateTime({2023, 11, 5}, {17, 20, 0});
    const TDateTime time = EncodeDateTime({2023, 11, 5}, {8, 15, 42});
    {
        TSearchFilters filters(fixedClock);
        filters.FILTER_NAME = "everything";
        filters.FILTER_ISDATE = true;
        filters.FILTER_DATELE = false;
        filters.FILTER_DATE = date;
        filters.FILTER_DATEFROMTILL = true;
        filters.FILTER_DATEFROM = EncodeDate(2023, 1, 1);
        filters.FILTER_DATETILL = EncodeDate(2023, 12, 31);
        filters.FILTER_ISTIME = true;
        filters.FILTER_TIMELE = false;
        filters.FILTER_TIME = time;
        filters.FILTER_TIMEFROMTILL = true;
        filters.FILTER_TIMEFROM = EncodeTime(8, 0, 0);
        filters.FILTER_TIMETILL = EncodeTime(17, 0, 0);
        filters.FILTER_FILESIZESEL = true;
        filters.FILTER_FILEML = true;
        // The largest 32-bit signed value, the top of the range a stored size may hold.
        filters.FILTER_FILESIZE = 2147483647;
        filters.FILTER_FEILESIZENAME = 3;
        filters.FILTER_FILEFROMTO = true;
        // A negative size is stored and read back as it is.
        filters.FILTER_FILESIZEFROM = -5;
        filters.FILTER_FILESIZETO = 12;
        filters.FILTER_FEILESIZEFROMNAME = 1;
        filters.FILTER_FEILESIZETONAME = 2;
        filters.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, true);
        filters.Attributes.SetFlag(TSearchFilterFileAttr::System, true);
        ASSERT_TRUE(filters.AppendCurrent().ok());
    }
    TSearchFilters filters(fixedClock);
    ASSERT_TRUE(filters.LoadById(0));
    EXPECT_EQ(filters.FILTER_NAME, "everything");
    EXPECT_EQ(filters.ID, 0);
    EXPECT_TRUE(filters.FILTER_ISDATE);
    EXPECT_FALSE(filters.FILTER_DATELE);
    EXPECT_DOUBLE_EQ(filters.FILTER_DATE, EncodeDate(2023, 11, 5));
    EXPECT_TRUE(filters.FILTER_DATEFROMTILL);
    EXPECT_DOUBLE_EQ(filters.FILTER_DATEFROM, EncodeDate(2023, 1, 1));
    EXPECT_DOUBLE_EQ(filters.FILTER_DATETILL, EncodeDate(2023, 12, 31));
    EXPECT_TRUE(filters.FILTER_ISTIME);
    EXPECT_FALSE(filters.FILTER_TIMELE);
    EXPECT_NEAR(filters.FILTER_TIME, EncodeTime(8, 15, 42), 1e-9);
    EXPECT_TRUE(filters.FILTER_TIMEFROMTILL);
    EXPECT_NEAR(filters.FILTER_TIMEFROM, EncodeTime(8, 0, 0), 1e-9);
    EXPECT_NEAR(filters.FILTER_TIMETILL, EncodeTime(17, 0, 0), 1e-9);
    EXPECT_TRUE(filters.FILTER_FILESIZESEL);
    EXPECT_TRUE(filters.FILTER_FILEML);
    EXPECT_EQ(filters.FILTER_FILESIZE, 2147483647);
    EXPECT_EQ(filters.FILTER_FEILESIZENAME, 3);
    EXPECT_TRUE(filters.FILTER_FILEFROMTO);
    EXPECT_EQ(filters.FILTER_FILESIZEFROM, -5);
    EXPECT_EQ(filters.FILTER_FILESIZETO, 12);
    EXPECT_EQ(filters.FILTER_FEILESIZEFROMNAME, 1);
    EXPECT_EQ(filters.FILTER_FEILESIZETONAME, 2);
    EXPECT_TRUE(filters.Attributes.Flag(TSearchFilterFileAttr::ReadOnly));
    EXPECT_FALSE(filters.Attributes.Flag(TSearchFilterFileAttr::Archive));
    EXPECT_FALSE(filters.Attributes.Flag(TSearchFilterFileAttr::Hidden));
    EXPECT_TRUE(filters.Attributes.Flag(TSearchFilterFileAttr::System));
}

// The first two appends get IDs 0 and 1, and ID follows the last append. After deleting 1, the
// next append takes 2, not 1 again, so a deleted highest ID is not handed out twice.
TEST_F(SearchFiltersTest, IdsStartAtZeroAndAreNotReusedAfterDeletingTheHighest) {
    TSearchFilters filters(fixedClock);
    RowChange first = filters.AppendCurrent();
    RowChange second = filters.AppendCurrent();
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(filters.ID, 1);

    ASSERT_TRUE(filters.DeleteRow(1).ok());
    const RowChange third = filters.AppendCurrent();
    EXPECT_EQ(third.id, 2);
    EXPECT_EQ(filters.Count(), 2);

    // A new object reads the file, which already holds both appends and the delete.
    TSearchFilters reader(fixedClock); // every change reached the file at once
    EXPECT_EQ(reader.Count(), 2);
    EXPECT_FALSE(reader.LoadById(1));
    EXPECT_TRUE(reader.LoadById(2));
}

// LoadById of an absent ID returns false and leaves the current values untouched, so the name
// stays "in memory" and ISDATE stays false.
TEST_F(SearchFiltersTest, LoadByIdOfAMissingFilterReportsItAndKeepsTheValues) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_NAME = "stored";
    filters.FILTER_ISDATE = true;
    ASSERT_TRUE(filters.AppendCurrent().ok());
    filters.Reset();
    filters.FILTER_NAME = "in memory";

    EXPECT_FALSE(filters.LoadById(4));

    EXPECT_EQ(filters.FILTER_NAME, "in memory");
    EXPECT_FALSE(filters.FILTER_ISDATE);
}

// ID 9 does not exist. UpdateRow and DeleteRow both report found == false, UpdateRow also reports
// not ok, and the file's bytes stay as before.
TEST_F(SearchFiltersTest, UpdateAndDeleteOfAMissingIdChangeNothing) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_NAME = "keep";
    ASSERT_TRUE(filters.AppendCurrent().ok());
    const std::string before = test::readFile(filtersFile());
    filters.FILTER_NAME = "overwrite";

    const RowChange updated = filters.UpdateRow(9);
    const RowChange deleted = filters.DeleteRow(9);

    EXPECT_FALSE(updated.found);
    EXPECT_FALSE(updated.ok());
    EXPECT_FALSE(deleted.found);
    EXPECT_EQ(filters.Count(), 1);
    ASSERT_TRUE(filters.LoadById(0));
    EXPECT_EQ(filters.FILTER_NAME, "keep");
    EXPECT_EQ(test::readFile(filtersFile()), before);
}

// UpdateRow(0) writes the current values over row 0 only. Row 1 keeps "b", as a separate reader
// confirms.
TEST_F(SearchFiltersTest, UpdateRowRewritesThatRowAndTheFile) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_NAME = "a";
    ASSERT_TRUE(filters.AppendCurrent().ok());
    filters.FILTER_NAME = "b";
    ASSERT_TRUE(filters.AppendCurrent().ok());
    filters.FILTER_NAME = "a2";
    filters.FILTER_FILEFROMTO = true;

    ASSERT_TRUE(filters.UpdateRow(0).ok());

    TSearchFilters reader(fixedClock);
    ASSERT_TRUE(reader.LoadById(0));
    EXPECT_EQ(reader.FILTER_NAME, "a2");
    EXPECT_TRUE(reader.FILTER_FILEFROMTO);
    ASSERT_TRUE(reader.LoadById(1));
    EXPECT_EQ(reader.FILTER_NAME, "b");
}

// One above the 32-bit maximum (2147483648) cannot be stored. The append is refused with that
// number in the message instead of being wrapped, and no row or file is made.
TEST_F(SearchFiltersTest, SizeBeyondTheStoredRangeIsRefusedNotWrapped) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_FILESIZETO = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

    const RowChange change = filters.AppendCurrent();

    EXPECT_FALSE(change.ok());
    EXPECT_NE(change.write.message().find("2147483648"), std::string::npos);
    EXPECT_EQ(filters.Count(), 0);
    EXPECT_FALSE(fs::exists(filtersFile()));
}

// The file is changed directly with values wider than 32 bits. Loading keeps only the low 32 bits
// as a signed number: (1 << 32) + 7 loads as 7, and 0xFFFFFFFF loads as -1.
TEST_F(SearchFiltersTest, SizesWrittenElsewhereAreReadAs32BitSignedNumbers) {
    {
        TSearchFilters filters(fixedClock);
        ASSERT_TRUE(filters.AppendCurrent().ok());
    }
    // Opens the stored table directly in binary format, edits its first row in place and saves it
    // over the same file.
    CatalogTable raw;
    ASSERT_TRUE(raw.loadFrom(filtersFile().string(), StreamFormat::Binary).ok());
    raw.first();
    raw.edit();
    raw.setInteger("FILTER_FILESIZE", (std::int64_t{1} << 32) + 7);
    raw.setInteger("FILTER_FILESIZEFROM", 0xFFFFFFFFLL);
    raw.post();
    ASSERT_TRUE(raw.saveTo(filtersFile().string(), StreamFormat::Binary).ok());

    TSearchFilters filters(fixedClock);
    ASSERT_TRUE(filters.LoadById(0));
    EXPECT_EQ(filters.FILTER_FILESIZE, 7);
    EXPECT_EQ(filters.FILTER_FILESIZEFROM, -1);
}

// Unit indexes 7 and -2 are outside 0 to 3. The description gets no unit name, leaving a trailing
// blank after the size, and loading turns both indexes into 0 (bytes).
TEST_F(SearchFiltersTest, UnitIndexSevenLoadsAsBytesAndDescribesWithATrailingBlank) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_FILESIZESEL = true;
    filters.FILTER_FILEML = true;
    filters.FILTER_FILESIZE = 5;
    filters.FILTER_FEILESIZENAME = 7;
    filters.FILTER_FEILESIZETONAME = -2;
    ASSERT_TRUE(filters.AppendCurrent().ok());

    // Describe takes a 1-based position in ID order, so 1 is the only stored filter.
    const auto description = filters.Describe(1);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text, "File size > 5 ");

    ASSERT_TRUE(filters.LoadById(0));
    EXPECT_EQ(filters.FILTER_FEILESIZENAME, 0);
    EXPECT_EQ(filters.FILTER_FEILESIZETONAME, 0);
}

// After a row exists, the folder is broken. Append, update and delete of that row each report
// found == true together with a non-empty write error.
TEST_F(SearchFiltersTest, WriteErrorsReachTheCaller) {
    TSearchFilters filters(fixedClock);
    ASSERT_TRUE(filters.AppendCurrent().ok());
    breakDatabaseFolder();

    const RowChange appended = filters.AppendCurrent();
    const RowChange updated = filters.UpdateRow(0);
    const RowChange deleted = filters.DeleteRow(0);

    for (const RowChange* change : {&appended, &updated, &deleted}) {
        EXPECT_TRUE(change->found);
        EXPECT_FALSE(change->write.ok());
        EXPECT_NE(change->write.message(), "");
    }
}

// An unreadable file is moved aside under the table name plus this prefix, loads as zero filters,
// and LoadProblem names the file.
TEST_F(SearchFiltersTest, CorruptFileIsMovedAsideAndReported) {
    dir.write(filtersFile().lexically_relative(dir.path()).string(), "garbage");
    TSearchFilters filters(fixedClock);
    EXPECT_EQ(filters.Count(), 0);
    EXPECT_NE(filters.LoadProblem().find("filters.tbl"), std::string::npos);
    EXPECT_EQ(filesStartingWith("filters.tbl.unreadable-").size(), 1u);
}

// Describe(1) and Describe(2) return the first and second stored filters with their IDs 0 and 1.
// Positions 0 and 3 are outside the two rows. The current values edited after Reset must stay as
// they were.
TEST_F(SearchFiltersTest, DescribeGivesNameIdAndTextInIdOrderWithoutChangingCurrentValues) {
    TSearchFilters filters(fixedClock);
    filters.FILTER_NAME = "first";
    ASSERT_TRUE(filters.AppendCurrent().ok());
    filters.FILTER_NAME = "second";
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Archive, true);
    ASSERT_TRUE(filters.AppendCurrent().ok());
    filters.Reset();
    filters.FILTER_NAME = "editing";

    const auto one = filters.Describe(1);
    const auto two = filters.Describe(2);

    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->name, "first");
    EXPECT_EQ(one->id, 0);
    EXPECT_EQ(one->text, "");
    EXPECT_EQ(two->name, "second");
    EXPECT_EQ(two->id, 1);
    EXPECT_EQ(two->text, "File attributes is A");
    EXPECT_FALSE(filters.Describe(0));
    EXPECT_FALSE(filters.Describe(3));
    EXPECT_EQ(filters.FILTER_NAME, "editing");
    EXPECT_FALSE(filters.Attributes.AnySet());
}

// label names the case in test output, through PrintTo and the name generator below. set applies
// the case's values, and text is the description expected for them.
struct DescribeCase {
    const char* label;
    std::function<void(SearchFilterValues&)> set;
    const char* text;
    friend void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.label; }
};

class DescribeTest : public SearchFiltersTest,
                     public ::testing::WithParamInterface<DescribeCase> {};

// Each case is checked twice: on the values in memory, and on the row after it is stored and
// described by position. The text must therefore survive the file.
TEST_P(DescribeTest, DescribesTheStoredConditions) {
    TSearchFilters filters(fixedClock);
    GetParam().set(filters);
    EXPECT_EQ(TSearchFilters::DescriptionOf(filters), GetParam().text);

    ASSERT_TRUE(filters.AppendCurrent().ok());
    const auto description = filters.Describe(1);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text, GetParam().text);
}

// later == true gives "Date later" and false gives "Date earlier". The date 2024-03-01 is written
// day first, as 01/03/2024.
void singleDate(SearchFilterValues& v, bool later) {
    v.FILTER_ISDATE = true;
    v.FILTER_DATELE = later;
    v.FILTER_DATE = EncodeDate(2024, 3, 1);
}

// The time range 08:00:00 to 17:00:00 is described as "Time from 08:00:00 till 17:00:00".
void timeRange(SearchFilterValues& v) {
    v.FILTER_TIMEFROMTILL = true;
    v.FILTER_TIMEFROM = EncodeTime(8, 0, 0);
    v.FILTER_TIMETILL = EncodeTime(17, 0, 0);
}

// A size range with unit indexes 1 and 2, described as "File size from 1 KB to 2 MB".
void sizeRange(SearchFilterValues& v) {
    v.FILTER_FILEFROMTO = true;
    v.FILTER_FILESIZEFROM = 1;
    v.FILTER_FEILESIZEFROMNAME = 1;
    v.FILTER_FILESIZETO = 2;
    v.FILTER_FEILESIZETONAME = 2;
}

// Sets each listed attribute flag; flags not listed keep their reset value of off.
void attributes(SearchFilterValues& v, std::initializer_list<int> flags) {
    for (int flag : flags)
        v.Attributes.SetFlag(flag, true);
}

using Attr = TSearchFilterFileAttr;

// Parts are joined with ", " in a fixed order: date, time, single size, size range, attributes.
// Conditions that are off add nothing, so a case with one part has no leading comma.
INSTANTIATE_TEST_SUITE_P(
    Conditions, DescribeTest,
    ::testing::Values(
        DescribeCase{"Nothing", [](SearchFilterValues&) {}, ""},
        DescribeCase{"DateLaterAndArchiveHidden",
                     [](SearchFilterValues& v) {
                         // Hidden is set before Archive, yet the letters come out as "AH". The
                         // attribute letters follow a fixed order A, H, R, S, not the order of
                         // setting.
                         singleDate(v, true);
                         attributes(v, {Attr::Hidden, Attr::Archive});
                     },
                     "Date later 01/03/2024, File attributes is AH"},
        DescribeCase{"DateEarlier", [](SearchFilterValues& v) { singleDate(v, false); },
                     "Date earlier 01/03/2024"},
        DescribeCase{"DateRangeReplacesSingleDate",
                     [](SearchFilterValues& v) {
                         // With FILTER_DATEFROMTILL on, the range is described and the single date
                         // set just before is left out.
                         singleDate(v, true);
                         v.FILTER_DATEFROMTILL = true;
                         v.FILTER_DATEFROM = EncodeDate(2024, 1, 1);
                         v.FILTER_DATETILL = EncodeDate(2024, 1, 31);
                     },
                     "Date from 01/01/2024 till 31/01/2024"},
        DescribeCase{"TimeRangeAloneHasNoLeadingComma", timeRange,
                     "Time from 08:00:00 till 17:00:00"},
        DescribeCase{"DateThenTimeLater",
                     [](SearchFilterValues& v) {
                         // FILTER_TIMELE keeps its reset value true, which gives "Time later".
                         singleDate(v, true);
                         v.FILTER_ISTIME = true;
                         v.FILTER_TIME = EncodeTime(12, 30, 5);
                     },
                     "Date later 01/03/2024, Time later 12:30:05"},
        DescribeCase{"TimeEarlierAlone",
                     [](SearchFilterValues& v) {
                         v.FILTER_ISTIME = true;
                         v.FILTER_TIMELE = false;
                         v.FILTER_TIME = EncodeTime(6, 15, 0);
                     },
                     "Time earlier 06:15:00"},
        DescribeCase{"DateThenTimeRange",
                     [](SearchFilterValues& v) {
                         singleDate(v, false);
                         timeRange(v);
                     },
                     "Date earlier 01/03/2024, Time from 08:00:00 till 17:00:00"},
        DescribeCase{"SizeLarger",
                     [](SearchFilterValues& v) {
                         // FILTER_FILEML true gives ">", and unit index 2 gives MB.
                         v.FILTER_FILESIZESEL = true;
                         v.FILTER_FILEML = true;
                         v.FILTER_FILESIZE = 10;
                         v.FILTER_FEILESIZENAME = 2;
                     },
                     "File size > 10 MB"},
        DescribeCase{"SizeSmaller",
                     [](SearchFilterValues& v) {
                         // FILTER_FILEML keeps its reset value false, which gives "<"; unit index
                         // 1 gives KB.
                         v.FILTER_FILESIZESEL = true;
                         v.FILTER_FILESIZE = 3;
                         v.FILTER_FEILESIZENAME = 1;
                     },
                     "File size < 3 KB"},
        DescribeCase{"SizeFlagWithoutSizeSelectionSaysNothing",
                     [](SearchFilterValues& v) {
                         // Without FILTER_FILESIZESEL, the single size is not described, whatever
                         // FILEML and FILESIZE hold.
                         v.FILTER_FILEML = true;
                         v.FILTER_FILESIZE = 3;
                     },
                     ""},
        DescribeCase{"SizeRange", sizeRange, "File size from 1 KB to 2 MB"},
        DescribeCase{"TimeLaterThenSizeRange",
                     [](SearchFilterValues& v) {
                         v.FILTER_ISTIME = true;
                         v.FILTER_TIME = EncodeTime(23, 59, 59);
                         sizeRange(v);
                     },
                     "Time later 23:59:59, File size from 1 KB to 2 MB"},
        DescribeCase{"ReadOnlySystem",
                     [](SearchFilterValues& v) {
                         attributes(v, {Attr::System, Attr::ReadOnly});
                     },
                     "File attributes is RS"},
        DescribeCase{"AllAttributes",
                     [](SearchFilterValues& v) {
                         attributes(v, {Attr::ReadOnly, Attr::Archive, Attr::Hidden, Attr::System});
                     },
                     "File attributes is AHRS"},
        DescribeCase{"Everything",
                     [](SearchFilterValues& v) {
                         // Both the single size and the size range appear, in that order. Size 0
                         // with the reset unit index 0 reads "0 B".
                         singleDate(v, true);
                         timeRange(v);
                         v.FILTER_FILESIZESEL = true;
                         v.FILTER_FILEML = true;
                         v.FILTER_FILESIZE = 0;
                         sizeRange(v);
                         attributes(v, {Attr::Archive});
                     },
                     "Date later 01/03/2024, Time from 08:00:00 till 17:00:00, File size > 0 B, "
                     "File size from 1 KB to 2 MB, File attributes is A"}),
    [](const auto& info) { return std::string(info.param.label); });

// index is the unit index under test, and factor is what SizeUnitFactor must return for it.
struct UnitCase {
    int index;
    const char* name; // what SizeUnitName leaves in a text that held "?"
    std::int64_t factor;
    friend void PrintTo(const UnitCase& c, std::ostream* os) { *os << "unit " << c.index; }
};

class SizeUnitTest : public ::testing::TestWithParam<UnitCase> {};

// The text starts as "?". A known index replaces it with the unit name, and an unknown one leaves
// "?" unchanged.
TEST_P(SizeUnitTest, NameAndFactor) {
    std::string text = "?";
    TSearchFilters::SizeUnitName(GetParam().index, text);
    EXPECT_EQ(text, GetParam().name);
    EXPECT_EQ(SizeUnitFactor(GetParam().index), GetParam().factor);
}

// Indexes 0 to 3 give B, KB, MB and GB with factors 1, 1024, 1024² and 1024³. Indexes 4, 7 and -1
// have no name and factor 1.
INSTANTIATE_TEST_SUITE_P(Units, SizeUnitTest,
                         ::testing::Values(UnitCase{0, "B", 1}, UnitCase{1, "KB", 1024},
                                           UnitCase{2, "MB", 1048576},
                                           UnitCase{3, "GB", 1073741824}, UnitCase{4, "?", 1},
                                           UnitCase{7, "?", 1}, UnitCase{-1, "?", 1}));

} // namespace
} // namespace ferrisk
