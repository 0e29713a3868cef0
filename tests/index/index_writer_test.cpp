// The index sink's writer against a real PostgreSQL server: a connection dropped in the middle of
// a batch loses nothing the writer acknowledged before it and is reported, and walkers that get a
// whole queue ahead of a held-up writer wait for it unless they are stopped.
#include "index/index_sink.h"

#include "index_stores.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ferrisk {
namespace {

DirEntry File(const std::string& name) { return test::FileEntry(name); }

// The folder /w/NAME/ holding `files` files.
FolderListing Listing(const std::string& name, int files) {
    FolderListing listing{"/w", "/w/" + name + "/", {}};
    for (int i = 0; i < files; ++i)
        listing.entries.push_back(File("f" + std::to_string(i) + ".txt"));
    return listing;
}

class IndexWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.Problem(), "");
        conninfo = server.NewDatabase();
        const auto at = conninfo.find("dbname=") + 7;
        database = conninfo.substr(at, conninfo.find(' ', at) - at);
    }

    /// A psql session of the test holding the folders' table so that no writer gets at it; the
    /// lock is held when this returns, until the session is ended.
    int holdFolders(pid_t& psql) {
        const int session = server.Session(database, psql);
        EXPECT_GE(session, 0);
        const std::string hold = "BEGIN; LOCK TABLE ferrisk.folders IN EXCLUSIVE MODE;\n";
        EXPECT_EQ(::write(session, hold.data(), hold.size()), static_cast<ssize_t>(hold.size()));
        std::string held;
        for (int i = 0; i < 3000 && held != "1\n"; ++i)
            server.Sql(database,
                       "SELECT count(*) FROM pg_locks WHERE granted AND mode = 'ExclusiveLock' "
                       "AND relation = 'ferrisk.folders'::regclass",
                       &held);
        EXPECT_EQ(held, "1\n");
        return session;
    }
    static void release(int session, pid_t psql) {
        ::close(session);
        int status = 0;
        ::waitpid(psql, &status, 0);
    }

    /// The process id of the index's own connection once it waits for a lock; empty if it never
    /// does.
    std::string writerWaitingForALock() {
        std::string pid;
        for (int i = 0; i < 3000 && pid.empty(); ++i)
            server.Sql(database,
                       "SELECT pid FROM pg_stat_activity WHERE application_name = 'ferrisk' AND "
                       "wait_event_type = 'Lock'",
                       &pid);
        while (!pid.empty() && pid.back() == '\n')
            pid.pop_back();
        return pid;
    }

    std::set<std::string> folders() {
        std::unique_ptr<IndexStore> store;
        EXPECT_TRUE(OpenPostgresIndex(conninfo, store));
        std::set<std::string> found;
        if (!store)
            return found;
        EXPECT_TRUE(store->Candidates({}, [&](const IndexedFile& f) {
            found.insert(f.folder);
            return true;
        }));
        return found;
    }

    test::PostgresTestServer& server = test::PostgresTestServer::Shared();
    std::string conninfo;
    std::string database;
};

// The writer's connection is ended by the server while it waits inside a batch: every folder
// acknowledged before is in the index, nothing of the lost batch is, the failure names the
// server as out of reach, and the run that asked for it is stopped.
TEST_F(IndexWriterTest, AConnectionDroppedMidBatchLosesNothingAcknowledgedAndIsReported) {
    std::unique_ptr<IndexStore> store;
    ASSERT_TRUE(OpenPostgresIndex(conninfo, store, 60000));
    IndexSink sink(std::move(store));
    sink.StopRunOnFailure(true);
    std::set<std::string> acknowledged;
    for (int i = 0; i < 300; ++i) {
        const FolderListing listing = Listing("a" + std::to_string(i), 3);
        acknowledged.insert(listing.folder);
        ASSERT_FALSE(sink.FolderListed(listing).Stops());
    }
    sink.Flush();
    ASSERT_TRUE(sink.Problem()) << sink.Problem().message();
    ASSERT_EQ(sink.FoldersWritten(), 300);

    pid_t psql = 0;
    const int session = holdFolders(psql);
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(sink.FolderListed(Listing("b" + std::to_string(i), 3)).Stops());
    const std::string writer = writerWaitingForALock();
    ASSERT_FALSE(writer.empty()) << "the writer never waited inside its batch";
    ASSERT_TRUE(server.Sql(database, "SELECT pg_terminate_backend(" + writer + ")"));
    sink.Flush();
    release(session, psql);

    EXPECT_FALSE(sink.Problem());
    EXPECT_NE(sink.Problem().message().find("is out of reach"), std::string::npos)
        << sink.Problem().message();
    EXPECT_EQ(sink.FoldersWritten(), 300);
    const SinkAnswer after = sink.FolderListed(Listing("c", 1));
    EXPECT_TRUE(after.Stops());
    EXPECT_EQ(folders(), acknowledged);
}

// Walkers a whole queue ahead of the writer wait for room; a walker whose run is stopped waits
// no more, and the waiting one goes on once the writer does.
TEST_F(IndexWriterTest, WalkersWaitForAHeldUpWriterUnlessTheyAreStopped) {
    std::unique_ptr<IndexStore> store;
    ASSERT_TRUE(OpenPostgresIndex(conninfo, store, 60000));
    IndexSink sink(std::move(store));
    ASSERT_FALSE(sink.FolderListed(Listing("first", 1)).Stops());
    sink.Flush(); // the tables exist

    pid_t psql = 0;
    const int session = holdFolders(psql);
    // The writer takes one batch and waits on it; the queue behind it then fills up.
    const int perFolder = 1000;
    const int folders = 2 * static_cast<int>((IndexSink::kMaxQueuedEntries +
                                              IndexSink::kMaxBatchEntries) / perFolder) + 4;
    std::atomic<int> handedOver{0};
    std::atomic<bool> done{false};
    std::thread walker([&] {
        for (int i = 0; i < folders; ++i) {
            sink.FolderListed(Listing("q" + std::to_string(i), perFolder));
            ++handedOver;
        }
        done = true;
    });
    ASSERT_FALSE(writerWaitingForALock().empty());
    int before = -1;
    for (int i = 0; i < 100 && before != handedOver.load(); ++i) { // until it no longer moves
        before = handedOver.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(done.load()) << "the queue took every folder while the writer was held up";
    EXPECT_LT(handedOver.load(), folders);

    CancelToken stopped;
    stopped.Cancel();
    FolderListing another = Listing("stopped", perFolder);
    another.cancel = &stopped;
    EXPECT_FALSE(sink.FolderListed(another).Stops()); // returns although the queue is full

    release(session, psql);
    walker.join();
    sink.Flush();
    EXPECT_TRUE(sink.Problem()) << sink.Problem().message();
    EXPECT_EQ(sink.FoldersWritten(), folders + 2);
}

} // namespace
} // namespace ferrisk
