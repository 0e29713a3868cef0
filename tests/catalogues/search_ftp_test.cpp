// Tests of TSearchFTP: look-up by host and by ID, the stored file and its mode, and changes to
// IDs that are not stored.
#include "catalogues/search_ftp.h"

#include "catalogue_test_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;

class SearchFtpTest : public CatalogueTest {
protected:
    fs::path file() const { return tableFile("ftpservers.tbl"); }
};

TEST(DefaultAnonymousPasswordTest, IsShapedLikeAnEmailAddress) {
    const std::string_view password = DefaultAnonymousPassword;
    const auto at = password.find('@');
    ASSERT_NE(at, std::string_view::npos);
    EXPECT_GT(at, 0u);
    EXPECT_NE(password.find('.', at), std::string_view::npos);
    EXPECT_EQ(password.find(' '), std::string_view::npos);
}

TEST_F(SearchFtpTest, FindByHostFoldsOnlyTheLettersAToZAndTheLowerIdWins) {
    {
        TSearchFTP servers;
        ASSERT_TRUE(servers.Add("ftp.example.org", "anna", "one").ok());
        ASSERT_TRUE(servers.Add("FTP.EXAMPLE.ORG", "bert", "two").ok());
        ASSERT_TRUE(servers.Add("10.0.0.5", "anonymous", DefaultAnonymousPassword).ok());
    }
    TSearchFTP servers;

    const auto found = servers.FindByHost("Ftp.Example.Org");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 0);
    EXPECT_EQ(found->user, "anna");
    EXPECT_EQ(found->password, "one");
    EXPECT_TRUE(servers.FindByHost("10.0.0.5"));
    EXPECT_FALSE(servers.FindByHost("ftp.example.org/"));
    EXPECT_FALSE(servers.FindByHost("ftp://ftp.example.org"));
    EXPECT_FALSE(servers.FindByHost("10.0.0.50"));
}

TEST_F(SearchFtpTest, GetByIdFindsStoredServersOnly) {
    TSearchFTP servers;
    ASSERT_TRUE(servers.Add("a", "ua", "pa").ok());
    ASSERT_TRUE(servers.Add("b", "ub", "pb").ok());
    ASSERT_TRUE(servers.Delete(0).ok());

    const auto b = servers.GetById(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->host, "b");
    EXPECT_EQ(b->user, "ub");
    EXPECT_EQ(b->password, "pb");
    EXPECT_FALSE(servers.GetById(0));
    EXPECT_FALSE(servers.GetById(-1));
    EXPECT_FALSE(servers.GetById(2));
}

TEST_F(SearchFtpTest, ChangesReachThePrivateFileAtOnce) {
    TSearchFTP servers;
    ASSERT_TRUE(servers.Add("a", "ua", "pa").ok());
    ASSERT_TRUE(servers.Add("b", "ub", "pb").ok());
    EXPECT_EQ(modeOf(file()), 0600);
    ASSERT_TRUE(servers.Update(0, "a2", "ua2", "pa2").ok());
    const RowChange added = servers.Add("c", "uc", "pc");
    EXPECT_EQ(added.id, 2);

    TSearchFTP reader;
    ASSERT_EQ(reader.Count(), 3);
    const auto first = reader.GetByRecNo(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->host, "a2");
    EXPECT_EQ(first->user, "ua2");
    EXPECT_EQ(first->password, "pa2");
    const auto third = reader.GetByRecNo(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->host, "c");
    EXPECT_FALSE(reader.GetByRecNo(4));
    EXPECT_EQ(modeOf(file()), 0600);
}

TEST_F(SearchFtpTest, UpdateAndDeleteOfAMissingIdChangeNothing) {
    TSearchFTP servers;
    ASSERT_TRUE(servers.Add("a", "ua", "pa").ok());
    const std::string before = test::readFile(file());

    EXPECT_FALSE(servers.Update(3, "x", "ux", "px").found);
    EXPECT_FALSE(servers.Delete(3).found);

    EXPECT_EQ(servers.Count(), 1);
    const auto a = servers.GetById(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "a");
    EXPECT_EQ(test::readFile(file()), before);
}

TEST_F(SearchFtpTest, WriteErrorsReachTheCaller) {
    TSearchFTP servers;
    breakDatabaseFolder();
    const RowChange added = servers.Add("a", "u", "p");
    EXPECT_FALSE(added.ok());
    EXPECT_NE(added.write.message(), "");
    EXPECT_EQ(servers.Count(), 1); // the row stays in memory; the dialog reports the error
}

TEST_F(SearchFtpTest, CorruptFileIsMovedAsideAndReported) {
    dir.write(file().lexically_relative(dir.path()).string(), "no table");
    TSearchFTP servers;
    EXPECT_EQ(servers.Count(), 0);
    EXPECT_NE(servers.LoadProblem().find("ftpservers.tbl"), std::string::npos);
    EXPECT_EQ(filesStartingWith("ftpservers.tbl.unreadable-").size(), 1u);
}

} // namespace
} // namespace ferrisk
