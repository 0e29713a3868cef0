// Tests of the damaged table files kept for the desktop to tell: every load that moves a file
// aside notes it, on whatever thread it ran, and each problem is given out once.
#include "catalogues/table_problems.h"

#include "catalogues/network_passwords.h"
#include "catalogues/search_filters.h"

#include "catalogue_test_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace ferrisk {
namespace {

using test::CatalogueTest;

class TableProblemsTest : public CatalogueTest {
protected:
    // Problems left by earlier tests of the process do not belong to this one.
    TableProblemsTest() { TakeTableProblems(); }

    void damage(const std::string& name) {
        dir.write(tableFile(name).lexically_relative(dir.path()).string(), "\x01\x02 broken");
    }

    // The text names the damaged file and the file it was moved to, which exists.
    void expectNamesFileAndPlace(const std::string& text, const std::string& name) {
        EXPECT_NE(text.find(tableFile(name).string()), std::string::npos) << text;
        const auto moved = filesStartingWith(name + ".unreadable-");
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_NE(text.find((database() / moved.front()).string()), std::string::npos) << text;
    }
};

TEST_F(TableProblemsTest, LoadsOnAnyThreadAreTakenOnceEach) {
    damage("netpath.tbl");
    damage("filters.tbl");
    // A search worker reads the credentials on its own thread; the window reads the filters.
    std::thread worker([] { TNetworkPasswords passwords; });
    worker.join();
    TSearchFilters filters;
    TSearchFilters again; // the file is gone now: nothing more to tell

    const std::vector<std::string> taken = TakeTableProblems();
    ASSERT_EQ(taken.size(), 2u);
    expectNamesFileAndPlace(taken[0], "netpath.tbl");
    expectNamesFileAndPlace(taken[1], "filters.tbl");
    EXPECT_TRUE(TakeTableProblems().empty());
    EXPECT_FALSE(ClaimTableProblem(taken[0])) << "a problem given out counts as shown";
}

TEST_F(TableProblemsTest, AProblemAWindowShowedIsNotGivenOutAgain) {
    damage("netpath.tbl");
    TNetworkPasswords passwords;
    ASSERT_FALSE(passwords.LoadProblem().empty());

    EXPECT_TRUE(ClaimTableProblem(passwords.LoadProblem()));
    EXPECT_FALSE(ClaimTableProblem(passwords.LoadProblem()));
    EXPECT_TRUE(TakeTableProblems().empty());
}

TEST_F(TableProblemsTest, AFileDamagedAgainIsToldAgain) {
    damage("filters.tbl");
    TSearchFilters first;
    ASSERT_EQ(TakeTableProblems().size(), 1u);
    damage("filters.tbl");
    TSearchFilters second;
    const std::vector<std::string> taken = TakeTableProblems();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], second.LoadProblem());
    EXPECT_NE(taken[0], first.LoadProblem()) << "each move goes to a name of its own";
}

TEST_F(TableProblemsTest, EmptyTextsAndRepeatsAreNotNoted) {
    NoteTableProblem("");
    NoteTableProblem("The table file x could not be read.");
    NoteTableProblem("The table file x could not be read.");
    EXPECT_EQ(TakeTableProblems(), std::vector<std::string>{"The table file x could not be read."});
    NoteTableProblem("The table file x could not be read.");
    EXPECT_TRUE(TakeTableProblems().empty());
}

} // namespace
} // namespace ferrisk
