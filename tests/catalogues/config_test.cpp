// Tests of TConfig: defaults, loading and storing configurations, who writes config.tbl, the
// active filter and the autostart entry.
#include "catalogues/config.h"

#include "catalogue_test_fixture.h"
#include "catalogues/catalogue_table_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for TConfig tests. config.tbl is resolved through the base fixture's tableFile, the same
// helper the first test uses for filters.tbl and netpath.tbl, so every table check looks in the
// same folder.
class ConfigTest : public CatalogueTest {
protected:
    fs::path configFile() const { return tableFile("config.tbl"); }

    // Stores configurations named after `names` through a main object, which saves on destruction.
    void storeConfigurations(std::initializer_list<const char*> names) {
        TConfig config(ConfigRole::Main);
        for (const char* name : names) {
            // Only NAME changes between appends and every other field keeps its value, so the rows
            // differ by name alone and get IDs 0, 1, 2 and so on in call order. The tests below
            // rely on that order.
            config.NAME = name;
            config.AppendCurrent();
        }
    }

    // Changes config.tbl the way another program might: loads it raw, lets `change` edit the
    // table, writes it back.
    template <typename Change> void rewriteConfigFile(Change change) {
        CatalogTable raw;
        // An ASSERT inside this void helper returns from the helper only. The failure is still
        // recorded, but the calling test goes on running.
        ASSERT_TRUE(raw.loadFrom(configFile().string(), StreamFormat::Binary).ok());
        change(raw);
        // The edited table is written back in the same binary format, so the next TConfig that is
        // constructed reads the change.
        ASSERT_TRUE(raw.saveTo(configFile().string(), StreamFormat::Binary).ok());
    }
};

TEST_F(ConfigTest, FirstStartWithoutConfigFileHasTheDefaults) {
    {
        // The object lives in an inner scope so that its destructor has run before the file checks
        // at the end. Those checks show that neither constructing nor destroying a ReadOnly object
        // creates any of the three tables.
        TConfig config(ConfigRole::ReadOnly);
        EXPECT_EQ(config.Count(), 0);
        // With no rows there is no default row, so DefaultId answers -1.
        EXPECT_EQ(config.DefaultId(), -1);
        EXPECT_EQ(config.LoadProblem(), "");
        EXPECT_EQ(config.NAME, "default");
        EXPECT_EQ(config.ID, 0);
        EXPECT_TRUE(config.STARTUP);
        EXPECT_FALSE(config.MINIMIZED);
        EXPECT_TRUE(config.SCHEDULER);
        EXPECT_TRUE(config.LOADPREDCONFIG);
        EXPECT_TRUE(config.SEARCHHISTORY) << "a first start keeps its histories";
        EXPECT_FALSE(config.SEARCHONLOCAL);
        EXPECT_FALSE(config.SEARCHONFTP);
        EXPECT_EQ(config.GetSearchOption(), 0);
        EXPECT_THAT(config.ListComputers, IsEmpty());
        EXPECT_THAT(config.ListFtp, IsEmpty());
        EXPECT_EQ(config.THREADSCOUNT, 2);
        // ACTIVEFILTERID -1 means that no filter is chosen, and RunFilterId reports the same -1.
        EXPECT_EQ(config.ACTIVEFILTERID, -1);
        EXPECT_EQ(config.RunFilterId(), -1);
        const TConfig::DisplayColumns columns = config.GetDisplayColumns();
        EXPECT_TRUE(columns.size && columns.dateTime && columns.attributes && columns.relevancy);
        EXPECT_EQ(config.MINSIMILARITY, 0);
        EXPECT_TRUE(config.SHOWTHREADS);
        EXPECT_EQ(config.VIEWRESULTSFILESIZEIN, 0);
        EXPECT_TRUE(config.SEARCHDOCUMENTS);
        EXPECT_EQ(config.ARCHIVEDEPTH, 2);
        EXPECT_FALSE(config.Modified);
        EXPECT_EQ(config.Filters.Count(), 0);
        EXPECT_EQ(config.Passwords.Count(), 0);
    }
    EXPECT_FALSE(fs::exists(configFile()));
    EXPECT_FALSE(fs::exists(tableFile("filters.tbl")));
    EXPECT_FALSE(fs::exists(tableFile("netpath.tbl")));
}

TEST_F(ConfigTest, AppendCurrentOnEmptyTableGivesIdZeroAndMarksItDefault) {
    TConfig config(ConfigRole::Main);
    config.LOADPREDCONFIG = false;
    config.NAME = "first";

    // AppendCurrent returns the new row's ID and also writes it into ID. IDs start at 0 on an
    // empty table and go up by one with each append.
    EXPECT_EQ(config.AppendCurrent(), 0);
    EXPECT_EQ(config.ID, 0);
    config.NAME = "second";
    EXPECT_EQ(config.AppendCurrent(), 1);
    EXPECT_EQ(config.ID, 1);
    EXPECT_FALSE(config.LOADPREDCONFIG); // only the row is marked

    // Row 0 comes back with LOADPREDCONFIG true although the object held false when the row was
    // appended. The stored mark is set by AppendCurrent whatever the field holds.
    ASSERT_TRUE(config.LoadById(0));
    EXPECT_EQ(config.NAME, "first");
    EXPECT_TRUE(config.LOADPREDCONFIG);
}

TEST_F(ConfigTest, DefaultIdIsTheHigherOfTwoDefaultRowsAndMarkDefaultLeavesOne) {
    TConfig config(ConfigRole::Main);
    for (int i = 0; i < 3; ++i)
        config.AppendCurrent(); // every appended row is marked
    config.LOADPREDCONFIG = false;
    // UpdateRow writes all current fields, including LOADPREDCONFIG false, into row 2. Rows 0 and
    // 1 keep the mark they got on append.
    ASSERT_TRUE(config.UpdateRow(2)); // rows 0 and 1 marked, row 2 not

    // Rows 0 and 1 are both marked, and DefaultId picks 1, the higher ID.
    EXPECT_EQ(config.DefaultId(), 1);

    // After MarkDefault(0), row 0 is the only marked row. Reloading row 1 shows that its stored
    // mark was cleared and not just hidden.
    config.MarkDefault(0);
    EXPECT_EQ(config.DefaultId(), 0);
    ASSERT_TRUE(config.LoadById(1));
    EXPECT_FALSE(config.LOADPREDCONFIG);
    // After MarkDefault(-1) no row reports as default, so DefaultId falls back to -1, the same
    // answer as for an empty table.
    config.MarkDefault(-1);
    EXPECT_EQ(config.DefaultId(), -1);
}

TEST_F(ConfigTest, EveryFieldSurvivesTheFile) {
    {
        // The Main object's destructor writes config.tbl when this scope closes. The ReadOnly
        // object below then reads every field back from the file.
        TConfig config(ConfigRole::Main);
        config.NAME = "Office";
        config.STARTUP = false;
        config.MINIMIZED = true;
        config.SCHEDULER = false;
        config.LOADPREDCONFIG = false;
        config.SEARCHHISTORY = false; // not the default
        config.SEARCHONLOCAL = true;
        config.SEARCHONFTP = true;
        // 2 is the highest accepted search option, so the round trip covers the top of the range.
        config.SetSearchOption(2);
        // The list entries contain backslashes and semicolons. They are stored as lines of one
        // memo column, so each entry must come back as exactly one element.
        config.ListComputers = {"\\\\PC1", "10;0;0;1;20", "\\\\PC2\\share\\docs"};
        config.ListFtp = {"3", "7"};
        config.THREADSCOUNT = 9;
        // The arguments run size, dateTime, attributes, relevancy, as the checks after reloading
        // confirm. The alternating values would expose a swapped pair.
        config.SetDisplayColumns(false, true, false, true);
        config.MINSIMILARITY = 75;
        config.SHOWTHREADS = false;
        config.VIEWRESULTSFILESIZEIN = 2;
        config.SEARCHDOCUMENTS = false;
        config.SetArchiveDepth(5);
        config.INDEXSERVER = "host=db.office.lan dbname=ferrisk user=crawler";
        config.AppendCurrent();
        ASSERT_TRUE(config.UpdateRow(0)); // keeps LOADPREDCONFIG false this time
    }
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_EQ(config.Count(), 1);
    // Record numbers start at 1; a later test shows that LoadByRecNo(0) fails. Record 1 is the
    // only row here.
    ASSERT_TRUE(config.LoadByRecNo(1));
    EXPECT_EQ(config.NAME, "Office");
    EXPECT_EQ(config.ID, 0);
    EXPECT_FALSE(config.STARTUP);
    EXPECT_TRUE(config.MINIMIZED);
    EXPECT_FALSE(config.SCHEDULER);
    EXPECT_FALSE(config.LOADPREDCONFIG);
    EXPECT_FALSE(config.SEARCHHISTORY);
    EXPECT_TRUE(config.SEARCHONLOCAL);
    EXPECT_TRUE(config.SEARCHONFTP);
    EXPECT_EQ(config.GetSearchOption(), 2);
    EXPECT_THAT(config.ListComputers,
                ElementsAre("\\\\PC1", "10;0;0;1;20", "\\\\PC2\\share\\docs"));
    EXPECT_THAT(config.ListFtp, ElementsAre("3", "7"));
    EXPECT_EQ(config.THREADSCOUNT, 9);
    const TConfig::DisplayColumns columns = config.GetDisplayColumns();
    EXPECT_FALSE(columns.size);
    EXPECT_TRUE(columns.dateTime);
    EXPECT_FALSE(columns.attributes);
    EXPECT_TRUE(columns.relevancy);
    EXPECT_EQ(config.MINSIMILARITY, 75);
    EXPECT_FALSE(config.SHOWTHREADS);
    EXPECT_EQ(config.VIEWRESULTSFILESIZEIN, 2);
    EXPECT_FALSE(config.SEARCHDOCUMENTS);
    EXPECT_EQ(config.ARCHIVEDEPTH, 5);
    EXPECT_EQ(config.INDEXSERVER, "host=db.office.lan dbname=ferrisk user=crawler");
}

// A config.tbl written before the document columns existed: its rows load with documents
// searched and archives opened two levels deep, even when the values in use were others, and
// saving such a row writes the new columns.
TEST_F(ConfigTest, RowsWithoutTheDocumentColumnsLoadWithTheirDefaults) {
    // Builds a table with only the ID, NAME and THREADSCOUNT columns, so SEARCHDOCUMENTS,
    // ARCHIVEDEPTH and INDEXSERVER are absent from the file.
    CatalogTable old;
    old.setFormat(StreamFormat::Binary);
    old.addField("ID", FieldType::AutoInc, 0, true);
    old.addField("NAME", FieldType::String, 50);
    old.addField("THREADSCOUNT", FieldType::Integer);
    old.addIndex("Index1", {"ID"});
    old.open();
    // The one row gets ID 0 from the AutoInc column, which is the ID that LoadById(0) finds below.
    old.append();
    old.setString("NAME", "old");
    old.setInteger("THREADSCOUNT", 4);
    old.post();
    ASSERT_TRUE(old.saveTo(configFile().string(), StreamFormat::Binary).ok());
    {
        TConfig config(ConfigRole::Main);
        // A missing column is not reported as a load problem. The file is not treated like a
        // corrupt one.
        ASSERT_EQ(config.LoadProblem(), "");
        // These values differ from the defaults and are set before the load. The checks then prove
        // that the load replaces them with the defaults rather than keeping what was in memory.
        config.SEARCHDOCUMENTS = false;
        config.SetArchiveDepth(0);
        ASSERT_TRUE(config.LoadById(0));
        EXPECT_EQ(config.THREADSCOUNT, 4);
        EXPECT_TRUE(config.SEARCHDOCUMENTS);
        EXPECT_EQ(config.ARCHIVEDEPTH, 2);
        EXPECT_EQ(config.INDEXSERVER, ""); // the embedded index
        config.SEARCHDOCUMENTS = false;
        // The ReadOnly reload below finds the stored false, so saving the old row wrote the
        // SEARCHDOCUMENTS column. ARCHIVEDEPTH comes back as 2.
        ASSERT_TRUE(config.UpdateRow(0));
    }
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_TRUE(config.LoadById(0));
    EXPECT_FALSE(config.SEARCHDOCUMENTS);
    EXPECT_EQ(config.ARCHIVEDEPTH, 2);
}

// Depths outside 0..8 are ignored, whether set or read from a row another program wrote.
TEST_F(ConfigTest, ArchiveDepthOutsideItsRangeIsIgnored) {
    struct Case {
        std::int32_t value;
        std::int32_t expected;
    };
    // The edge values 0 and 8 are kept. 9, -1 and 1000000 each end as 2, the depth a fresh object
    // starts with, so none of them is clamped to 0 or 8.
    const Case cases[] = {{0, 0}, {1, 1}, {8, 8}, {9, 2}, {-1, 2}, {1000000, 2}};
    for (const Case& c : cases) {
        // A fresh object for each case keeps an accepted value from an earlier case out of the
        // next check.
        TConfig config(ConfigRole::ReadOnly);
        config.SetArchiveDepth(c.value);
        EXPECT_EQ(config.ARCHIVEDEPTH, c.expected) << "set " << c.value;
    }
    storeConfigurations({"stored"});
    for (const Case& c : cases) {
        // Each round overwrites the same column of the single stored row, so the file holds only
        // the current case's value when it is loaded.
        rewriteConfigFile([&](CatalogTable& raw) {
            ASSERT_TRUE(raw.locate("ID", std::int64_t{0}));
            raw.edit();
            raw.setInteger("ARCHIVEDEPTH", c.value);
            raw.post();
        });
        TConfig config(ConfigRole::ReadOnly);
        ASSERT_TRUE(config.LoadById(0));
        EXPECT_EQ(config.ARCHIVEDEPTH, c.expected) << "stored " << c.value;
    }
}

TEST_F(ConfigTest, ListsAreStoredWithCrLfAfterEveryLine) {
    {
        TConfig config(ConfigRole::Main);
        config.ListComputers = {"\\\\PC1", "10;0;0;1;20", "\\\\PC2\\share"};
        config.AppendCurrent();
        config.ListComputers.clear();
        // The second row is appended with an empty list, to show how an empty memo is stored.
        config.AppendCurrent();
    }
    CatalogTable raw;
    ASSERT_TRUE(raw.loadFrom(configFile().string(), StreamFormat::Binary).ok());
    ASSERT_TRUE(raw.goToRecNo(1));
    // A CRLF follows every line, including the last one, so three entries give three CRLF pairs.
    EXPECT_EQ(raw.asString("LISTCOMPUTERS"), "\\\\PC1\r\n10;0;0;1;20\r\n\\\\PC2\\share\r\n");
    ASSERT_TRUE(raw.goToRecNo(2));
    // An empty list is stored as an empty string and not as a lone CRLF.
    EXPECT_EQ(raw.asString("LISTCOMPUTERS"), "");
    EXPECT_TRUE(raw.isNull("DEFOULT"));
}

TEST_F(ConfigTest, RowsWrittenElsewhereAreReadWithAnyLineBreakAndSearchOptionChecked) {
    storeConfigurations({"elsewhere"});
    rewriteConfigFile([](CatalogTable& raw) {
        raw.first();
        raw.edit();
        // The memo mixes a bare LF, a bare CR and a CRLF. Each of them must end one line when the
        // row is read.
        raw.setString("LISTCOMPUTERS", "\\\\A\n10;0;0;1;20\r\\\\B\\s\r\n");
        // An empty memo must give an empty list, not a list holding one empty string.
        raw.setString("LISTFTP", "");
        raw.setInteger("SEARCHOPTION", 5);
        raw.post();
    });
    TConfig config(ConfigRole::ReadOnly);
    // Setting option 1 first lets the check tell "kept the current value" apart from "reset to the
    // default 0".
    config.SetSearchOption(1);

    ASSERT_TRUE(config.LoadById(0));

    EXPECT_THAT(config.ListComputers, ElementsAre("\\\\A", "10;0;0;1;20", "\\\\B\\s"));
    EXPECT_THAT(config.ListFtp, IsEmpty());
    EXPECT_EQ(config.GetSearchOption(), 1); // 5 is not an option: the current value stays
}

struct MemoCase {
    const char* memo;
    std::vector<std::string> lines;
    // The case is printed as its memo string, so a failing parameter shows the input with its
    // escapes.
    friend void PrintTo(const MemoCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(std::string(c.memo));
    }
};

class MemoLinesTest : public ::testing::TestWithParam<MemoCase> {};

TEST_P(MemoLinesTest, SplitsAtCrLfCrOrLf) {
    EXPECT_EQ(SplitMemoLines(GetParam().memo), GetParam().lines);
}

// The worked cases are these. An empty memo gives no lines. A final CRLF adds no empty line, while
// "\r\n" alone gives one empty line. In "a\n\r" the LF ends "a" and the following CR ends an empty
// line, because only a CR followed by an LF counts as one break.
INSTANTIATE_TEST_SUITE_P(Memos, MemoLinesTest,
                         ::testing::Values(MemoCase{"", {}}, MemoCase{"a", {"a"}},
                                           MemoCase{"a\r\n", {"a"}},
                                           MemoCase{"a\r\nb\r\n", {"a", "b"}},
                                           MemoCase{"a\nb\rc", {"a", "b", "c"}},
                                           MemoCase{"a\r\n\r\nb\r\n", {"a", "", "b"}},
                                           MemoCase{"\r\n", {""}}, MemoCase{"a\n\r", {"a", ""}}));

TEST(MemoLinesJoinTest, EveryLineIsFollowedByCrLf) {
    EXPECT_EQ(JoinMemoLines({}), "");
    // With every line followed by CRLF, an empty middle line survives the join and the split, and
    // an empty vector joins to "".
    EXPECT_EQ(JoinMemoLines({"x", "", "y"}), "x\r\n\r\ny\r\n");
    EXPECT_EQ(SplitMemoLines(JoinMemoLines({"x", "", "y"})),
              (std::vector<std::string>{"x", "", "y"}));
}

TEST_F(ConfigTest, FindIdByNameIsExactAndCaseSensitive) {
    // Two rows are named Office, with IDs 1 and 2. The lookup answers 1, the lower ID. Neither a
    // different case nor a prefix matches.
    storeConfigurations({"Home", "Office", "Office"});
    TConfig config(ConfigRole::ReadOnly);
    EXPECT_EQ(config.FindIdByName("Office"), 1);
    EXPECT_EQ(config.FindIdByName("office"), -1);
    EXPECT_EQ(config.FindIdByName("Offic"), -1);
    EXPECT_EQ(config.FindIdByName("Home"), 0);
}

TEST_F(ConfigTest, LoadOfAnIdThatIsNotStoredKeepsTheCurrentValues) {
    storeConfigurations({"Home", "Office"});
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_TRUE(config.LoadById(1));
    // THREADSCOUNT is changed after the good load. The failed loads below must leave even this
    // unsaved change alone.
    config.THREADSCOUNT = 5;

    // ID 7 was never stored. Record 3 lies past the two rows, and record 0 lies before the first
    // row, because records count from 1.
    EXPECT_FALSE(config.LoadById(7));
    EXPECT_FALSE(config.LoadByRecNo(3));
    EXPECT_FALSE(config.LoadByRecNo(0));

    EXPECT_EQ(config.NAME, "Office");
    EXPECT_EQ(config.ID, 1);
    EXPECT_EQ(config.THREADSCOUNT, 5);
}

TEST_F(ConfigTest, UpdateRowOfAnIdThatIsNotStoredChangesNoRow) {
    storeConfigurations({"Home", "Office"});
    TConfig config(ConfigRole::Main);
    config.NAME = "Intruder";

    // UpdateRow with an unknown ID returns false. The unchanged names and the count of 2 show that
    // no row was rewritten and no row was appended either.
    EXPECT_FALSE(config.UpdateRow(5));

    ASSERT_TRUE(config.LoadByRecNo(1));
    EXPECT_EQ(config.NAME, "Home");
    ASSERT_TRUE(config.LoadByRecNo(2));
    EXPECT_EQ(config.NAME, "Office");
    EXPECT_EQ(config.Count(), 2);
}

TEST_F(ConfigTest, UpdateRowRewritesOnlyThatRowAndKeepsItsId) {
    storeConfigurations({"Home", "Office"});
    TConfig config(ConfigRole::Main);
    ASSERT_TRUE(config.LoadById(0));
    config.THREADSCOUNT = 12;
    config.LOADPREDCONFIG = false;

    // Unlike AppendCurrent, UpdateRow stores LOADPREDCONFIG as the object holds it, so false comes
    // back for row 0.
    ASSERT_TRUE(config.UpdateRow(0));

    ASSERT_TRUE(config.LoadById(1));
    // Row 1 keeps the default THREADSCOUNT of 2, so only the named row was rewritten.
    EXPECT_EQ(config.THREADSCOUNT, 2);
    ASSERT_TRUE(config.LoadById(0));
    EXPECT_EQ(config.NAME, "Home");
    EXPECT_EQ(config.ID, 0);
    EXPECT_EQ(config.THREADSCOUNT, 12);
    EXPECT_FALSE(config.LOADPREDCONFIG);
}

TEST_F(ConfigTest, DestroyingTheMainConfigurationRewritesConfigFile) {
    storeConfigurations({"Home", "Office"});
    {
        TConfig config(ConfigRole::Main);
        // The file is deleted while the Main object is alive. Its destructor writes both rows back
        // from memory even though nothing was changed.
        fs::remove(configFile()); // the table was never changed; it is written all the same
    }
    ASSERT_TRUE(fs::exists(configFile()));
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_EQ(config.Count(), 2);
    EXPECT_EQ(config.FindIdByName("Office"), 1);
}

TEST_F(ConfigTest, ReadOnlyConfigurationNeverWritesTheFile) {
    {
        TConfig config(ConfigRole::ReadOnly);
        config.AppendCurrent();
        // For a ReadOnly object SaveFile returns a failed Status and writes nothing. Destruction
        // writes nothing either, as the check after the scope shows.
        const Status saved = config.SaveFile();
        EXPECT_FALSE(saved.ok());
        EXPECT_FALSE(fs::exists(configFile()));
    }
    EXPECT_FALSE(fs::exists(configFile()));
}

TEST_F(ConfigTest, ReadOnlyObjectOlderThanAMainSaveDoesNotPutOldRowsBack) {
    TConfig main(ConfigRole::Main);
    main.NAME = "Home";
    main.AppendCurrent();
    // This explicit save lets the ReadOnly object created next find a file that holds exactly one
    // row.
    ASSERT_TRUE(main.SaveFile().ok());

    auto scheduled = std::make_unique<TConfig>(ConfigRole::ReadOnly); // sees one row
    main.NAME = "Office";
    main.AppendCurrent();
    ASSERT_TRUE(main.SaveFile().ok());
    // Destroying the ReadOnly object that loaded one row must not write that row over the two-row
    // file that Main saved after it.
    scheduled.reset();

    TConfig reader(ConfigRole::ReadOnly);
    EXPECT_EQ(reader.Count(), 2);
    EXPECT_EQ(reader.FindIdByName("Office"), 1);
}

TEST_F(ConfigTest, CorruptConfigFileIsMovedAsideAndReported) {
    // The path is given relative to dir, because dir.write takes a path inside its folder.
    dir.write(configFile().lexically_relative(dir.path()).string(), "this is no table file");
    {
        TConfig config(ConfigRole::Main);
        EXPECT_EQ(config.Count(), 0);
        // The problem text names config.tbl and says that the file was moved. The filters table
        // loads without a problem, so only the bad table is reported.
        EXPECT_NE(config.LoadProblem(), "");
        EXPECT_NE(config.LoadProblem().find("config.tbl"), std::string::npos);
        EXPECT_NE(config.LoadProblem().find("moved"), std::string::npos);
        EXPECT_EQ(config.Filters.LoadProblem(), "");
        config.NAME = "fresh";
        // This row is saved into a new config.tbl on destruction, while the unreadable bytes stay
        // in the copy that was set aside.
        config.AppendCurrent();
    }
    const auto aside = filesStartingWith("config.tbl.unreadable-");
    // Exactly one copy is set aside, and it keeps the original bytes unchanged.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(database() / aside.front()), "this is no table file");
    TConfig config(ConfigRole::ReadOnly);
    // The new file loads cleanly, and the row saved after the move has ID 0, as in an empty table.
    EXPECT_EQ(config.LoadProblem(), "");
    EXPECT_EQ(config.FindIdByName("fresh"), 0);
}

TEST_F(ConfigTest, SaveFileFailureIsReturnedAndDestructionSwallowsIt) {
    auto config = std::make_unique<TConfig>(ConfigRole::Main);
    config->AppendCurrent();
    // The fixture's breakDatabaseFolder leaves SaveFile unable to write, so it returns a failed
    // Status.
    breakDatabaseFolder();
    EXPECT_FALSE(config->SaveFile().ok());
    // The destructor also saves and meets the same failure, which must not escape it.
    config.reset(); // must not throw or crash
}

TEST_F(ConfigTest, SetSearchOptionIgnoresValuesOutsideTheThreeOptions) {
    TConfig config(ConfigRole::ReadOnly);
    // Trace of the loop. 2 is valid and is taken. 3 and then -1 are invalid, so 2 stays. 1 and
    // then 0 are valid and are taken.
    for (int value : {2, 3, -1, 1, 0}) {
        const int before = config.GetSearchOption();
        config.SetSearchOption(value);
        EXPECT_EQ(config.GetSearchOption(), value >= 0 && value <= 2 ? value : before) << value;
    }
}

TEST_F(ConfigTest, SetSchedulerTellsTheHook) {
    TConfig config(ConfigRole::Main);
    std::vector<bool> told;
    // Without a hook SetScheduler changes only the field. The hook set afterwards then receives
    // each new value in order.
    config.SetScheduler(false); // no hook yet: only the field changes
    EXPECT_FALSE(config.SCHEDULER);
    config.SetSchedulerHook([&told](bool on) { told.push_back(on); });
    config.SetScheduler(true);
    config.SetScheduler(false);
    EXPECT_FALSE(config.SCHEDULER);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

class ConfigActiveFilterTest : public ConfigTest {
protected:
    // Stores two filters (IDs 0 and 1) and a configuration whose active filter is `activeId`.
    void storeWithActiveFilter(std::int32_t activeId) {
        TConfig config(ConfigRole::Main);
        for (const char* name : {"old files", "big files"}) {
            // Reset before each filter keeps the second filter from inheriting the first one's
            // name. The two filters get IDs 0 and 1 and differ only by name, so the name shows
            // which one was loaded.
            config.Filters.Reset();
            config.Filters.FILTER_NAME = name;
            config.Filters.FILTER_FILESIZESEL = true;
            config.Filters.FILTER_FILESIZE = 100;
            ASSERT_TRUE(config.Filters.AppendCurrent().ok());
        }
        // The chosen filter ID is stored in the configuration row that is appended next.
        config.ACTIVEFILTERID = activeId;
        config.AppendCurrent();
    }
};

TEST_F(ConfigActiveFilterTest, LoadingTheConfigurationLoadsItsActiveFilter) {
    storeWithActiveFilter(1);
    TConfig config(ConfigRole::ReadOnly);
    // Filters are cleared in memory, so the name "big files" seen after the load can only come
    // from loading the active filter.
    config.Filters.Reset();

    ASSERT_TRUE(config.LoadById(0));

    EXPECT_TRUE(config.ActiveFilterLoaded());
    EXPECT_EQ(config.RunFilterId(), 1);
    EXPECT_EQ(config.Filters.FILTER_NAME, "big files");
    EXPECT_TRUE(config.Filters.FILTER_FILESIZESEL);
}

TEST_F(ConfigActiveFilterTest, DeletedActiveFilterMeansNoFilterForTheRun) {
    storeWithActiveFilter(1);
    {
        TSearchFilters filters;
        // Filter 1 is deleted through a separate TSearchFilters object before the configuration is
        // loaded.
        ASSERT_TRUE(filters.DeleteRow(1).ok());
    }
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_TRUE(config.Filters.LoadById(0)); // some other filter's values are in memory

    ASSERT_TRUE(config.LoadById(0));

    // The stored ID stays 1, but no filter could be loaded for it. RunFilterId therefore reports
    // -1, and the leftover values of filter 0 are not applied.
    EXPECT_EQ(config.ACTIVEFILTERID, 1);
    EXPECT_FALSE(config.ActiveFilterLoaded());
    EXPECT_EQ(config.RunFilterId(), -1);
}

TEST_F(ConfigActiveFilterTest, ChangingTheActiveIdWithoutLoadingItIsNotApplied) {
    storeWithActiveFilter(0);
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_TRUE(config.LoadById(0));
    ASSERT_EQ(config.RunFilterId(), 0);

    config.ACTIVEFILTERID = 1; // as the configuration dialog does before it reloads
    // Once ACTIVEFILTERID no longer matches the filter in memory, RunFilterId reports -1 until
    // LoadActiveFilter loads the new ID.
    EXPECT_EQ(config.RunFilterId(), -1);
    EXPECT_TRUE(config.LoadActiveFilter());
    EXPECT_EQ(config.RunFilterId(), 1);

    config.ACTIVEFILTERID = -1;
    // With no filter chosen, LoadActiveFilter returns false and RunFilterId stays at -1.
    EXPECT_FALSE(config.LoadActiveFilter());
    EXPECT_EQ(config.RunFilterId(), -1);
}

class ConfigStartupTest : public ConfigTest {
protected:
    // /proc/self/exe links to the running test binary, and the entry's Exec line must name that
    // binary.
    static std::string self() { return fs::read_symlink("/proc/self/exe").string(); }
    // The first startup test asserts that AutostartFilePath resolves to this path, which ties the
    // path to the fixture's environment.
    fs::path desktopFile() const { return dir.path() / "config" / "autostart" / "ferrisk.desktop"; }
};

TEST_F(ConfigStartupTest, SetStartupWritesAndRemovesTheAutostartEntry) {
    TConfig config(ConfigRole::ReadOnly);
    ASSERT_EQ(TConfig::AutostartFilePath(), desktopFile().string());

    config.SetStartup(true);

    EXPECT_TRUE(config.STARTUP);
    const std::string entry = test::readFile(desktopFile());
    // rfind with position 0 is a starts-with check: the header must be the very first line.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const std::string& line : {std::string("Type=Application"), std::string("Name=Ferrisk"),
                                    std::string("Exec=") + self(), std::string("Icon=ferrisk")})
        EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line;

    config.SetStartup(true); // replaces the entry
    // A second enable replaces the entry with content identical byte for byte.
    EXPECT_EQ(test::readFile(desktopFile()), entry);

    config.SetStartup(false);
    EXPECT_FALSE(config.STARTUP);
    EXPECT_FALSE(fs::exists(desktopFile()));
    config.SetStartup(false); // nothing to remove: nothing happens
    EXPECT_FALSE(fs::exists(desktopFile()));
}

TEST_F(ConfigStartupTest, WithoutXdgConfigHomeTheEntryGoesBelowHomeConfig) {
    test::ScopedEnv home("HOME", (dir.path() / "home").string());
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "");
    TConfig config(ConfigRole::ReadOnly);

    config.SetStartup(true);

    EXPECT_TRUE(fs::exists(dir.path() / "home" / ".config" / "autostart" / "ferrisk.desktop"));
    EXPECT_FALSE(fs::exists(desktopFile()));
}

TEST_F(ConfigStartupTest, AFolderThatCannotBeCreatedIsNotReported) {
    // A regular file named config blocks creating config/autostart. SetStartup still returns
    // normally and keeps STARTUP true; only the entry is missing.
    dir.write("config", "a file where the folder should be");
    TConfig config(ConfigRole::ReadOnly);
    config.SetStartup(true);
    EXPECT_TRUE(config.STARTUP);
    EXPECT_FALSE(fs::exists(desktopFile()));
}

} // namespace
} // namespace ferrisk
