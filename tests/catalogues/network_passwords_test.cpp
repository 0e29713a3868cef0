// Tests of TNetworkPasswords: credential look-up by computer name, the stored file and its mode,
// and changes to IDs that are not stored.
#include "catalogues/network_passwords.h"

#include "catalogue_test_fixture.h"
#include "catalogues/catalogue_table_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;

class NetworkPasswordsTest : public CatalogueTest {
protected:
    fs::path file() const { return tableFile("netpath.tbl"); }
};

struct LookupCase {
    const char* label;
    const char* query;
    bool found;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.label; }
};

class FindByComputerTest : public NetworkPasswordsTest,
                           public ::testing::WithParamInterface<LookupCase> {};

TEST_P(FindByComputerTest, ComparesWithOnlyTheLettersAToZFolded) {
    {
        // The rows are written by one object in an inner scope, and the lookup below uses a second
        // object built after it. So the test checks what comes back from netpath.tbl, not what the
        // writer holds in memory.
        TNetworkPasswords passwords;
        ASSERT_TRUE(passwords.Add("\\\\SERVER-1", "DOM\\anna", "secret").ok());
        ASSERT_TRUE(passwords.Add("\\\\\xC3\x84RGER", "x", "y").ok()); // "\\ÄRGER"
    }
    TNetworkPasswords passwords; // what a worker sees: its own object loaded from the file

    const auto entry = passwords.FindByComputer(GetParam().query);

    ASSERT_EQ(entry.has_value(), GetParam().found);
    // Only queries containing "ERVER" are meant to hit the SERVER-1 row, so only they check its
    // fields. Its id is 0 because it was the first row added. The non-ASCII case is checked only
    // for being found.
    if (entry && std::string(GetParam().query).find("ERVER") != std::string::npos) {
        EXPECT_EQ(entry->user, "DOM\\anna");
        EXPECT_EQ(entry->password, "secret");
        EXPECT_EQ(entry->computer, "\\\\SERVER-1");
        EXPECT_EQ(entry->id, 0);
    }
}

// Only ASCII letters fold. "\\\\sErVeR-1" finds "\\\\SERVER-1". The query "\xC3\xA4rger" (UTF-8
// small ä) misses the stored "\xC3\x84RGER" (capital Ä) because those bytes differ. The query
// "\xC3\x84rger" finds it, since only "rger" against "RGER" needs folding.
INSTANTIATE_TEST_SUITE_P(
    Names, FindByComputerTest,
    ::testing::Values(LookupCase{"SameName", "\\\\SERVER-1", true},
                      LookupCase{"SmallLetters", "\\\\server-1", true},
                      LookupCase{"MixedLetters", "\\\\sErVeR-1", true},
                      LookupCase{"SharePathIsAnotherName", "\\\\server-1\\share", false},
                      LookupCase{"NoTrimming", "\\\\SERVER-1 ", false},
                      LookupCase{"NoPrefixAdded", "SERVER-1", false},
                      LookupCase{"NonAsciiLettersKeepTheirCase", "\\\\\xC3\xA4rger", false},
                      LookupCase{"NonAsciiSameBytes", "\\\\\xC3\x84rger", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The two rows name one computer in different case. The lookup gives the row with id 0. After
// Delete(0), the other row is found and still has id 1, so ids are not renumbered.
TEST_F(NetworkPasswordsTest, TwoRowsForOneComputerTheLowerIdWins) {
    TNetworkPasswords passwords;
    ASSERT_TRUE(passwords.Add("\\\\pc", "first", "1").ok());
    ASSERT_TRUE(passwords.Add("\\\\PC", "second", "2").ok());

    auto entry = passwords.FindByComputer("\\\\Pc");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->user, "first");

    ASSERT_TRUE(passwords.Delete(0).ok());
    entry = passwords.FindByComputer("\\\\Pc");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->user, "second");
    EXPECT_EQ(entry->id, 1);
}

// A row stored without its leading backslashes is found by the full target in any ASCII case and
// reported with the backslashes added, both by FindByComputer and by GetByRecNo. The computer
// alone still finds only its own row.
TEST_F(NetworkPasswordsTest, ARowStoredWithoutItsBackslashesNamesItsTarget) {
    {
        TNetworkPasswords stored;
        // How earlier versions stored a share typed as PC3\docs.
        ASSERT_TRUE(stored.Add("PC3\\docs", "ann", "pw").ok());
        ASSERT_TRUE(stored.Add("\\\\PC3", "host", "pw").ok());
    }
    TNetworkPasswords passwords;
    const auto share = passwords.FindByComputer("\\\\pc3\\DOCS");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->user, "ann");
    EXPECT_EQ(share->computer, "\\\\PC3\\docs") << "shown as the target it names";
    const auto listed = passwords.GetByRecNo(1);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->computer, "\\\\PC3\\docs");
    const auto host = passwords.FindByComputer("\\\\PC3");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->user, "host") << "the share's row is not the computer's";
    EXPECT_FALSE(passwords.FindByComputer("PC3\\docs")) << "targets are looked up as given";
}

// "Use my domain ticket" is kept in the SIGNIN column: it survives the file, an update sets and
// clears it, and rows of a file written before the column sign in with their password.
TEST_F(NetworkPasswordsTest, TheDomainTicketChoiceIsStoredPerRow) {
    // The id is kept outside the scopes so that the Update in the second scope changes the same
    // row the first scope added.
    std::int32_t ticketId = -1;
    {
        TNetworkPasswords stored;
        ASSERT_TRUE(stored.Add("\\\\PC1", "ann", "pw").ok());
        // The fourth argument true stores the ticket choice. The row needs no user or password,
        // and the lookup below confirms the user comes back empty.
        const RowChange added = stored.Add("\\\\DC1\\docs", "", "", true);
        ASSERT_TRUE(added.ok());
        ticketId = added.id;
    }
    {
        TNetworkPasswords passwords;
        const auto ticket = passwords.FindByComputer("\\\\dc1\\docs");
        ASSERT_TRUE(ticket);
        EXPECT_TRUE(ticket->useTicket);
        EXPECT_EQ(ticket->user, "");
        const auto plain = passwords.FindByComputer("\\\\PC1");
        ASSERT_TRUE(plain);
        EXPECT_FALSE(plain->useTicket);
        // Passing false clears the choice and gives the row a password. A third object then reads
        // both back from the file.
        ASSERT_TRUE(passwords.Update(ticketId, "\\\\DC1\\docs", "ann", "fallback", false).ok());
    }
    TNetworkPasswords passwords;
    const auto updated = passwords.FindByComputer("\\\\DC1\\docs");
    ASSERT_TRUE(updated);
    EXPECT_FALSE(updated->useTicket);
    EXPECT_EQ(updated->password, "fallback");
}

TEST_F(NetworkPasswordsTest, AFileWithoutTheSignInColumnSignsInWithPasswords) {
    {
        // netpath.tbl as builds before the SIGNIN column wrote it.
        CatalogTable old;
        // The file is built with only the three older columns, so TNetworkPasswords must load it
        // without the SIGNIN column.
        ASSERT_TRUE(SetUpCatalogueTable(old, TNetworkPasswords::kFileName,
                                        {{"COMPNAME", FieldType::String, 255},
                                         {"USERNAME", FieldType::String, 30},
                                         {"PASSWORD", FieldType::String, 30}},
                                        0600)
                        .ok());
        old.append();
        old.setString("COMPNAME", "\\\\PC1");
        old.setString("USERNAME", "ann");
        old.setString("PASSWORD", "pw");
        old.post();
        ASSERT_TRUE(old.save().ok());
    }
    TNetworkPasswords passwords;
    // A missing SIGNIN column is not reported as a load problem. The row signs in with its stored
    // password.
    EXPECT_EQ(passwords.LoadProblem(), "");
    const auto entry = passwords.FindByComputer("\\\\PC1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->password, "pw");
    EXPECT_FALSE(entry->useTicket);
}

// A lookup in an empty catalogue finds nothing and does not create netpath.tbl.
TEST_F(NetworkPasswordsTest, NotFoundIsNoError) {
    TNetworkPasswords passwords;
    EXPECT_FALSE(passwords.FindByComputer("\\\\nobody"));
    EXPECT_FALSE(fs::exists(file()));
}

// Ids are given from 0 in the order of Add. The file's mode is checked again after the update and
// the delete, since each change is written at once.
TEST_F(NetworkPasswordsTest, ChangesReachThePrivateFileAtOnce) {
    TNetworkPasswords passwords;
    const RowChange a = passwords.Add("\\\\a", "ua", "pa");
    const RowChange b = passwords.Add("\\\\b", "ub", "pb");
    const RowChange c = passwords.Add("\\\\c", "uc", "pc");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(c.id, 2);
    EXPECT_EQ(modeOf(file()), 0600);

    ASSERT_TRUE(passwords.Update(1, "\\\\b\\docs", "ub2", "pb2").ok());
    ASSERT_TRUE(passwords.Delete(0).ok());
    EXPECT_EQ(modeOf(file()), 0600);

    // A fresh reader sees only what reached the file. GetByRecNo counts from 1, so records 0 and 3
    // give nothing here. The rows left after Delete(0) keep ids 1 and 2.
    TNetworkPasswords reader;
    ASSERT_EQ(reader.Count(), 2);
    const auto first = reader.GetByRecNo(1);
    const auto second = reader.GetByRecNo(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->computer, "\\\\b\\docs");
    EXPECT_EQ(first->user, "ub2");
    EXPECT_EQ(first->password, "pb2");
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->computer, "\\\\c");
    EXPECT_FALSE(reader.GetByRecNo(0));
    EXPECT_FALSE(reader.GetByRecNo(3));
}

// Id 5 was never given. Both calls report found as false, the RowChange converts to false, and the
// file's bytes match the copy taken before.
TEST_F(NetworkPasswordsTest, UpdateAndDeleteOfAMissingIdChangeNothing) {
    TNetworkPasswords passwords;
    ASSERT_TRUE(passwords.Add("\\\\a", "ua", "pa").ok());
    const std::string before = test::readFile(file());

    const RowChange updated = passwords.Update(5, "\\\\x", "ux", "px");
    const RowChange deleted = passwords.Delete(5);

    EXPECT_FALSE(updated.found);
    EXPECT_FALSE(updated);
    EXPECT_FALSE(deleted.found);
    EXPECT_EQ(passwords.Count(), 1);
    const auto entry = passwords.GetByRecNo(1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->computer, "\\\\a");
    EXPECT_EQ(test::readFile(file()), before);
}

// Once the fixture breaks the database folder, every change still reports found as true but fails
// with a message. This lets a caller tell a failed write from a missing id.
TEST_F(NetworkPasswordsTest, WriteErrorsReachTheCaller) {
    TNetworkPasswords passwords;
    ASSERT_TRUE(passwords.Add("\\\\a", "u", "p").ok());
    breakDatabaseFolder();

    const RowChange added = passwords.Add("\\\\b", "u", "p");
    const RowChange updated = passwords.Update(0, "\\\\a", "u2", "p");
    const RowChange deleted = passwords.Delete(0);

    for (const RowChange* change : {&added, &updated, &deleted}) {
        EXPECT_TRUE(change->found);
        EXPECT_FALSE(change->ok());
        EXPECT_NE(change->write.message(), "");
    }
}

// Unreadable bytes are written where netpath.tbl lives. Loading gives an empty catalogue, names
// the file in LoadProblem, and leaves exactly one copy renamed with the ".unreadable-" suffix.
TEST_F(NetworkPasswordsTest, CorruptFileIsMovedAsideAndReported) {
    dir.write(file().lexically_relative(dir.path()).string(), "\x01\x02 broken");
    TNetworkPasswords passwords;
    EXPECT_EQ(passwords.Count(), 0);
    EXPECT_NE(passwords.LoadProblem().find("netpath.tbl"), std::string::npos);
    EXPECT_EQ(filesStartingWith("netpath.tbl.unreadable-").size(), 1u);
}

} // namespace
} // namespace ferrisk
