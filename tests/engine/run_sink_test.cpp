// The run's sinks: a tee hands every event to both sides and listings only to a side that wants
// them; the threads view turns events into the texts and the progress bar the window shows.
#include "engine/results/result_store.h"
#include "engine/run/run_sink.h"
#include "engine/run/threads_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrisk {
namespace {

/// Writes down every event it gets, one line each.
class EventLog : public RunSink {
public:
    explicit EventLog(bool listings) : listings_(listings) {}
    void RunStarted() override { lines.push_back("started"); }
    void TargetsQueued(int count, bool discovered) override {
        lines.push_back("queued " + std::to_string(count) + (discovered ? " discovered" : ""));
    }
    void ActiveWorkers(int count) override { lines.push_back("active " + std::to_string(count)); }
    void TargetStarted(int target, TargetKind, const std::string& name) override {
        lines.push_back("target " + std::to_string(target) + " " + name);
    }
    void TargetProgress(int target, TargetStage, const std::string& where) override {
        lines.push_back("progress " + std::to_string(target) + " " + where);
    }
    void RowsFound(int target, std::span<const ResultRow> rows) override {
        lines.push_back("rows " + std::to_string(target) + " " + std::to_string(rows.size()));
    }
    void TargetEnded(int target, const TargetEnd& end) override {
        lines.push_back("ended " + std::to_string(target) + " " + end.message);
    }
    void RunFinished(const RunTotals& totals) override {
        lines.push_back("finished " + std::to_string(totals.files));
    }
    bool WantsListings() const override { return listings_; }
    void FolderListed(const FolderListing& listing) override {
        lines.push_back("listed " + listing.folder);
    }
    std::vector<std::string> lines;

private:
    bool listings_;
};

TEST(RunSinks, ATeeHandsEveryEventToBothAndListingsOnlyToWhoWantsThem) {
    EventLog window(false), index(true);
    TeeSink tee(window, index);
    EXPECT_TRUE(tee.WantsListings());
    const std::vector<ResultRow> rows(2);
    tee.RunStarted();
    tee.TargetsQueued(1, true);
    tee.ActiveWorkers(1);
    tee.TargetStarted(0, TargetKind::Folder, "\\\\PC1");
    tee.TargetProgress(0, TargetStage::Folder, "\\\\PC1\\docs\\");
    tee.RowsFound(0, rows);
    tee.FolderListed({"\\\\PC1", "\\\\PC1\\docs\\", {}});
    tee.TargetEnded(0, {TargetProblem::Unreachable, "gone", 2});
    tee.RunFinished({2, 0, false, {}});
    const std::vector<std::string> events = {
        "started",          "queued 1 discovered", "active 1", "target 0 \\\\PC1",
        "progress 0 \\\\PC1\\docs\\", "rows 0 2", "ended 0 gone", "finished 2"};
    EXPECT_EQ(window.lines, events);
    std::vector<std::string> withListing = events;
    withListing.insert(withListing.begin() + 6, "listed \\\\PC1\\docs\\");
    EXPECT_EQ(index.lines, withListing);

    EventLog neither(false), nor(false);
    EXPECT_FALSE(TeeSink(neither, nor).WantsListings());
}

TEST(RunSinks, ATableSinkKeepsTheRowsInTheOrderFound) {
    ResultStore table;
    TableSink sink(table);
    EXPECT_FALSE(sink.WantsProgress());
    std::vector<ResultRow> first(1), second(2);
    first[0].filename = "/a";
    second[0].filename = "/b";
    second[1].filename = "/c";
    sink.RowsFound(1, first);
    sink.RowsFound(0, second);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Filename(0), "/a");
    EXPECT_EQ(table.Filename(2), "/c");
    TableSink own;
    own.RowsFound(0, first);
    EXPECT_EQ(own.Table().Count(), 1);
}

TEST(RunSinks, TheThreadsViewShowsEachTargetAndCountsFolderTargetsOnTheBar) {
    ThreadsViewSink view;
    view.RunStarted();
    view.TargetsQueued(2, false);
    EXPECT_EQ(view.status[0], "Searching files...");
    EXPECT_EQ(view.progressMaximum, 2);
    view.TargetStarted(0, TargetKind::Ftp, "");
    view.TargetStarted(1, TargetKind::Folder, "\\\\PC1");
    view.TargetStarted(2, TargetKind::Folder, "/home");
    view.ActiveWorkers(3);
    EXPECT_EQ(view.status[1], "Active threads: 3");

    // The FTP worker names each server it moves to; a share worker shows its stages.
    view.TargetProgress(0, TargetStage::Named, "ftp://files");
    view.TargetProgress(0, TargetStage::Connecting, "");
    view.TargetProgress(1, TargetStage::ListingShares, "\\\\PC1");
    EXPECT_EQ(view.rows[0][0], "ftp://files");
    EXPECT_EQ(view.rows[0][1], "Connecting...");
    EXPECT_EQ(view.rows[1][0], "\\\\PC1");
    EXPECT_EQ(view.rows[1][1], "Get Resources");

    std::vector<ResultRow> found(3);
    view.RowsFound(2, found);
    view.RowsFound(2, std::span<const ResultRow>(found).first(1));
    EXPECT_EQ(view.rows[2][2], "4");
    EXPECT_EQ(view.Table().Count(), 4);

    // The FTP worker is no target of the bar; the bar hides when its last target ended.
    view.TargetEnded(0, {TargetProblem::None, "", 0});
    EXPECT_EQ(view.progressPosition, 0);
    view.TargetEnded(1, {TargetProblem::Unreachable, "The network path was not found", 0});
    EXPECT_EQ(view.progressPosition, 1);
    EXPECT_TRUE(view.progressVisible);
    view.TargetEnded(2, {TargetProblem::None, "", 4});
    EXPECT_EQ(view.progressPosition, 2);
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.rows[0][1], "Stopped (Complete)");
    EXPECT_EQ(view.rows[1][1], "Stopped (The network path was not found)");

    // A new run numbers its targets again; the rows of the last run stay.
    view.RunStarted();
    view.TargetStarted(0, TargetKind::Folder, "\\\\PC2");
    EXPECT_EQ(view.RowOf(0), 3);
    EXPECT_EQ(view.rows.size(), 4u);
}

} // namespace
} // namespace ferrisk
