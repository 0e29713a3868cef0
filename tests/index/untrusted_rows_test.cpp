// The index is input like any other: a member of a shared index writes with the same role as
// every crawler, so a row may name anything. Folders and names the index does not take are
// left out when written (the rest of the folder is kept), rows planted past the writer are never
// answered, targets compare by whole components, and the content test reads local files only
// beneath the target, whatever a row or a symbolic link says.
#include "base/open_beneath.h"
#include "index/file_index.h"
#include "index/folder_packing.h"
#include "index/index_answer.h"
#include "index/index_rows.h"
#include "index_stores.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace ferrisk {
namespace {

using test::StoreKind;

DirEntry File(const std::string& name) {
    DirEntry entry;
    entry.name = name;
    entry.size = 20;
    entry.lastWrite = 45000.5;
    entry.attributes = 0x20;
    return entry;
}

const std::string kTwoMegabytes(2 * 1024 * 1024, 'n');

/// Names the index does not take, each with the words of its refusal.
struct BadName {
    std::string name;
    const char* problem;
};
const BadName kBadNames[] = {
    {"..", "\"..\""},
    {".", "\".\""},
    {"../../../etc/shadow", "\"/\""},
    {"a/b.txt", "\"/\""},
    {std::string("nul\0.txt", 8), "NUL"},
    {"tab\there.txt", "control"},
    {"line\nbreak.txt", "control"},
    {"del\x7f.txt", "control"},
    {kTwoMegabytes, "longer than 1024"},
    {"", "empty"},
};

/// Folders the index does not take.
const char* const kBadFolders[] = {
    "/home/al/../../../etc/",
    "/home/al/./x/",
    "/home//al/",
    "/home/al",              // no trailing separator
    "home/al/",              // not absolute
    "/home/al\n/",
    "\\\\PC\\docs\\..\\",
    "\\\\PC\\docs\\a/..\\",
    "\\\\",
    "ftp://host/../",
    "ftp://host",
    "ftp:///pub/",
};

TEST(IndexRows, FoldersAndNamesAreTakenOnlyInTheirPlainForm) {
    for (const auto& bad : kBadNames) {
        const std::string problem = IndexedNameProblem(bad.name, '/');
        EXPECT_NE(problem.find(bad.problem), std::string::npos)
            << bad.name.substr(0, 40) << ": " << problem;
    }
    EXPECT_NE(IndexedNameProblem("a\\b.txt", '\\'), "");
    for (const char* name : {"a\\b.txt", "Caf\xc3\xa9.txt", "bad\xff.txt", "...", ".hidden"})
        EXPECT_EQ(IndexedNameProblem(name, '/'), "") << name;
    EXPECT_EQ(IndexedNameProblem(std::string(kMaxIndexedNameBytes, 'n'), '/'), "");

    for (const char* folder : kBadFolders)
        EXPECT_NE(IndexedFolderProblem(folder), "") << folder;
    EXPECT_NE(IndexedFolderProblem("/" + std::string(kMaxIndexedFolderBytes, 'a') + "/"), "");
    for (const char* folder : {"/", "/home/al/", "/a b/...x/", "\\\\PC\\", "\\\\PC\\docs\\a\\",
                               "ftp://host/", "ftp://host:2121/pub/", "sftp://vault/~/"})
        EXPECT_EQ(IndexedFolderProblem(folder), "") << folder;
}

TEST(IndexRows, AFolderIsWithinARootByWholeComponents) {
    const struct {
        const char* folder;
        const char* root;
        bool within;
    } cases[] = {
        {"/home/al/", "/home/al/", true},
        {"/home/al/x/", "/home/al/", true},
        {"/home/alice/", "/home/al/", false},
        {"/home/alice/x/", "/home/al/", false},
        {"/home/", "/home/al/", false},
        {"/home/al/", "/", true},
        {"\\\\pc1\\Docs\\a\\", "\\\\PC1\\docs\\", true},
        {"\\\\PC10\\docs\\", "\\\\PC1\\", false},
        {"ftp://host/pub/", "ftp://host/", true},
        {"ftp://hostile/pub/", "ftp://host/", false},
        // A root that is not in its plain form holds nothing.
        {"/home/x/", "/home/al/../", false},
        {"/home/al/../x/", "/home/al/", true}, // the folder is refused on its own (SearchIndex)
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderWithin(c.folder, c.root), c.within) << c.folder << " in " << c.root;
}

class UntrustedRowsTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(test::ServerProblem(GetParam()), "");
        location_ = test::NewIndexLocation(GetParam(), dir_.path());
        ASSERT_TRUE(test::OpenStore(GetParam(), location_, store_));
        // Two users' folders side by side, and a secret outside both.
        root_ = dir_.path().string() + "/";
        dir_.write("home/al/ok.txt", "the contract is here");
        dir_.write("home/alice/secret.txt", "the contract of alice");
        dir_.write("etc/shadow", "the contract of root");
    }

    std::set<std::string> everything() {
        std::set<std::string> files;
        EXPECT_TRUE(store_->Candidates({}, [&](const IndexedFile& f) {
            files.insert(f.folder + f.name);
            return true;
        }));
        return files;
    }

    /// Puts a folder row into the store past its writer, as another program with the same role
    /// could: the names are packed as the stores pack them.
    void plant(const std::string& folder, const std::vector<std::string>& names) {
        index_packing::PackedFiles packed;
        for (const auto& name : names)
            index_packing::Pack(packed, name, 20, 45000.5, 0x20);
        if (GetParam() == StoreKind::Sqlite) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(location_.c_str(), &db), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db,
                                         "INSERT INTO folders(target_id, parent_id, path, "
                                         "file_count, names, details) VALUES "
                                         "((SELECT min(id) FROM targets), NULL, ?1, ?2, ?3, ?4)",
                                         -1, &st, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_bind_text(st, 1, folder.data(), static_cast<int>(folder.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, packed.count);
            sqlite3_bind_text(st, 3, packed.names.data(), static_cast<int>(packed.names.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 4, packed.details.data(),
                              static_cast<int>(packed.details.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_finalize(st);
            sqlite3_close(db);
            return;
        }
        const auto hex = [](const std::string& bytes) {
            static const char digits[] = "0123456789abcdef";
            std::string out;
            for (const unsigned char c : bytes) {
                out += digits[c >> 4];
                out += digits[c & 15];
            }
            return "decode('" + out + "', 'hex')";
        };
        const auto at = location_.find("dbname=") + 7;
        const std::string database = location_.substr(at, location_.find(' ', at) - at);
        ASSERT_TRUE(test::PostgresTestServer::Shared().Sql(
            database, "INSERT INTO ferrisk.folders(target_id, path, file_count, "
                      "names, raw_names, details) VALUES ((SELECT min(id) FROM "
                      "ferrisk.targets), " +
                          hex(folder) + ", " + std::to_string(packed.count) + ", '', " +
                          hex(packed.names) + ", " + hex(packed.details) + ")"));
    }

    std::set<std::string> answer(const std::vector<std::string>& within, const std::string& text,
                                 IndexAnswerSummary& summary, bool documents = false) {
        struct Rows : RunSink {
            bool WantsProgress() const override { return false; }
            SinkAnswer RowsFound(int, std::span<const ResultRow> found) override {
                for (const auto& r : found)
                    rows.insert(r.filename);
                return SinkAnswer::Continue();
            }
            std::set<std::string> rows;
        } sink;
        IndexAnswerRequest request;
        request.search.searchText = text;
        request.within = within;
        request.documents = documents;
        EXPECT_TRUE(AnswerFromIndex(*store_, request, sink, summary));
        return sink.rows;
    }

    test::TempDir dir_;
    std::string location_;
    std::string root_;
    std::unique_ptr<IndexStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Stores, UntrustedRowsTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         test::StoreName);

TEST_P(UntrustedRowsTest, NamesTheIndexDoesNotTakeAreLeftOutAndTheRestOfTheFolderIsKept) {
    const std::string folder = root_ + "home/al/";
    for (const auto& bad : kBadNames) {
        const std::vector<DirEntry> entries = {File("first.txt"), File(bad.name), File("last.txt")};
        ASSERT_TRUE(store_->ReplaceFolder({root_, folder, entries}, 1)) << bad.problem;
        EXPECT_EQ(everything(),
                  (std::set<std::string>{folder + "first.txt", folder + "last.txt"}))
            << bad.problem;
    }
    // A share's name holding its separator.
    ASSERT_TRUE(store_->ReplaceFolder({"\\\\PC\\docs", "\\\\PC\\docs\\",
                                       {File("a\\..\\b.txt"), File("kept.txt")}},
                                      1));
    EXPECT_TRUE(everything().contains("\\\\PC\\docs\\kept.txt"));
    EXPECT_FALSE(everything().contains("\\\\PC\\docs\\a\\..\\b.txt"));
    EXPECT_TRUE(store_->Check()) << store_->Check().message();
}

TEST_P(UntrustedRowsTest, FoldersTheIndexDoesNotTakeAreRefusedAndNothingOfThemIsKept) {
    for (const char* folder : kBadFolders) {
        const Status written = store_->ReplaceFolder({"/home", folder, {File("f.txt")}}, 1);
        EXPECT_FALSE(written) << folder;
        EXPECT_NE(written.message().find("left out the folder"), std::string::npos)
            << written.message();
    }
    EXPECT_EQ(everything(), std::set<std::string>{});
    // The store goes on writing the folders it takes.
    ASSERT_TRUE(store_->ReplaceFolder({"/home", "/home/al/", {File("f.txt")}}, 1));
    EXPECT_EQ(everything(), std::set<std::string>{"/home/al/f.txt"});
}

TEST_P(UntrustedRowsTest, PlantedRowsAreNeverAnsweredAndNoFileOutsideTheTargetIsRead) {
    const std::string al = root_ + "home/al/";
    ASSERT_TRUE(store_->ReplaceFolder({root_ + "home/al", al, {File("ok.txt")}}, 1));
    // Rows that only a writer other than Ferrisk could have stored.
    plant(al + "../../etc/", {"shadow"});
    plant(al + "./../../etc/", {"shadow"});
    plant(root_ + "home//al/../../etc/", {"shadow"});
    // (A name just past the bound: psql, which plants on the server, takes no 2 MB statement.)
    plant(al + "x/", {"../../../etc/shadow", "..", std::string("nul\0", 4), "line\nbreak",
                      std::string(kMaxIndexedNameBytes + 1, 'n')});
    plant(root_ + "home/alice/", {"secret.txt"});

    IndexAnswerSummary summary;
    EXPECT_EQ(answer({root_ + "home/al"}, "contract", summary), std::set<std::string>{al + "ok.txt"});
    EXPECT_EQ(summary.contentUnreadable, 0);
    // Without a search text nothing is read, and still nothing planted is answered.
    EXPECT_EQ(answer({root_ + "home/al"}, "", summary), std::set<std::string>{al + "ok.txt"});
    // "/home/al" does not hold "/home/alice", with the trailing "/" or without.
    EXPECT_EQ(answer({root_ + "home/al/"}, "", summary), std::set<std::string>{al + "ok.txt"});
    EXPECT_EQ(answer({root_ + "home/alice"}, "contract", summary),
              std::set<std::string>{root_ + "home/alice/secret.txt"});
    // A target given with "..", "." or doubled separators is the folder it names.
    EXPECT_EQ(answer({root_ + "home/alice/../al/./"}, "", summary),
              std::set<std::string>{al + "ok.txt"});
    // The whole index: the planted rows are still left out.
    EXPECT_EQ(answer({}, "", summary),
              (std::set<std::string>{al + "ok.txt", root_ + "home/alice/secret.txt"}));
}

TEST_P(UntrustedRowsTest, ASymbolicLinkInTheTargetIsNotFollowedOutOfIt) {
    const std::string al = root_ + "home/al/";
    ASSERT_EQ(::symlink((root_ + "etc/shadow").c_str(), (al + "absolute.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../../etc/shadow", (al + "relative.txt").c_str()), 0);
    dir_.mkdir("home/al/sub");
    ASSERT_EQ(::symlink("../ok.txt", (al + "sub/inside.txt").c_str()), 0);
    ASSERT_TRUE(store_->ReplaceFolder(
        {root_ + "home/al", al, {File("ok.txt"), File("absolute.txt"), File("relative.txt")}}, 1));
    ASSERT_TRUE(store_->ReplaceFolder({root_ + "home/al", al + "sub/", {File("inside.txt")}}, 1));

    IndexAnswerSummary summary;
    const std::set<std::string> answered = answer({root_ + "home/al"}, "contract", summary);
    EXPECT_FALSE(answered.contains(al + "absolute.txt"));
    EXPECT_FALSE(answered.contains(al + "relative.txt"));
    EXPECT_TRUE(answered.contains(al + "ok.txt"));
    // Both links that lead out are counted as not readable, never as read.
    EXPECT_GE(summary.contentUnreadable, 2);
}

// A document opened beneath the target is read on its text: a reader that needs to open the
// file again (a ZIP's directory) reaches the very file opened, through its descriptor.
TEST_P(UntrustedRowsTest, ADocumentOpenedBeneathTheTargetIsTestedOnItsText) {
    const std::string al = root_ + "home/al/";
    std::filesystem::copy_file(std::string(FERRISK_FIXTURES_DIR) + "/documents/report.docx",
                               al + "report.docx");
    ASSERT_TRUE(store_->ReplaceFolder({root_ + "home/al", al, {File("report.docx")}}, 1));
    IndexAnswerSummary summary;
    EXPECT_EQ(answer({al}, "quokka census", summary, true),
              std::set<std::string>{al + "report.docx"});
    EXPECT_EQ(summary.contentUnreadable, 0);
}

/// OpenBeneath itself, by the kernel's resolution and by the walk it falls back on.
TEST(OpenBeneath, NeitherDotDotNorALinkLeadsOutOfTheFolder) {
    test::TempDir dir;
    dir.write("root/ok.txt", "inside");
    dir.write("root/sub/deep.txt", "inside");
    dir.write("outside.txt", "outside");
    const std::string root = dir.path().string() + "/root/";
    ASSERT_EQ(::symlink((dir.path().string() + "/outside.txt").c_str(), (root + "abs").c_str()), 0);
    ASSERT_EQ(::symlink("../outside.txt", (root + "rel-out").c_str()), 0);
    ASSERT_EQ(::symlink("ok.txt", (root + "rel-in").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/root/etc/hostname", (root + "magic").c_str()), 0);
    const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd, 0);

    const struct {
        const char* path;
        bool kernel;     // opened by the kernel's resolution
        bool components; // opened by the walk (which follows no link at all)
    } cases[] = {
        {"ok.txt", true, true},
        {"sub/deep.txt", true, true},
        {"./sub//deep.txt", true, true},
        {"sub/../ok.txt", true, false},
        {"../outside.txt", false, false},
        {"sub/../../outside.txt", false, false},
        {"abs", false, false},
        {"rel-out", false, false},
        {"rel-in", true, false},
        {"magic", false, false},
        {"/etc/hostname", false, false},
    };
    for (const auto& c : cases) {
        for (const BeneathWalk walk : {BeneathWalk::Kernel, BeneathWalk::Components}) {
            const bool expected = walk == BeneathWalk::Kernel ? c.kernel : c.components;
            const int fd = OpenBeneath(rootFd, c.path, O_RDONLY, walk);
            EXPECT_EQ(fd >= 0, expected)
                << c.path << (walk == BeneathWalk::Kernel ? " (kernel)" : " (walk)");
            if (fd >= 0) {
                char buffer[16] = {};
                EXPECT_EQ(::read(fd, buffer, sizeof buffer - 1), 6) << c.path;
                EXPECT_STREQ(buffer, "inside") << c.path;
                ::close(fd);
            }
        }
    }
    ::close(rootFd);
}

} // namespace
} // namespace ferrisk
