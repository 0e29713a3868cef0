// StartRun: the file index opened as the plan chooses and put beside the caller's sink, the
// caller's own index sink taken instead, and a run that goes on when its index cannot be opened.
#include "catalogues/data_folder.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "index/start_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

/// Counts what a run hands to it.
class CountingSink : public RunSink {
public:
    // listings_ is what WantsListings answers; it defaults to false, so only the caller's own
    // index sink in the third test asks for folder listings.
    explicit CountingSink(bool listings = false) : listings_(listings) {}
    bool WantsProgress() const override { return false; }
    SinkAnswer RowsFound(int, std::span<const ResultRow> found) override {
        rows += static_cast<int>(found.size());
        return SinkAnswer::Continue();
    }
    bool WantsListings() const override { return listings_; }
    SinkAnswer FolderListed(const FolderListing&) override {
        ++folders;
        return SinkAnswer::Continue();
    }
    int rows = 0;
    // Atomic, and read with load() once the run has ended.
    std::atomic<int> folders{0};

private:
    bool listings_;
};

class StartRunTest : public ::testing::Test {
protected:
    // Three files in two folders (tree/ and tree/sub/), so each run should report 3 rows and,
    // where an index is fed, 2 folders.
    void SetUp() override {
        for (const char* f : {"a.txt", "sub/b.txt", "sub/c.log"})
            dir.write(std::string("tree/") + f, "x");
    }

    /// Starts a run of the tree through StartRun and waits for its end.
    void run(IndexChoice index, RunStart start) {
        SearchRequest request;
        request.onlySelected = true;
        request.selectedResources = {(dir.path() / "tree").string()};
        // OnFinished sets the flag that WaitUntil waits on; RunPending then runs whatever the
        // dispatcher still has queued.
        TThreadManager manager(dispatcher);
        bool finished = false;
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        // The feed is where StartRun leaves the index it opened, and whether opening succeeded.
        StartRun(manager, MakeRunPlan(nullptr, request, std::move(index)), rows, start, feed);
        dispatcher.WaitUntil([&] { return finished; });
        dispatcher.RunPending();
    }

    test::TempDir dir;
    // Members are built in declaration order: dataHome needs dir, and DataFolder::Ensure reads the
    // XDG_DATA_HOME that dataHome sets.
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
    CountingSink rows;
    RunIndexFeed feed;
};

TEST_F(StartRunTest, TheIndexThePlanChoosesGetsEveryFolderBesideTheSink) {
    run({true, ""}, {});
    EXPECT_EQ(rows.rows, 3);
    ASSERT_NE(feed.Index(), nullptr);
    // Flushed first so the count covers every folder handed to the index.
    feed.Index()->Flush();
    EXPECT_EQ(feed.Index()->FoldersWritten(), 2);
    EXPECT_TRUE(feed.Opened());
    EXPECT_TRUE(feed.Written());
}

TEST_F(StartRunTest, NoIndexWhenThePlanFeedsNone) {
    run({false, ""}, {});
    EXPECT_EQ(rows.rows, 3);
    EXPECT_EQ(feed.Index(), nullptr);
}

TEST_F(StartRunTest, TheCallersOwnIndexSinkIsTakenInsteadOfOpeningOne) {
    CountingSink own(true);
    RunStart start;
    start.ownIndex = &own;
    // The socket folder does not exist, so opening this index would fail; Opened stays true
    // because the caller's sink is used instead.
    run({true, "host=/nonexistent-ferrisk-socket dbname=none"}, start);
    EXPECT_EQ(rows.rows, 3);
    EXPECT_EQ(own.folders.load(), 2);
    EXPECT_EQ(feed.Index(), nullptr);
    EXPECT_TRUE(feed.Opened());
}

TEST_F(StartRunTest, ARunGoesOnWithoutAnIndexThatCannotBeOpened) {
    int told = 0;
    RunStart start;
    // Called once, with the failed status, while the run still finds all three files.
    start.indexNotOpened = [&](const Status& s) {
        ++told;
        EXPECT_FALSE(s);
    };
    run({true, "host=/nonexistent-ferrisk-socket dbname=none"}, start);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(feed.Opened());
    EXPECT_EQ(feed.Index(), nullptr);
    EXPECT_EQ(rows.rows, 3);
}

} // namespace
} // namespace ferrisk
