// The embedded store's own ways: an index written in the first schema (a row per file) is
// converted with every file and detail on opening, and a batch of folders written together
// keeps each folder whole when one of them fails, and the database and its journals are the
// user's alone.
#include "index/file_index.h"

#include "catalogues/data_folder.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>

#include <map>
#include <sstream>
#include <tuple>

namespace ferrisk {
namespace {

using Details = std::tuple<std::int64_t, TDateTime, std::uint32_t, std::int64_t>;

std::map<std::string, Details> Everything(IndexStore& store,
                                          const std::vector<std::string>& literals = {}) {
    std::map<std::string, Details> files;
    EXPECT_TRUE(store.Candidates(literals, [&](const IndexedFile& f) {
        files[f.folder + f.name] = {f.size, f.lastWrite, f.attributes, f.lastSeen};
        return true;
    }));
    return files;
}

DirEntry File(const std::string& name, std::int64_t size) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.lastWrite = 45000.25;
    entry.attributes = 0x21;
    return entry;
}

TEST(SqliteIndex, AnIndexOfTheFirstSchemaIsConvertedWithEveryFile) {
    test::TempDir dir;
    const std::string path = (dir.path() / "index.sqlite").string();
    {
        // As the first version of the store wrote it: a row per file, its trigram index fed
        // by triggers.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* kFirstVersion = R"sql(
            PRAGMA journal_mode=WAL;
            CREATE TABLE targets(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
            CREATE TABLE folders(id INTEGER PRIMARY KEY, target_id INTEGER NOT NULL,
                                 parent_id INTEGER, path TEXT NOT NULL UNIQUE,
                                 last_seen INTEGER NOT NULL);
            CREATE INDEX folders_parent ON folders(parent_id);
            CREATE INDEX folders_seen ON folders(last_seen);
            CREATE TABLE files(id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL,
                               name TEXT NOT NULL, size INTEGER NOT NULL, mtime REAL NOT NULL,
                               attr INTEGER NOT NULL);
            CREATE INDEX files_folder ON files(folder_id);
            CREATE VIRTUAL TABLE names USING fts5(name, content='files', content_rowid='id',
                                                  tokenize='trigram', detail='none');
            CREATE TRIGGER files_added AFTER INSERT ON files BEGIN
                INSERT INTO names(rowid, name) VALUES (new.id, new.name);
            END;
            CREATE TRIGGER files_removed AFTER DELETE ON files BEGIN
                INSERT INTO names(names, rowid, name) VALUES ('delete', old.id, old.name);
            END;
            INSERT INTO targets VALUES (1, '\\PC\docs');
            INSERT INTO folders VALUES (1, 1, NULL, '\\PC\docs\', 100);
            INSERT INTO folders VALUES (2, 1, 1, '\\PC\docs\old\', 200);
            INSERT INTO folders VALUES (3, 1, 1, '\\PC\docs\empty\', 300);
            INSERT INTO files VALUES (1, 1, 'Contract 2024.docx', 5000000000, 45000.5, 33);
            INSERT INTO files VALUES (2, 2, 'notes.txt', 0, 44000.75, 32);
            INSERT INTO files VALUES (3, 1, 'line' || char(10) || 'break.txt', 7, 1.5, 1);
            PRAGMA user_version=1;
        )sql";
        ASSERT_EQ(sqlite3_exec(db, kFirstVersion, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::unique_ptr<IndexStore> store;
    ASSERT_TRUE(OpenSqliteIndex(path, store)) << OpenSqliteIndex(path, store).message();
    const std::map<std::string, Details> expected = {
        {"\\\\PC\\docs\\Contract 2024.docx", {5000000000, 45000.5, 33, 100}},
        {"\\\\PC\\docs\\line\nbreak.txt", {7, 1.5, 1, 100}},
        {"\\\\PC\\docs\\old\\notes.txt", {0, 44000.75, 32, 200}},
    };
    EXPECT_EQ(Everything(*store), expected);
    EXPECT_EQ(Everything(*store, {"TRACT"}).size(), 1u);
    IndexStats stats;
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.folders, 3);
    EXPECT_EQ(stats.files, 3);
    EXPECT_EQ(stats.oldestSeen, 100);
    EXPECT_EQ(stats.schemaVersion, 3);
    EXPECT_TRUE(store->Check()) << store->Check().message();
    // The converted folders are the ones a crawl replaces: "old" is gone from the listing.
    const FolderListing again{"\\\\PC\\docs", "\\\\PC\\docs\\", {File("new.txt", 1)}};
    ASSERT_TRUE(store->ReplaceFolder(again, 400));
    EXPECT_EQ(Everything(*store).size(), 1u);
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.folders, 1);
}

TEST(SqliteIndex, AFolderThatFailsInABatchIsTheOnlyOneLost) {
    test::TempDir dir;
    std::unique_ptr<IndexStore> store;
    ASSERT_TRUE(OpenSqliteIndex((dir.path() / "index.sqlite").string(), store));
    const FolderListing first{"/data", "/data/a/", {File("one.txt", 1)}};
    const FolderListing broken{"/data", "", {File("lost.txt", 2)}};
    const FolderListing third{"/data", "/data/b/", {File("three.txt", 3)}};
    const IndexStore::FolderUpdate batch[] = {{&first, 10}, {&broken, 10}, {&third, 10}};
    const std::vector<Status> written = store->ReplaceFolders(batch);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_TRUE(written[0]);
    EXPECT_FALSE(written[1]);
    EXPECT_TRUE(written[2]);
    const auto files = Everything(*store);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.contains("/data/a/one.txt"));
    EXPECT_TRUE(files.contains("/data/b/three.txt"));
    EXPECT_TRUE(store->Check()) << store->Check().message();
}

// An index holding the folder /data/a/ with two files, then damaged by `damage` (SQL) from
// another connection.
std::unique_ptr<IndexStore> DamagedIndex(const test::TempDir& dir, const char* damage) {
    const std::string path = (dir.path() / "index.sqlite").string();
    std::unique_ptr<IndexStore> store;
    EXPECT_TRUE(OpenSqliteIndex(path, store));
    const FolderListing listing{"/data", "/data/a/", {File("one.txt", 1), File("two.txt", 2)}};
    EXPECT_TRUE(store->ReplaceFolder(listing, 10));
    EXPECT_TRUE(store->Check());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, damage, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return store;
}

// A folder row damaged inside (its packed details cut short, or counting fewer files than it
// holds) is reported by the check, naming the folder; cut short, it is reported by a search
// that reaches it too, instead of an answer with part of the folder.
TEST(SqliteIndex, AFolderWhosePackedFilesAreDamagedIsReported) {
    const struct {
        const char* damage;
        bool searchFails;
    } cases[] = {
        {"UPDATE folders SET details = substr(details, 1, 5) WHERE path = '/data/a/'", true},
        {"UPDATE folders SET file_count = 1 WHERE path = '/data/a/'", false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::unique_ptr<IndexStore> store = DamagedIndex(dir, c.damage);
        ASSERT_TRUE(store);
        const Status checked = store->Check();
        EXPECT_FALSE(checked) << c.damage;
        EXPECT_NE(checked.message().find("is damaged (the files of /data/a/"), std::string::npos)
            << checked.message();
        const Status searched = store->Candidates({}, [](const IndexedFile&) { return true; });
        EXPECT_EQ(searched.ok(), !c.searchFails) << c.damage;
    }
}

// The disk fills up while batches of folders are written (a tmpfs of 512 KiB in a mount
// namespace of a child process): each folder reported written is in the index whole, each one
// reported failed left nothing behind, the failure says the disk is full, and the index
// stays consistent. Needs root (or the right to make namespaces).
TEST(SqliteIndex, AFullDiskLosesOnlyTheFoldersThatDidNotFit) {
    test::TempDir dir;
    const std::filesystem::path disk = dir.mkdir("disk");
    const test::ChildOutcome child = test::RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0)
            throw test::ChildRefusal("cannot mount a tmpfs here (needs root)");
        std::unique_ptr<IndexStore> store;
        if (Status s = OpenSqliteIndex((disk / "index.sqlite").string(), store, 0); !s)
            throw test::ChildRefusal(s.message());
        std::ostringstream report;
        std::map<std::string, std::size_t> written; // folder: its files
        std::string firstFailure;
        int failed = 0;
        for (int round = 0; round < 200 && failed < 10; ++round) {
            std::vector<FolderListing> listings;
            for (int f = 0; f < 8; ++f) {
                FolderListing listing{"/data", "/data/" + std::to_string(round * 8 + f) + "/", {}};
                for (int i = 0; i < 40; ++i)
                    listing.entries.push_back(File("a-rather-long-name-to-fill-the-disk-" +
                                                       std::to_string(i) + ".txt",
                                                   i));
                listings.push_back(std::move(listing));
            }
            std::vector<IndexStore::FolderUpdate> batch;
            for (const auto& listing : listings)
                batch.push_back({&listing, 1});
            const std::vector<Status> outcome = store->ReplaceFolders(batch);
            for (std::size_t i = 0; i < outcome.size(); ++i) {
                if (outcome[i]) {
                    written[listings[i].folder] = listings[i].entries.size();
                } else {
                    ++failed;
                    if (firstFailure.empty())
                        firstFailure = outcome[i].message();
                }
            }
        }
        std::map<std::string, std::size_t> found;
        const Status read = store->Candidates({}, [&](const IndexedFile& file) {
            ++found[file.folder];
            return true;
        });
        report << "failed=" << failed << "\nfailure=" << firstFailure
               << "\nread=" << (read ? "ok" : read.message())
               << "\nsame=" << (found == written ? "yes" : "no")
               << "\nwritten=" << written.size() << "\n";
        return report.str();
    });
    if (!child.ran && child.output.find("cannot mount") != std::string::npos)
        GTEST_SKIP() << child.output;
    ASSERT_TRUE(child.ran) << child.output;
    EXPECT_NE(child.output.find("failure=The file index"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("the disk is full"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("read=ok"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("same=yes"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("written=0\n"), std::string::npos) << child.output;
}

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The index names the user's files: a new one and its journals are 0600 whatever the umask,
// and one in the data folder that was made readable by others is made private when opened.
TEST(SqliteIndexModes, TheIndexAndItsJournalsAreTheUsersAlone) {
    test::TempDir dir;
    test::ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());
    DataFolder::Ensure();
    const struct {
        const char* what;
        std::string path;
        int before; // 0: no file yet
    } cases[] = {
        {"a new index in the data folder", DefaultIndexPath(), 0},
        {"a new index elsewhere", (dir.path() / "elsewhere.sqlite").string(), 0},
        {"an index in the data folder made 0644", DataFolderPath() + "/old.sqlite", 0644},
    };
    const mode_t old = ::umask(022);
    for (const auto& c : cases) {
        if (c.before) {
            std::unique_ptr<IndexStore> first;
            ASSERT_TRUE(OpenSqliteIndex(c.path, first));
            first.reset();
            for (const char* suffix : {"", "-wal", "-shm"})
                ::chmod((c.path + suffix).c_str(), static_cast<mode_t>(c.before));
        }
        std::unique_ptr<IndexStore> store;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(OpenSqliteIndex(c.path, store)) << c.what;
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store->ReplaceFolder({"/d", "/d/", {File("a.txt", 1)}}, 1)) << c.what;
        // The journals exist while the store is open.
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(ModeOf(c.path + suffix), 0600) << c.what << suffix;
        EXPECT_EQ(told.find("readable by others") != std::string::npos, c.before != 0) << told;
    }
    ::umask(old);
}

} // namespace
} // namespace ferrisk
