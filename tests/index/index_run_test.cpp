// The file index filled by live runs: the index sink beside a run's own sink keeps every folder
// the walkers read, answers a table of masks with exactly the rows the walk gives, and forgets
// what was deleted when a folder is crawled again.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "index/index_sink.h"
#include "index_stores.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <sys/stat.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

using Row = std::tuple<std::string, std::int64_t, TDateTime, std::string>;

Row RowOf(const ResultRow& r) { return {r.filename, r.size, r.lastWrite, r.attr}; }

/// Keeps the rows of a run.
class CollectingSink : public RunSink {
public:
    bool WantsProgress() const override { return false; }
    SinkAnswer RowsFound(int, std::span<const ResultRow> found) override {
        for (const auto& r : found)
            rows.insert(RowOf(r));
        return SinkAnswer::Continue();
    }
    std::set<Row> rows;
};

/// Lists folders for the walk, but fails every store write: the run must not notice.
class FailingStore : public IndexStore {
public:
    Status ReplaceFolder(const FolderListing&, std::int64_t) override {
        return Status::Error("The file index /x/index.sqlite could not be written: the disk is full");
    }
    /// The sink hands over what is queued as one batch: the batches are counted.
    std::vector<Status> ReplaceFolders(std::span<const FolderUpdate> folders) override {
        ++writes;
        return IndexStore::ReplaceFolders(folders);
    }
    Status Candidates(const std::vector<std::string>&,
                      const std::function<bool(const IndexedFile&)>&) override {
        return Status::Ok();
    }
    Status Stats(IndexStats&) override { return Status::Ok(); }
    Status Prune(std::int64_t, std::int64_t&) override { return Status::Ok(); }
    Status Rebuild() override { return Status::Ok(); }
    Status Check() override { return Status::Ok(); }
    std::atomic<int> writes{0};
};

// Every behaviour on both stores: the embedded database and a PostgreSQL server.
class IndexRun : public ::testing::TestWithParam<test::StoreKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(test::ServerProblem(GetParam()), "");
        location = test::NewIndexLocation(GetParam(), dir.path());
        for (const char* f : {"a.txt", "Report 2024.DOCX", "README", "readme.md", "x.tar.gz",
                              "sub/b.txt", "sub/deeper/c.log", "sub/deeper/Notes.", "other/a.txt",
                              "other/z[1].txt", "other/Résumé.pdf", "sub/.hidden.txt"})
            dir.write("tree/" + std::string(f), std::string(std::strlen(f) * 7, 'x'));
        chmod(at("README").c_str(), 0444); // read-only: an attribute letter in its row
        ASSERT_TRUE(test::OpenStore(GetParam(), location, store));
    }

    /// Runs a walk of the tree with `masks`, its rows to a collecting sink, its listings to
    /// `index` when given.
    std::set<Row> walk(const std::string& masks, bool inclusive, RunSink* index = nullptr) {
        SearchRequest request;
        request.masks = SplitList(masks);
        request.maskText = masks;
        request.masksInclusive = inclusive;
        request.onlySelected = true;
        request.selectedResources = {root()};
        request.runLabel = "CLI";
        CollectingSink rows;
        TeeSink tee(rows, index ? *index : rows);
        TThreadManager manager(dispatcher);
        manager.SetConfig(&config);
        int finished = 0;
        manager.OnFinished = [&](TThreadManager&, const std::string&) { ++finished; };
        if (index)
            manager.Start(request, tee);
        else
            manager.Start(request, rows);
        dispatcher.WaitUntil([&] { return finished > 0; });
        dispatcher.RunPending();
        return rows.rows;
    }

    /// Crawls the tree into the index (the masks of the crawl do not matter to the index).
    void crawl(const std::string& masks = "*.txt") {
        std::unique_ptr<IndexStore> writer;
        ASSERT_TRUE(test::OpenStore(GetParam(), location, writer));
        IndexSink sink(std::move(writer));
        walk(masks, true, &sink);
        EXPECT_TRUE(sink.Problem()) << sink.Problem().message();
    }

    std::set<Row> fromIndex(const std::string& masks, bool inclusive) {
        IndexQuery query;
        query.masks = SplitList(masks);
        query.masksInclusive = inclusive;
        std::set<Row> rows;
        EXPECT_TRUE(SearchIndex(*store, query, [&](const IndexAnswer& a) {
            rows.insert(RowOf(a.row));
            return true;
        }));
        return rows;
    }

    std::string root() const { return (dir.path() / "tree").string(); }
    std::string at(const std::string& relative) const { return root() + "/" + relative; }

    test::TempDir dir;
    std::string location; ///< the database file, or the server database's connection string
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
    std::unique_ptr<IndexStore> store;
};

INSTANTIATE_TEST_SUITE_P(Stores, IndexRun,
                         ::testing::Values(test::StoreKind::Sqlite, test::StoreKind::Postgres),
                         test::StoreName);

/// What a run does when its index fails, whatever the store.
using IndexRunFailure = IndexRun;
INSTANTIATE_TEST_SUITE_P(Stores, IndexRunFailure, ::testing::Values(test::StoreKind::Sqlite),
                         test::StoreName);

TEST_P(IndexRun, AnswersTheSameRowsAsTheWalkForATableOfMasks) {
    crawl();
    const struct {
        const char* masks;
        bool inclusive;
    } cases[] = {
        {"*.*", true},       {"*.txt", true},        {"readme.*", true}, {"*.", true},
        {"report*;*.log", true}, {"*[1]*", true},    {"*sumé*", true},   {"a?txt", true},
        {"*.txt", false},    {"*.txt;readme*", false}, {"[a-m]*", false}, {"*.tar.*", true},
    };
    for (const auto& c : cases) {
        const std::set<Row> live = walk(c.masks, c.inclusive);
        EXPECT_EQ(fromIndex(c.masks, c.inclusive), live)
            << c.masks << (c.inclusive ? " inclusive" : " exclusive");
        if (std::string(c.masks) == "*.*") {
            EXPECT_EQ(live.size(), 12u);
        }
    }
}

TEST_P(IndexRun, ACrawlAgainForgetsDeletedFilesAndFolders) {
    crawl();
    fs::remove(at("a.txt"));
    fs::remove_all(at("sub/deeper"));
    dir.write("tree/new.txt", "new");
    crawl();
    const std::set<Row> live = walk("*.*", true);
    EXPECT_EQ(fromIndex("*.*", true), live);
    EXPECT_EQ(live.size(), 10u);
    IndexStats stats;
    ASSERT_TRUE(store->Stats(stats));
    EXPECT_EQ(stats.folders, 3); // the tree, sub and other
    EXPECT_TRUE(store->Check());
}

TEST_P(IndexRunFailure, AnIndexThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    auto failing = std::make_unique<FailingStore>();
    FailingStore& writes = *failing;
    IndexSink sink(std::move(failing));
    const std::set<Row> rows = walk("*.*", true, &sink);
    EXPECT_EQ(rows.size(), 12u);
    EXPECT_FALSE(sink.Problem());
    EXPECT_NE(sink.Problem().message().find("disk is full"), std::string::npos);
    EXPECT_EQ(writes.writes.load(), 1); // given up after the first batch that failed
}

TEST(IndexSinkStop, AFailedWriteStopsTheRunOnlyWhenAsked) {
    for (const bool stop : {false, true}) {
        IndexSink sink(std::make_unique<FailingStore>());
        sink.StopRunOnFailure(stop);
        const FolderListing listing{"/t", "/t/", {}};
        EXPECT_FALSE(sink.FolderListed(listing).Stops()) << "nothing failed yet";
        sink.Flush(); // the write fails
        const SinkAnswer after = sink.FolderListed(listing);
        EXPECT_EQ(after.Stops(), stop);
        if (stop) {
            EXPECT_NE(after.Why().find("the file index could not be written"), std::string::npos);
            EXPECT_NE(after.Why().find("disk is full"), std::string::npos);
        }
    }
}

} // namespace
} // namespace ferrisk
