// Only what changed is written: a folder listed again as the index holds it rewrites nothing but
// the time it was seen, a folder that changed is rewritten alone, subfolders that are gone are
// still forgotten, and an index of the schema before (where that time lived on the folder's row)
// is brought up with every file and time. What a store rewrote is read from the storage itself:
// a trigger of the test in the SQLite database, each row's xmin on the server.
#include "index/file_index.h"

#include "index/folder_packing.h"
#include "index_stores.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

namespace ferrisk {
namespace {

using test::StoreKind;

DirEntry File(const std::string& name, std::int64_t size = 1) {
    return test::FileEntry(name, size);
}
DirEntry Folder(const std::string& name) { return test::FolderEntry(name); }

/// The tree the cases start from: /t/ with two files and the subfolders a (one file, and a/deep)
/// and b (two files).
std::map<std::string, std::vector<DirEntry>> StartTree() {
    return {
        {"/t/", {File("one.txt"), File("two.txt"), Folder("a"), Folder("b")}},
        {"/t/a/", {File("a.txt"), Folder("deep")}},
        {"/t/a/deep/", {File("d.txt")}},
        {"/t/b/", {File("b1.txt"), File("b2.txt")}},
    };
}

class ChangedFoldersTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(test::ServerProblem(GetParam()), "");
        fresh();
    }

    /// A new, empty index.
    void fresh() {
        store_.reset();
        if (GetParam() == StoreKind::Sqlite)
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(dir_.path() / (std::string("index.sqlite") + suffix));
        location_ = test::NewIndexLocation(GetParam(), dir_.path());
        ASSERT_TRUE(test::OpenStore(GetParam(), location_, store_));
    }

    /// Writes every folder of `tree` in one batch, seen at `seenAt`, under `target`.
    void crawl(const std::map<std::string, std::vector<DirEntry>>& tree, std::int64_t seenAt,
               const std::string& target = "/t") {
        std::vector<FolderListing> listings;
        for (const auto& [folder, entries] : tree)
            listings.push_back({target, folder, entries});
        std::vector<IndexStore::FolderUpdate> updates;
        for (const auto& listing : listings)
            updates.push_back({&listing, seenAt});
        for (const Status& written : store_->ReplaceFolders(updates))
            ASSERT_TRUE(written) << written.message();
    }

    /// Starts noting which folder rows are written from now on.
    void watchRows() {
        if (GetParam() == StoreKind::Postgres) {
            versions_ = rowVersions();
            return;
        }
        sql(R"sql(
            CREATE TABLE IF NOT EXISTS test_written(path TEXT);
            DELETE FROM test_written;
            CREATE TRIGGER IF NOT EXISTS test_updated AFTER UPDATE ON folders BEGIN
                INSERT INTO test_written VALUES (new.path);
            END;
            CREATE TRIGGER IF NOT EXISTS test_added AFTER INSERT ON folders BEGIN
                INSERT INTO test_written VALUES (new.path);
            END;
        )sql");
    }
    /// The folder rows written (added or changed) since watchRows.
    std::set<std::string> rowsWritten() {
        std::set<std::string> written;
        if (GetParam() == StoreKind::Postgres) {
            for (const auto& [path, version] : rowVersions())
                if (const auto was = versions_.find(path);
                    was == versions_.end() || was->second != version)
                    written.insert(path);
            return written;
        }
        sql("SELECT path FROM test_written", [&](const std::string& path) { written.insert(path); });
        return written;
    }

    /// Every indexed file with the time its folder was last seen.
    std::map<std::string, std::int64_t> files() {
        std::map<std::string, std::int64_t> seen;
        EXPECT_TRUE(store_->Candidates({}, [&](const IndexedFile& f) {
            seen[f.folder + f.name] = f.lastSeen;
            return true;
        }));
        return seen;
    }

    /// Runs `script` on the SQLite database with a connection of the test's own.
    void sql(const std::string& script, const std::function<void(const std::string&)>& row = {}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(location_.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        const auto each = [](void* callback, int, char** values, char**) {
            (*static_cast<const std::function<void(const std::string&)>*>(callback))(
                values[0] ? values[0] : "");
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(db, script.c_str(), row ? +each : nullptr,
                               const_cast<std::function<void(const std::string&)>*>(&row),
                               nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::string database() const {
        const auto at = location_.find("dbname=") + 7;
        return location_.substr(at, location_.find(' ', at) - at);
    }
    /// Each folder row's version on the server (its xmin changes whenever the row is written).
    std::map<std::string, std::string> rowVersions() {
        std::string out;
        EXPECT_TRUE(test::PostgresTestServer::Shared().Sql(
            database(), "SELECT encode(path, 'escape') || '|' || xmin FROM ferrisk.folders", &out));
        std::map<std::string, std::string> versions;
        std::size_t at = 0;
        for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = out.substr(at, end - at);
            const auto bar = line.rfind('|');
            versions[line.substr(0, bar)] = line.substr(bar + 1);
        }
        return versions;
    }

    test::TempDir dir_;
    std::string location_;
    std::unique_ptr<IndexStore> store_;
    std::map<std::string, std::string> versions_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ChangedFoldersTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         test::StoreName);

// The tree is crawled, then crawled again with one change: only the folders whose listing
// changed are rewritten, every folder listed is seen at the second crawl's time, and what the
// index answers is the second crawl's tree.
TEST_P(ChangedFoldersTest, ACrawlAgainRewritesOnlyTheFoldersThatChanged) {
    using Tree = std::map<std::string, std::vector<DirEntry>>;
    const struct {
        const char* what;
        std::function<void(Tree&)> change;
        std::set<std::string> rewritten;
    } cases[] = {
        {"nothing changed", [](Tree&) {}, {}},
        {"a file added", [](Tree& t) { t["/t/b/"].push_back(File("b3.txt")); }, {"/t/b/"}},
        {"a file's size changed", [](Tree& t) { t["/t/a/"][0].size = 99; }, {"/t/a/"}},
        {"a file renamed", [](Tree& t) { t["/t/a/deep/"][0].name = "e.txt"; }, {"/t/a/deep/"}},
        {"a subfolder gone",
         [](Tree& t) {
             t["/t/"].pop_back(); // b
             t.erase("/t/b/");
         },
         {"/t/"}},
        {"a subfolder added",
         [](Tree& t) {
             t["/t/a/"].push_back(Folder("new"));
             t["/t/a/new/"] = {File("n.txt")};
         },
         {"/t/a/", "/t/a/new/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        crawl(StartTree(), 100);
        watchRows();
        Tree second = StartTree();
        c.change(second);
        crawl(second, 200);
        EXPECT_EQ(rowsWritten(), c.rewritten);
        std::map<std::string, std::int64_t> expected;
        for (const auto& [folder, entries] : second)
            for (const auto& entry : entries)
                if (!entry.isFolder)
                    expected[folder + entry.name] = 200;
        EXPECT_EQ(files(), expected);
        IndexStats stats;
        ASSERT_TRUE(store_->Stats(stats));
        EXPECT_EQ(stats.folders, static_cast<std::int64_t>(second.size()));
        EXPECT_EQ(stats.oldestSeen, 200);
        EXPECT_TRUE(store_->Check()) << store_->Check().message();
    }
}

// The same listing under another target is the other target's folder now: its row is rewritten.
TEST_P(ChangedFoldersTest, AFolderListedUnderAnotherTargetIsRewritten) {
    crawl({{"/t/b/", {File("b1.txt")}}}, 100, "/t");
    watchRows();
    crawl({{"/t/b/", {File("b1.txt")}}}, 200, "/t/b");
    EXPECT_EQ(rowsWritten(), (std::set<std::string>{"/t/b/"}));
    std::int64_t removed = 0;
    ASSERT_TRUE(store_->Prune(150, removed));
    EXPECT_EQ(removed, 0);
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.targets, 1); // the first target has no folder left, and is pruned
}

// Folders not seen again are pruned by the time they were last seen, though their rows were
// written at the first crawl.
TEST_P(ChangedFoldersTest, PruneGoesByTheTimeAFolderWasLastSeen) {
    crawl(StartTree(), 100);
    crawl({{"/t/b/", StartTree()["/t/b/"]}}, 300);
    std::int64_t removed = 0;
    ASSERT_TRUE(store_->Prune(200, removed));
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(files(), (std::map<std::string, std::int64_t>{{"/t/b/b1.txt", 300},
                                                            {"/t/b/b2.txt", 300}}));
}

// --- the schema before: the time a folder was seen on its row, no digest -------------------

index_packing::PackedFiles Packed(const std::vector<std::string>& names) {
    index_packing::PackedFiles packed;
    for (const auto& name : names)
        index_packing::Pack(packed, name, 7, 45000.5, 32);
    return packed;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes)
        hex += std::string{digits[c >> 4], digits[c & 15]};
    return hex;
}

// An index the version before wrote is brought up on opening, keeping every file and the time
// each folder was seen; a crawl then rewrites each folder once (the old rows have no digest),
// and the crawl after it rewrites nothing.
TEST_P(ChangedFoldersTest, AnIndexOfTheSchemaBeforeIsBroughtUpWithEveryFileAndTime) {
    store_.reset();
    const auto root = Packed({"one.txt"});
    const auto sub = Packed({"s1.txt", "s2.txt"});
    if (GetParam() == StoreKind::Sqlite) {
        std::filesystem::remove(location_);
        std::filesystem::remove(location_ + "-wal");
        std::filesystem::remove(location_ + "-shm");
        sql(R"sql(
            PRAGMA journal_mode=WAL;
            CREATE TABLE targets(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
            CREATE TABLE folders(id INTEGER PRIMARY KEY, target_id INTEGER NOT NULL,
                                 parent_id INTEGER, path TEXT NOT NULL UNIQUE,
                                 last_seen INTEGER NOT NULL, file_count INTEGER NOT NULL,
                                 names TEXT NOT NULL, details BLOB NOT NULL);
            CREATE INDEX folders_parent ON folders(parent_id);
            CREATE INDEX folders_seen ON folders(last_seen);
            CREATE VIRTUAL TABLE folder_names USING fts5(names, content='folders',
                content_rowid='id', tokenize='trigram', detail='none');
            CREATE TRIGGER folders_added AFTER INSERT ON folders BEGIN
                INSERT INTO folder_names(rowid, names) VALUES (new.id, new.names);
            END;
            CREATE TRIGGER folders_removed AFTER DELETE ON folders BEGIN
                INSERT INTO folder_names(folder_names, rowid, names) VALUES ('delete', old.id, old.names);
            END;
            CREATE TRIGGER folders_changed AFTER UPDATE OF names ON folders BEGIN
                INSERT INTO folder_names(folder_names, rowid, names) VALUES ('delete', old.id, old.names);
                INSERT INTO folder_names(rowid, names) VALUES (new.id, new.names);
            END;
            INSERT INTO targets VALUES (1, '/t');
            INSERT INTO folders VALUES (1, 1, NULL, '/t/', 100, 1, ')sql" +
            root.names + "', x'" + Hex(root.details) + R"sql(');
            INSERT INTO folders VALUES (2, 1, 1, '/t/s/', 150, 2, ')sql" +
            sub.names + "', x'" + Hex(sub.details) + R"sql(');
            PRAGMA user_version=2;
        )sql");
    } else {
        location_ = test::NewIndexLocation(GetParam(), dir_.path()); // a database with no tables
        ASSERT_TRUE(test::PostgresTestServer::Shared().Sql(database(), R"sql(
            CREATE SCHEMA ferrisk;
            CREATE TABLE ferrisk.schema_version(version integer NOT NULL);
            INSERT INTO ferrisk.schema_version VALUES (2);
            CREATE TABLE ferrisk.targets(id bigserial PRIMARY KEY, name bytea NOT NULL UNIQUE);
            CREATE TABLE ferrisk.folders(id bigserial PRIMARY KEY, target_id bigint NOT NULL,
                                         parent_id bigint, path bytea NOT NULL UNIQUE,
                                         last_seen bigint NOT NULL,
                                         file_count integer NOT NULL, names text NOT NULL,
                                         raw_names bytea, details bytea NOT NULL);
            CREATE INDEX folders_parent ON ferrisk.folders(parent_id);
            CREATE INDEX folders_seen ON ferrisk.folders(last_seen);
            INSERT INTO ferrisk.targets(name) VALUES ('/t'::bytea);
            INSERT INTO ferrisk.folders(target_id, parent_id, path, last_seen, file_count, names,
                                        details)
                VALUES (1, NULL, '/t/'::bytea, 100, 1, ')sql" + root.names +
                                                                   "', decode('" +
                                                                   Hex(root.details) + R"sql(', 'hex'));
            INSERT INTO ferrisk.folders(target_id, parent_id, path, last_seen, file_count, names,
                                        details)
                VALUES (1, 1, '/t/s/'::bytea, 150, 2, E')sql" +
                                                                   "s1.txt\\ns2.txt" +
                                                                   "', decode('" +
                                                                   Hex(sub.details) + R"sql(', 'hex'));
        )sql"));
    }
    ASSERT_TRUE(test::OpenStore(GetParam(), location_, store_));
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.schemaVersion, 3);
    EXPECT_EQ(stats.folders, 2);
    EXPECT_EQ(stats.oldestSeen, 100);
    EXPECT_EQ(stats.newestSeen, 150);
    EXPECT_EQ(files(), (std::map<std::string, std::int64_t>{
                           {"/t/one.txt", 100}, {"/t/s/s1.txt", 150}, {"/t/s/s2.txt", 150}}));
    EXPECT_TRUE(store_->Check()) << store_->Check().message();

    std::map<std::string, std::vector<DirEntry>> tree = {
        {"/t/", {File("one.txt", 7), Folder("s")}},
        {"/t/s/", {File("s1.txt", 7), File("s2.txt", 7)}},
    };
    for (auto& [folder, entries] : tree)
        for (auto& entry : entries)
            entry.attributes = entry.isFolder ? 0 : 32;
    watchRows();
    crawl(tree, 200);
    EXPECT_EQ(rowsWritten(), (std::set<std::string>{"/t/", "/t/s/"}));
    watchRows();
    crawl(tree, 300);
    EXPECT_EQ(rowsWritten(), std::set<std::string>{});
    EXPECT_EQ(files(), (std::map<std::string, std::int64_t>{
                           {"/t/one.txt", 300}, {"/t/s/s1.txt", 300}, {"/t/s/s2.txt", 300}}));
}

} // namespace
} // namespace ferrisk
