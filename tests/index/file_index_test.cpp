// The file index's stores, the embedded database and a PostgreSQL server, each held to the same
// tests: a folder seen again replaces its rows, subfolders that are gone are forgotten, the
// masks' answers are the matcher's, a damaged, locked or newer index is reported, and neither
// a killed writer nor two writers at once leave it inconsistent.
#include "index/file_index.h"

#include "engine/match/mask_match.h"
#include "index_stores.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace ferrisk {
namespace {

DirEntry File(const std::string& name, std::int64_t size = 1, std::uint32_t attributes = 0x20) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.lastWrite = 45000.5; // 2023-03-15 12:00
    entry.attributes = attributes;
    return entry;
}

DirEntry Folder(const std::string& name) {
    DirEntry entry;
    entry.name = name;
    entry.isFolder = true;
    return entry;
}

FolderListing Listing(const std::string& folder, std::vector<DirEntry> entries) {
    return {"/data", folder, std::move(entries)};
}

using test::StoreKind;

class FileIndexTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(test::ServerProblem(GetParam()), "");
        location_ = test::NewIndexLocation(GetParam(), dir_.path());
        ASSERT_TRUE(open()) << opened_.message();
    }

    bool open() {
        store_.reset();
        opened_ = test::OpenStore(GetParam(), location_, store_, 200);
        return opened_.ok();
    }
    /// The database file, or the connection string of the server's database.
    const std::string& path() const { return location_; }
    /// The name of the test's database on the server.
    std::string database() const {
        const auto at = location_.find("dbname=") + 7;
        return location_.substr(at, location_.find(' ', at) - at);
    }
    /// Everything the store keeps, as bytes: the file, or every stored text of the server's tables.
    std::string stored() {
        if (GetParam() == StoreKind::Sqlite)
            return test::readFile(path());
        std::string rows;
        EXPECT_TRUE(test::PostgresTestServer::Shared().Sql(
            database(),
            "SELECT encode(name, 'escape') FROM ferrisk.targets UNION ALL "
            "SELECT encode(path, 'escape') FROM ferrisk.folders UNION ALL "
            "SELECT names FROM ferrisk.folders",
            &rows));
        return rows;
    }

    /// Every indexed path, folder + name.
    std::set<std::string> all() {
        std::set<std::string> paths;
        EXPECT_TRUE(store_->Candidates({}, [&](const IndexedFile& f) {
            paths.insert(f.folder + f.name);
            return true;
        }));
        return paths;
    }

    std::set<std::string> search(const std::vector<std::string>& masks, bool inclusive,
                                 const SearchFilterValues* filter = nullptr) {
        std::set<std::string> paths;
        IndexQuery query;
        query.masks = masks;
        query.masksInclusive = inclusive;
        query.filter = filter;
        EXPECT_TRUE(SearchIndex(*store_, query, [&](const IndexAnswer& a) {
            paths.insert(a.row.filename);
            return true;
        }));
        return paths;
    }

    test::TempDir dir_;
    std::string location_;
    std::unique_ptr<IndexStore> store_;
    Status opened_;
};

INSTANTIATE_TEST_SUITE_P(Stores, FileIndexTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         test::StoreName);

/// The tests of the database file itself (damage, SQLite's own locks).
using SqliteFileIndexTest = FileIndexTest;
INSTANTIATE_TEST_SUITE_P(Stores, SqliteFileIndexTest, ::testing::Values(StoreKind::Sqlite),
                         test::StoreName);

/// The tests of the server's own locks.
using PostgresFileIndexTest = FileIndexTest;
INSTANTIATE_TEST_SUITE_P(Stores, PostgresFileIndexTest, ::testing::Values(StoreKind::Postgres),
                         test::StoreName);

TEST_P(FileIndexTest, FolderSeenAgainReplacesItsFilesAndForgetsSubfoldersThatAreGone) {
    ASSERT_TRUE(store_->ReplaceFolder(
        Listing("/data/", {File("a.txt"), File("b.txt"), Folder("old"), Folder("keep")}), 100));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/data/old/", {File("x.doc"), Folder("deep")}), 100));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/data/old/deep/", {File("y.doc")}), 100));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/data/keep/", {File("z.doc")}), 100));
    // A sibling whose name starts like the folder that goes must stay.
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/data/old2/", {File("w.doc")}), 100));
    EXPECT_EQ(all(), (std::set<std::string>{"/data/a.txt", "/data/b.txt", "/data/old/x.doc",
                                            "/data/old/deep/y.doc", "/data/keep/z.doc",
                                            "/data/old2/w.doc"}));

    // b.txt was deleted, c.txt created, the folder "old" removed with everything below it.
    ASSERT_TRUE(store_->ReplaceFolder(
        Listing("/data/", {File("a.txt"), File("c.txt"), Folder("keep"), Folder("old2")}), 200));
    EXPECT_EQ(all(), (std::set<std::string>{"/data/a.txt", "/data/c.txt", "/data/keep/z.doc",
                                            "/data/old2/w.doc"}));
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.folders, 3);
    EXPECT_EQ(stats.files, 4);
    EXPECT_EQ(stats.oldestSeen, 100);
    EXPECT_EQ(stats.newestSeen, 200);
    EXPECT_GT(stats.schemaVersion, 0); // each store counts its own schema versions
    EXPECT_TRUE(store_->Check()) << store_->Check().message();
}

TEST_P(FileIndexTest, DetailsComeBackAsStoredAndTheLastSeenTimeIsTheFolders) {
    DirEntry odd = File("ünïcödé 名前.TXT", 5'000'000'000, 0x23);
    odd.lastWrite = 45123.123456789;
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/d/", {odd}), 1234567890));
    int seen = 0;
    ASSERT_TRUE(store_->Candidates({}, [&](const IndexedFile& f) {
        ++seen;
        EXPECT_EQ(f.name, odd.name);
        EXPECT_EQ(f.size, odd.size);
        EXPECT_EQ(f.lastWrite, odd.lastWrite); // exactly, so filters compare as the walk does
        EXPECT_EQ(f.attributes, 0x23u);
        EXPECT_EQ(f.lastSeen, 1234567890);
        return true;
    }));
    EXPECT_EQ(seen, 1);
}

TEST_P(FileIndexTest, CredentialsInAServerAddressAreNeverStored) {
    ASSERT_TRUE(store_->ReplaceFolder({"ftp://joe:secret@host", "ftp://joe:secret@host/pub/",
                                       {File("a.txt")}},
                                      1));
    EXPECT_EQ(all(), (std::set<std::string>{"ftp://host/pub/a.txt"}));
    store_.reset();
    const std::string kept = stored();
    EXPECT_NE(kept.find("ftp://host/pub/"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("secret"), std::string::npos);
    EXPECT_EQ(WithoutCredentials("ftp://u@h/x@y"), "ftp://h/x@y");
    EXPECT_EQ(WithoutCredentials("\\\\PC\\a@b\\"), "\\\\PC\\a@b\\");
}

TEST(MaskLiteral, IsAPartEveryTakenNameHoldsUnderBothRules) {
    const struct {
        const char* mask;
        const char* literal;
    } cases[] = {
        {"*.txt", ".txt"},         {"report*.doc", "report"}, {"*.*", ""},
        {"name.*", "name"},        {"*.", ""},                {"a?c", ""},
        {"[ab]cdef*", "cdef"},     {"[!0-9]*.log", ".log"},   {"*r\xC3\xA9sum\xC3\xA9*", "sum"},
        {"100%_done*", "done"},    {"ab[cd", ""},           {"invoice 2024.pdf", "invoice 2024.pdf"},
        {"*.tar.*", ".tar"},       {"abc.", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskLiteral(c.mask), c.literal) << c.mask;
}

// The answers are the mask matcher's, for shares and local folders (enumeration rule) and for
// FTP servers (plain rule), whether or not the store could narrow by a plain part.
TEST_P(FileIndexTest, AnswersAreTheMatchersForATableOfMasks) {
    const std::vector<std::string> names = {
        "Report2024.DOCX", "report.doc", "README", "readme.txt", "a.b.txt", "a.txt.log",
        "notes.", "x[1].txt", "REPORT", "Résumé.pdf", "résumé.PDF", "100%_done.txt",
        "archive.tar.gz", "abc", "ab", ".hidden"};
    std::vector<DirEntry> entries;
    for (const auto& n : names)
        entries.push_back(File(n));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/l/", entries), 1));
    ASSERT_TRUE(store_->ReplaceFolder({"ftp://srv", "ftp://srv/", entries}, 1));
    const struct {
        std::vector<std::string> masks;
        bool inclusive;
    } cases[] = {
        {{"*.*"}, true},         {{"*.txt"}, true},          {{"report*"}, true},
        {{"*.doc*"}, true},      {{"*."}, true},             {{"readme.*"}, true},
        {{"x[1]*"}, true},       {{"[r]*"}, true},           {{"*sumé*"}, true},
        {{"*SUMÉ*"}, true},      {{"100%_*"}, true},         {{"*.tar.*", "abc"}, true},
        {{"a?c"}, true},         {{"*.txt"}, false},         {{"*.txt", "readme*"}, false},
        {{"[a-m]*"}, false},     {{"ab[c"}, true},           {{"ab[c"}, false},
        {{"*.log;x"}, true},     {{"*"}, true},
    };
    for (const auto& c : cases) {
        std::set<std::string> expected;
        for (const auto& n : names) {
            if (MaskTest(n, c.masks, c.inclusive,
                         c.inclusive ? MaskFlavour::Enumeration : MaskFlavour::Plain)
                    .taken)
                expected.insert("/l/" + n);
            if (MaskTest(n, c.masks, c.inclusive, MaskFlavour::Plain).taken)
                expected.insert("ftp://srv/" + n);
        }
        EXPECT_EQ(search(c.masks, c.inclusive), expected)
            << c.masks.front() << (c.inclusive ? " inclusive" : " exclusive");
    }
}

TEST_P(FileIndexTest, TheFilterIsTestedOnTheStoredDetails) {
    ASSERT_TRUE(store_->ReplaceFolder(
        Listing("/f/", {File("small.txt", 10, 0x20), File("big.txt", 10'000, 0x21),
                        File("hidden.txt", 10'000, 0x22)}),
        1));
    SearchFilterValues filter;
    filter.FILTER_FILESIZESEL = true;
    filter.FILTER_FILEML = true; // more than 1 KB
    filter.FILTER_FILESIZE = 1;
    filter.FILTER_FEILESIZENAME = 1;
    EXPECT_EQ(search({"*.*"}, true, &filter),
              (std::set<std::string>{"/f/big.txt", "/f/hidden.txt"}));
}

TEST_P(FileIndexTest, PruneForgetsFoldersNotSeenSince) {
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/p/", {File("new.txt"), Folder("old")}), 500));
    ASSERT_TRUE(store_->ReplaceFolder({"/other", "/other/", {File("old.txt")}}, 100));
    std::int64_t removed = 0;
    ASSERT_TRUE(store_->Prune(300, removed));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(all(), (std::set<std::string>{"/p/new.txt"}));
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.targets, 1);
    ASSERT_TRUE(store_->Rebuild());
    EXPECT_EQ(all(), (std::set<std::string>{"/p/new.txt"}));
    EXPECT_EQ(search({"*new*"}, true), (std::set<std::string>{"/p/new.txt"}));
}

TEST_P(SqliteFileIndexTest, ADamagedDatabaseIsReportedAsDamaged) {
    store_.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path() + suffix).c_str());
    {
        std::ofstream out(path(), std::ios::binary);
        out << std::string(8192, 'x');
    }
    EXPECT_FALSE(open());
    EXPECT_NE(opened_.message().find("is damaged"), std::string::npos) << opened_.message();
    EXPECT_NE(opened_.message().find(path()), std::string::npos);
}

TEST_P(FileIndexTest, AnIndexOfANewerVersionIsNotTouched) {
    store_.reset();
    if (GetParam() == StoreKind::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    } else {
        ASSERT_TRUE(test::PostgresTestServer::Shared().Sql(
            database(), "UPDATE ferrisk.schema_version SET version = 99"));
    }
    EXPECT_FALSE(open());
    EXPECT_NE(opened_.message().find("newer version"), std::string::npos) << opened_.message();
}

TEST_P(SqliteFileIndexTest, ALockedDatabaseIsReportedAndTheFolderKeepsItsRows) {
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/k/", {File("a.txt")}), 1));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Status written = store_->ReplaceFolder(Listing("/k/", {File("b.txt")}), 2);
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("locked"), std::string::npos) << written.message();
    // Readers are not held up by a writer.
    EXPECT_EQ(all(), (std::set<std::string>{"/k/a.txt"}));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/k/", {File("b.txt")}), 2));
    EXPECT_EQ(all(), (std::set<std::string>{"/k/b.txt"}));
}

/// In a child process: writes `folders` folders of `files` files each below `root`, over and
/// over (`rounds`), then ends with 0; 1 on any failure.
pid_t StartWriter(StoreKind kind, const std::string& path, const std::string& root, int folders,
                  int files, int rounds) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::unique_ptr<IndexStore> store;
    if (!test::OpenStore(kind, path, store, 60000))
        _exit(1);
    for (int round = 0; round < rounds; ++round)
        for (int f = 0; f < folders; ++f) {
            std::vector<DirEntry> entries;
            for (int i = 0; i < files; ++i)
                entries.push_back(File("r" + std::to_string(round) + "_" + std::to_string(i) +
                                       ".dat"));
            if (!store->ReplaceFolder({root, root + std::to_string(f) + "/", entries}, round))
                _exit(1);
        }
    _exit(0);
}

/// Files per folder in the index.
std::map<std::string, std::set<std::string>> ByFolder(IndexStore& store) {
    std::map<std::string, std::set<std::string>> folders;
    store.Candidates({}, [&](const IndexedFile& f) {
        folders[f.folder].insert(f.name.substr(0, f.name.find('_')));
        return true;
    });
    return folders;
}

TEST_P(FileIndexTest, AWriterKilledMidWriteLeavesAConsistentIndex) {
    const pid_t writer = StartWriter(GetParam(), path(), "/kill/", 50, 200, 1000);
    // Wait until the writer is well into its work, then kill it without warning.
    for (int i = 0; i < 3000; ++i) {
        IndexStats stats;
        if (store_->Stats(stats) && stats.newestSeen >= 3) // well into its fourth round
            break;
        usleep(10'000);
    }
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(open()) << opened_.message();
    EXPECT_TRUE(store_->Check()) << store_->Check().message();
    const auto folders = ByFolder(*store_);
    EXPECT_FALSE(folders.empty());
    for (const auto& [folder, rounds] : folders) // each folder as one round wrote it, whole
        EXPECT_EQ(rounds.size(), 1u) << folder;
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.files, static_cast<std::int64_t>(folders.size()) * 200);
    EXPECT_TRUE(store_->ReplaceFolder(Listing("/kill/0/", {File("after.txt")}), 1));
}

TEST_P(FileIndexTest, TwoProcessesWritingAtOnceBothLandWhole) {
    const pid_t first = StartWriter(GetParam(), path(), "/one/", 40, 100, 3);
    const pid_t second = StartWriter(GetParam(), path(), "/two/", 40, 100, 3);
    for (const pid_t pid : {first, second}) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(store_->Check()) << store_->Check().message();
    const auto folders = ByFolder(*store_);
    EXPECT_EQ(folders.size(), 80u);
    for (const auto& [folder, rounds] : folders)
        EXPECT_EQ(rounds, (std::set<std::string>{"r2"})) << folder;
    IndexStats stats;
    ASSERT_TRUE(store_->Stats(stats));
    EXPECT_EQ(stats.files, 80 * 100);
}

// Runs that start at the same moment on an index nobody has made yet: one makes it, the others
// wait for it and use it, and every run's folders land.
TEST_P(FileIndexTest, ManyRunsOpeningAnIndexNobodyMadeYetAllGetIt) {
    std::filesystem::create_directories(dir_.path() / "fresh");
    const std::string fresh = test::NewIndexLocation(GetParam(), dir_.path() / "fresh");
    constexpr int kRuns = 8;
    std::atomic<int> ready{0};
    std::vector<Status> opened(kRuns), written(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.emplace_back([&, i] {
            ++ready;
            while (ready < kRuns)
                std::this_thread::yield();
            std::unique_ptr<IndexStore> store;
            opened[i] = test::OpenStore(GetParam(), fresh, store);
            if (opened[i])
                written[i] =
                    store->ReplaceFolder(Listing("/run" + std::to_string(i) + "/", {File("a")}), 1);
        });
    for (auto& run : runs)
        run.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(opened[i]) << opened[i].message();
        EXPECT_TRUE(written[i]) << written[i].message();
    }
    std::unique_ptr<IndexStore> store;
    ASSERT_TRUE(test::OpenStore(GetParam(), fresh, store));
    IndexStats stats;
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.files, kRuns);
}

// A batch is written folder by folder on one transaction: a folder that fails is the only one
// lost, and a folder listed twice in a batch ends as its later listing.
TEST_P(FileIndexTest, AFolderThatFailsInABatchIsTheOnlyOneLost) {
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/b/", {File("old.txt"), Folder("gone")}), 1));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/b/gone/", {File("x.txt")}), 1));
    const std::vector<FolderListing> listings = {
        Listing("/b/", {File("first.txt"), Folder("new")}),
        Listing("", {File("lost.txt")}), // no path: refused
        Listing("/b/new/", {File("n.txt")}),
        Listing("/b/", {File("later.txt"), Folder("new")}),
    };
    std::vector<IndexStore::FolderUpdate> updates;
    for (const auto& listing : listings)
        updates.push_back({&listing, 2});
    const std::vector<Status> written = store_->ReplaceFolders(updates);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(written[0]) << written[0].message();
    EXPECT_FALSE(written[1]);
    EXPECT_TRUE(written[2]) << written[2].message();
    EXPECT_TRUE(written[3]) << written[3].message();
    EXPECT_EQ(all(), (std::set<std::string>{"/b/later.txt", "/b/new/n.txt"}));
    EXPECT_TRUE(store_->Check()) << store_->Check().message();
}

// Names are bytes: backslashes, LIKE's own signs and sequences that are not UTF-8 come back
// exactly as listed, and a part holding such a sign still finds its name. (Names holding control
// characters are not taken at all: untrusted_rows_test.)
TEST_P(FileIndexTest, NamesWithAnyBytesComeBackAsListedAndAreFoundByTheirParts) {
    const std::vector<std::string> names = {"back\\slash.txt", "100%_done.txt", "100ab.txt",
                                            "bad\xff\xfe.txt", "quote'\"d.txt", "Caf\xc3\xa9.TXT"};
    std::vector<DirEntry> entries;
    for (const auto& n : names)
        entries.push_back(File(n));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/b\xe9/", entries), 1));
    std::set<std::string> expected;
    for (const auto& n : names)
        expected.insert("/b\xe9/" + n);
    EXPECT_EQ(all(), expected);

    const struct {
        const char* literal;
        const char* name; // must be among the candidates
    } cases[] = {
        {"k\\s", "back\\slash.txt"}, {"0%_", "100%_done.txt"},  {"bad", "bad\xff\xfe.txt"},
        {"BAD", "bad\xff\xfe.txt"},  {"e'\"", "quote'\"d.txt"}, {"caf", "Caf\xc3\xa9.TXT"},
    };
    for (const auto& c : cases) {
        std::set<std::string> found;
        ASSERT_TRUE(store_->Candidates({c.literal}, [&](const IndexedFile& f) {
            found.insert(f.name);
            return true;
        }));
        EXPECT_TRUE(found.contains(c.name)) << c.literal;
    }
}

TEST_P(FileIndexTest, AStopAskedByTheCallerEndsTheStreamAndTheStoreStaysUsable) {
    std::vector<DirEntry> entries;
    for (int i = 0; i < 5000; ++i) // more than one batch of a server's cursor
        entries.push_back(File("f" + std::to_string(i) + ".dat"));
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/many/", entries), 1));
    int seen = 0;
    ASSERT_TRUE(store_->Candidates({}, [&](const IndexedFile&) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
    seen = 0;
    ASSERT_TRUE(store_->Candidates({".dat"}, [&](const IndexedFile&) { return ++seen > 0; }));
    EXPECT_EQ(seen, 5000);
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/many/", {File("one.dat")}), 2));
    EXPECT_EQ(all(), (std::set<std::string>{"/many/one.dat"}));
}

// Another writer holds the server's folder rows: a write gives up after its wait with a message
// that says so, the folder keeps its rows, readers are not held up, and the write succeeds once
// the other writer is done.
TEST_P(PostgresFileIndexTest, ALockedIndexIsReportedAndTheFolderKeepsItsRows) {
    auto& server = test::PostgresTestServer::Shared();
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/k/", {File("a.txt")}), 1));
    pid_t psql = 0;
    const int session = server.Session(database(), psql);
    ASSERT_GE(session, 0);
    const std::string hold = "BEGIN; LOCK TABLE ferrisk.folders IN EXCLUSIVE MODE;\n";
    ASSERT_EQ(::write(session, hold.data(), hold.size()), static_cast<ssize_t>(hold.size()));
    std::string held;
    for (int i = 0; i < 3000 && held != "1\n"; ++i) // until the other session holds the lock
        server.Sql(database(),
                   "SELECT count(*) FROM pg_locks WHERE granted AND mode = 'ExclusiveLock' AND "
                   "relation = 'ferrisk.folders'::regclass",
                   &held);
    ASSERT_EQ(held, "1\n");

    const Status written = store_->ReplaceFolder(Listing("/k/", {File("b.txt")}), 2);
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("is locked by another writer"), std::string::npos)
        << written.message();
    EXPECT_EQ(all(), (std::set<std::string>{"/k/a.txt"}));
    ::close(session);
    int status = 0;
    ::waitpid(psql, &status, 0);
    ASSERT_TRUE(store_->ReplaceFolder(Listing("/k/", {File("b.txt")}), 2));
    EXPECT_EQ(all(), (std::set<std::string>{"/k/b.txt"}));
}

// --- the server's own faults and rights -----------------------------------------------------

class PostgresIndexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server.Problem(), ""); }

    /// A role that logs on over TCP with `password`, owning a new database when `owner`.
    std::string addRole(const std::string& role, const std::string& password, bool owner) {
        const std::string database = "d_" + role;
        EXPECT_TRUE(
            server.Sql("postgres", "CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'"));
        EXPECT_TRUE(server.Sql("postgres", "CREATE DATABASE " + database + " TEMPLATE template0" +
                                               (owner ? " OWNER " + role : std::string())));
        return database;
    }
    /// The TCP connection string of `role`, its password in a password file as libpq reads it.
    std::string overTcp(const std::string& database, const std::string& role,
                        const std::string& password) {
        const auto file =
            dir.write(role + ".pgpass", "127.0.0.1:" + std::to_string(server.Port()) + ":" +
                                            database + ":" + role + ":" + password + "\n");
        chmod(file.c_str(), 0600);
        return "host=127.0.0.1 port=" + std::to_string(server.Port()) + " dbname=" + database +
               " user=" + role + " passfile=" + file.string();
    }

    /// The name of the database that `conninfo` names.
    static std::string databaseOf(const std::string& conninfo) {
        const auto at = conninfo.find("dbname=") + 7;
        return conninfo.substr(at, conninfo.find(' ', at) - at);
    }

    test::PostgresTestServer& server = test::PostgresTestServer::Shared();
    test::TempDir dir;
    std::unique_ptr<IndexStore> store;
};

TEST_F(PostgresIndexTest, APasswordInTheConnectionStringIsRefusedAndNeverRepeated) {
    for (const std::string conninfo : {"host=127.0.0.1 dbname=x user=u password=Sekrit-Word-93",
                                       "postgresql://u:Sekrit-Word-93@127.0.0.1:5432/x"}) {
        const Status opened = OpenIndex(conninfo, store);
        EXPECT_FALSE(opened) << conninfo;
        EXPECT_EQ(store, nullptr);
        EXPECT_NE(opened.message().find("~/.pgpass"), std::string::npos) << opened.message();
        EXPECT_EQ(opened.message().find("Sekrit-Word-93"), std::string::npos) << opened.message();
        ASSERT_TRUE(IndexServerUnusable(conninfo).has_value());
    }
    EXPECT_FALSE(IndexServerUnusable("host=db.example dbname=ferrisk user=crawler").has_value());
    EXPECT_FALSE(IndexServerUnusable("postgresql://crawler@db.example/ferrisk").has_value());
    EXPECT_TRUE(IndexServerUnusable("host=db dbname").has_value()); // not a connection string
}

TEST_F(PostgresIndexTest, AWrongPasswordAndADeadServerAreReportedNamingTheServer) {
    const std::string database = addRole("crawler", "Right-Word-17", true);
    const std::string port = std::to_string(server.Port());

    Status opened = OpenPostgresIndex(overTcp(database, "crawler", "Wrong-Word-29"), store);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.message().find("password authentication failed"), std::string::npos)
        << opened.message();
    EXPECT_NE(opened.message().find("crawler@127.0.0.1:" + port + "/" + database),
              std::string::npos)
        << opened.message();
    EXPECT_EQ(opened.message().find("Word-29"), std::string::npos);

    // The password from the password file, as ~/.pgpass gives it: the role sets the index up.
    opened = OpenIndex(overTcp(database, "crawler", "Right-Word-17"), store);
    ASSERT_TRUE(opened) << opened.message();
    EXPECT_TRUE(store->ReplaceFolder(Listing("/t/", {File("a.txt")}), 1));

    // Nothing listens on a port that was just free.
    int free = 0;
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
        free = ntohs(address.sin_port);
        ::close(s);
    }
    opened = OpenIndex("host=127.0.0.1 port=" + std::to_string(free) + " dbname=x user=u", store);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.message().find("u@127.0.0.1:" + std::to_string(free) + "/x"),
              std::string::npos)
        << opened.message();
    EXPECT_NE(opened.message().find("could not be opened"), std::string::npos) << opened.message();
}

TEST_F(PostgresIndexTest, ARoleThatMayNotCreateTheTablesIsToldWhatItNeeds) {
    const std::string database = addRole("plainrole", "Plain-Word-5", false);
    const std::string conninfo = overTcp(database, "plainrole", "Plain-Word-5");
    Status opened = OpenIndex(conninfo, store);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.message().find("CREATE on the database"), std::string::npos)
        << opened.message();
    // A DBA makes the schema for the role: the role then sets up its tables there.
    ASSERT_TRUE(server.Sql(database, "CREATE SCHEMA ferrisk AUTHORIZATION plainrole"));
    opened = OpenIndex(conninfo, store);
    ASSERT_TRUE(opened) << opened.message();
    EXPECT_TRUE(store->ReplaceFolder(Listing("/r/", {File("a.txt"), File("B.TXT")}), 1));
    IndexStats stats;
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.files, 2);
    EXPECT_GT(stats.diskBytes, 0);
    // The role may not add pg_trgm either (that needs CREATE on the database): names are
    // narrowed by a scan, with the same answers.
    std::string indexes;
    ASSERT_TRUE(server.Sql(database,
                           "SELECT count(*) FROM pg_indexes WHERE indexname = "
                           "'folders_names_trgm'",
                           &indexes));
    EXPECT_EQ(indexes, "0\n");
    std::set<std::string> found;
    ASSERT_TRUE(store->Candidates({"b.t"}, [&](const IndexedFile& f) {
        found.insert(f.name);
        return true;
    }));
    EXPECT_EQ(found, (std::set<std::string>{"B.TXT"}));
}

TEST_F(PostgresIndexTest, NamesAreNarrowedByATrigramIndexAndDamageIsFound) {
    const std::string conninfo = server.NewDatabase();
    ASSERT_TRUE(OpenPostgresIndex(conninfo, store));
    std::string indexes;
    const std::string database = databaseOf(conninfo);
    ASSERT_TRUE(server.Sql(database,
                           "SELECT indexname FROM pg_indexes WHERE schemaname = 'ferrisk' "
                           "AND indexdef LIKE '%gin_trgm_ops%'",
                           &indexes));
    EXPECT_NE(indexes.find("folders_names_trgm"), std::string::npos) << indexes;

    ASSERT_TRUE(store->ReplaceFolder(Listing("/c/", {File("a.txt"), Folder("s")}), 1));
    ASSERT_TRUE(store->ReplaceFolder(Listing("/c/s/", {File("b.txt")}), 1));
    EXPECT_TRUE(store->Check());
    // A folder row whose packed details a hand cut short: the check and an answer that reads
    // it name the folder, and the next crawl of the folder writes it anew.
    ASSERT_TRUE(server.Sql(database, "UPDATE ferrisk.folders SET details = substring(details "
                                     "FROM 1 FOR 5) WHERE path = '/c/s/'::bytea"));
    const Status checked = store->Check();
    EXPECT_FALSE(checked);
    EXPECT_NE(checked.message().find("is damaged (the files of /c/s/ cannot be read)"),
              std::string::npos)
        << checked.message();
    const Status answered = store->Candidates({}, [](const IndexedFile&) { return true; });
    EXPECT_EQ(answered.message(), checked.message());
    ASSERT_TRUE(store->ReplaceFolder(Listing("/c/s/", {File("b.txt")}), 2));
    EXPECT_TRUE(store->Check()) << store->Check().message();
    ASSERT_TRUE(store->Rebuild());
}

// A database of the first schema (a row per file) is converted on opening: every file with its
// details and its bytes, a file whose folder is gone dropped, the name index made anew over the
// folders, and the converted folders are the ones a crawl then replaces.
TEST_F(PostgresIndexTest, AnIndexOfTheFirstSchemaIsConvertedWithEveryFile) {
    const std::string conninfo = server.NewDatabase();
    const std::string database = databaseOf(conninfo);
    ASSERT_TRUE(server.Sql(database, R"sql(
        CREATE SCHEMA ferrisk;
        CREATE TABLE ferrisk.schema_version(version integer NOT NULL);
        INSERT INTO ferrisk.schema_version VALUES (1);
        CREATE TABLE ferrisk.targets(id bigserial PRIMARY KEY, name bytea NOT NULL UNIQUE);
        CREATE TABLE ferrisk.folders(id bigserial PRIMARY KEY, target_id bigint NOT NULL,
                                     parent_id bigint, path bytea NOT NULL UNIQUE,
                                     last_seen bigint NOT NULL);
        CREATE INDEX folders_parent ON ferrisk.folders(parent_id);
        CREATE INDEX folders_seen ON ferrisk.folders(last_seen);
        CREATE TABLE ferrisk.files(folder_id bigint NOT NULL,
                                   name text NOT NULL, raw_name bytea, size bigint NOT NULL,
                                   mtime double precision NOT NULL, attr bigint NOT NULL);
        CREATE INDEX files_folder ON ferrisk.files(folder_id);
        CREATE EXTENSION pg_trgm SCHEMA ferrisk;
        CREATE INDEX files_name_trgm ON ferrisk.files USING gin
            (translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
             ferrisk.gin_trgm_ops);
        INSERT INTO ferrisk.targets(name) VALUES (convert_to('\\PC\docs', 'UTF8'));
        INSERT INTO ferrisk.folders(target_id, parent_id, path, last_seen)
            VALUES (1, NULL, convert_to('\\PC\docs\', 'UTF8'), 100);
        INSERT INTO ferrisk.folders(target_id, parent_id, path, last_seen)
            VALUES (1, 1, convert_to('\\PC\docs\old\', 'UTF8'), 200);
        INSERT INTO ferrisk.folders(target_id, parent_id, path, last_seen)
            VALUES (1, 1, convert_to('\\PC\docs\empty\', 'UTF8'), 300);
        INSERT INTO ferrisk.files VALUES
            (1, 'Contract 2024.docx', NULL, 5000000000, 45000.5, 33),
            (2, 'notes.txt', NULL, 0, 44000.75, 32),
            (1, E'line\nbreak.txt', NULL, 7, 1.5, 1),
            (1, E'bad\uFFFD.txt', decode('626164ff2e747874', 'hex'), 9, 2.25, 32),
            (99, 'orphan.txt', NULL, 1, 1, 32);
    )sql"));
    ASSERT_TRUE(OpenPostgresIndex(conninfo, store));

    using Details = std::tuple<std::int64_t, TDateTime, std::uint32_t, std::int64_t>;
    const auto everything = [&](const std::vector<std::string>& literals) {
        std::map<std::string, Details> files;
        EXPECT_TRUE(store->Candidates(literals, [&](const IndexedFile& f) {
            files[f.folder + f.name] = {f.size, f.lastWrite, f.attributes, f.lastSeen};
            return true;
        }));
        return files;
    };
    const std::map<std::string, Details> expected = {
        {"\\\\PC\\docs\\Contract 2024.docx", {5000000000, 45000.5, 33, 100}},
        {"\\\\PC\\docs\\line\nbreak.txt", {7, 1.5, 1, 100}},
        {"\\\\PC\\docs\\bad\xff.txt", {9, 2.25, 32, 100}},
        {"\\\\PC\\docs\\old\\notes.txt", {0, 44000.75, 32, 200}},
    };
    EXPECT_EQ(everything({}), expected);
    EXPECT_EQ(everything({"TRACT"}).size(), 1u);
    EXPECT_EQ(everything({"bad"}).size(), 1u);
    IndexStats stats;
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.folders, 3);
    EXPECT_EQ(stats.files, 4);
    EXPECT_EQ(stats.schemaVersion, 3);
    EXPECT_TRUE(store->Check()) << store->Check().message();
    std::string tables;
    ASSERT_TRUE(server.Sql(database,
                           "SELECT to_regclass('ferrisk.files') IS NULL, indexname FROM pg_indexes "
                           "WHERE schemaname = 'ferrisk' AND indexdef LIKE '%gin_trgm_ops%'",
                           &tables));
    EXPECT_EQ(tables, "t|folders_names_trgm\n");

    const FolderListing again{"\\\\PC\\docs", "\\\\PC\\docs\\", {File("new.txt")}};
    ASSERT_TRUE(store->ReplaceFolder(again, 400));
    EXPECT_EQ(everything({}).size(), 1u);
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.folders, 1);
}

} // namespace
} // namespace ferrisk
