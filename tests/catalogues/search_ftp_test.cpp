// Tests of TSearchFTP: look-up by host and by ID, the stored file and its mode, and changes to
// IDs that are not stored.
#include "catalogues/search_ftp.h"

#include "catalogue_test_fixture.h"
#include "catalogues/catalog_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;

// Table file the servers are stored in; tests read its bytes and its mode.
class SearchFtpTest : public CatalogueTest {
protected:
    fs::path file() const { return tableFile("ftpservers.tbl"); }
};

// Checks only the shape of the password: an '@' that is not first, a '.' after it, and no blank.
TEST(DefaultAnonymousPasswordTest, IsShapedLikeAnEmailAddress) {
    const std::string_view password = DefaultAnonymousPassword;
    const auto at = password.find('@');
    ASSERT_NE(at, std::string_view::npos);
    EXPECT_GT(at, 0u);
    EXPECT_NE(password.find('.', at), std::string_view::npos);
    EXPECT_EQ(password.find(' '), std::string_view::npos);
}

// Two rows differ only in letter case. The look-up ignores case and returns the lower ID, 0
// ("anna"). A trailing slash, a scheme prefix or a longer address does not match, so other
// characters must match exactly.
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

// Only IDs present in the table are found: deleted 0, negative -1 and 2, which was never issued,
// all give nothing.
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

// The file must have mode 0600, read and write for its owner only, both after the first writes and
// after later changes. GetByRecNo counts records from 1, so 4 is past the three rows.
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

// ID 3 does not exist. Update and Delete report found == false, and the file's bytes stay the
// same.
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

// An unreadable file is moved aside under the table name plus this prefix, loads as no servers,
// and LoadProblem names the file.
TEST_F(SearchFtpTest, CorruptFileIsMovedAsideAndReported) {
    dir.write(file().lexically_relative(dir.path()).string(), "no table");
    TSearchFTP servers;
    EXPECT_EQ(servers.Count(), 0);
    EXPECT_NE(servers.LoadProblem().find("ftpservers.tbl"), std::string::npos);
    EXPECT_EQ(filesStartingWith("ftpservers.tbl.unreadable-").size(), 1u);
}

// A table written before servers had a protocol, a start folder and a trusted certificate:
// its rows load as plain FTP servers searched from their root, and a change of such a row
// writes the new columns.
TEST_F(SearchFtpTest, AFileWithoutTheProtocolColumnsLoadsAsPlainFtp) {
    // Builds a table with only ID, HOST, USER and PASSWORD and saves it in binary format. Its
    // single appended row is read back below as ID 0.
    CatalogTable old;
    old.setFormat(StreamFormat::Binary);
    old.addField("ID", FieldType::AutoInc, 0, true);
    old.addField("HOST", FieldType::String, 255);
    old.addField("USER", FieldType::String, 50);
    old.addField("PASSWORD", FieldType::String, 50);
    old.addIndex("Index1", {"ID"});
    old.open();
    old.append();
    old.setString("HOST", "old.example.org");
    old.setString("USER", "anna");
    old.setString("PASSWORD", "one");
    old.post();
    ASSERT_TRUE(old.saveTo(file().string(), StreamFormat::Binary).ok());

    TSearchFTP servers;
    ASSERT_EQ(servers.LoadProblem(), "");
    auto row = servers.GetById(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->host, "old.example.org");
    EXPECT_EQ(row->password, "one");
    EXPECT_EQ(row->protocol, FileProtocol::Ftp);
    EXPECT_EQ(row->folder, "");
    EXPECT_EQ(row->certificate, "");

    // A three-value Update of an old row writes the row with the new columns. A later reader still
    // sees the protocol as FTP.
    ASSERT_TRUE(servers.Update(0, "old.example.org", "bert", "two").ok());
    TSearchFTP reader;
    row = reader.GetById(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->user, "bert");
    EXPECT_EQ(row->protocol, FileProtocol::Ftp);
}

TEST_F(SearchFtpTest, ProtocolFolderAndCertificateAreStoredWithTheServer) {
    // Any long text serves here. It checks that a certificate value of this length is stored and
    // read back unchanged.
    const std::string fingerprint(95, 'A');
    {
        TSearchFTP servers;
        // A whole-server Add with ID -1. The stored row gets its ID from the table, 0 here, as
        // GetById(0) below shows.
        ASSERT_TRUE(servers.Add({-1, "files.example.org", "anna", "one", FileProtocol::Sftp,
                                 "/srv/data", ""})
                        .ok());
        ASSERT_TRUE(servers.Add({-1, "files.example.org", "bert", "two", FileProtocol::Ftps, "",
                                 fingerprint})
                        .ok());
        ASSERT_TRUE(servers.Add("files.example.org", "carl", "three").ok());
        // The three-value update keeps the protocol; the whole-server one changes it.
        ASSERT_TRUE(servers.Update(0, "files.example.org", "anna", "new").ok());
        ASSERT_TRUE(servers.Update({2, "files.example.org", "carl", "three", FileProtocol::Sftp,
                                    "/home/carl", ""})
                        .ok());
    }
    TSearchFTP servers;
    const auto sftp = servers.GetById(0);
    ASSERT_TRUE(sftp);
    EXPECT_EQ(sftp->protocol, FileProtocol::Sftp);
    EXPECT_EQ(sftp->folder, "/srv/data");
    EXPECT_EQ(sftp->password, "new");
    // The protocol argument restricts the look-up to rows of that protocol, while the host still
    // matches regardless of letter case.
    const auto ftps = servers.FindByHost("FILES.example.org", FileProtocol::Ftps);
    ASSERT_TRUE(ftps);
    EXPECT_EQ(ftps->user, "bert");
    EXPECT_EQ(ftps->certificate, fingerprint);
    const auto carl = servers.GetById(2);
    ASSERT_TRUE(carl);
    EXPECT_EQ(carl->protocol, FileProtocol::Sftp);
    EXPECT_EQ(carl->folder, "/home/carl");
    // After carl's row became SFTP, no FTP row remains for this host.
    EXPECT_FALSE(servers.FindByHost("files.example.org", FileProtocol::Ftp));
    EXPECT_EQ(modeOf(file()), 0600);
}

TEST(FileProtocolTest, NamesAndSchemesGoBothWays) {
    struct Case {
        FileProtocol protocol;
        const char* name;
        const char* scheme;
    };
    for (const Case& c : {Case{FileProtocol::Ftp, "FTP", "ftp://"},
                          Case{FileProtocol::Ftps, "FTPS", "ftps://"},
                          Case{FileProtocol::Sftp, "SFTP", "sftp://"}}) {
        EXPECT_EQ(ProtocolName(c.protocol), c.name);
        EXPECT_EQ(ProtocolOfName(c.name), c.protocol);
        EXPECT_EQ(ProtocolScheme(c.protocol), c.scheme);
        EXPECT_EQ(ProtocolOfAddress(std::string(c.scheme) + "host/a.txt"), c.protocol);
    }
    EXPECT_EQ(ProtocolOfName(""), FileProtocol::Ftp);
    EXPECT_EQ(ProtocolOfName("sftp"), FileProtocol::Sftp);
    EXPECT_FALSE(ProtocolOfName("SCP"));
    EXPECT_FALSE(ProtocolOfAddress("http://host/"));
    EXPECT_FALSE(ProtocolOfAddress("SFTP://host/"));
}

} // namespace
} // namespace ferrisk
