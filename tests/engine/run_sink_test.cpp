// The run's sinks: a tee hands every event to both sides and listings only to a side that wants
// them, and stops the run when either side answers so.
#include "engine/results/result_store.h"
#include "engine/run/run_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrisk {
namespace {

/// Writes down every event it gets, one line each.
class EventLog : public RunSink {
public:
    // The flag given here is what WantsListings reports, so a tee can join one log that wants
    // listings with one that does not.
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
    // Returns Continue unconditionally, so nothing in EventLog stops a run; the Answering subclass
    // below overrides this.
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override {
        lines.push_back("rows " + std::to_string(target) + " " + std::to_string(rows.size()));
        return SinkAnswer::Continue();
    }
    void TargetEnded(int target, const TargetEnd& end) override {
        lines.push_back("ended " + std::to_string(target) + " " + end.message);
    }
    void RunFinished(const RunTotals& totals) override {
        lines.push_back("finished " + std::to_string(totals.files));
    }
    bool WantsListings() const override { return listings_; }
    SinkAnswer FolderListed(const FolderListing& listing) override {
        lines.push_back("listed " + listing.folder);
        return SinkAnswer::Continue();
    }
    std::vector<std::string> lines;

private:
    bool listings_;
};

TEST(RunSinks, ATeeHandsEveryEventToBothAndListingsOnlyToWhoWantsThem) {
    EventLog window(false), index(true);
    // Both logs get all eight events in the same order. Only the log built with true also gets the
    // listing, placed at index 6 between the rows and the end.
    TeeSink tee(window, index);
    // The tee wants listings when either side does; with neither, it reports false.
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
    tee.RunFinished({2, 0, false, {}, {}});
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
    // The sink appends rows in call order whatever the target number, so target 1's row comes
    // before target 0's two. A TableSink built without a store uses its own, reached through
    // Table().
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

TEST(RunSinks, ATeeStopsWhenEitherSideStopsAndBothGetTheRows) {
    struct Answering : EventLog {
        // Logs the event, then returns the fixed answer from both RowsFound and FolderListed, so
        // each case decides which side stops.
        Answering(bool listings, SinkAnswer a) : EventLog(listings), answer(std::move(a)) {}
        SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override {
            (void)EventLog::RowsFound(target, rows);
            return answer;
        }
        SinkAnswer FolderListed(const FolderListing& listing) override {
            (void)EventLog::FolderListed(listing);
            return answer;
        }
        SinkAnswer answer;
    };
    const std::vector<ResultRow> rows(1);
    const FolderListing listing{"/t", "/t/", {}};
    struct Case {
        bool firstStops, secondStops, secondWantsListings;
        bool rowsStop, listingStops;
        const char* why;
    };
    // Each case gives which side stops, whether the second side wants listings, and the expected
    // stop results for rows and listing; when both sides stop, the first side's reason is the one
    // reported.
    const Case cases[] = {
        {false, false, true, false, false, ""},
        {true, false, true, true, true, "first"},
        {false, true, true, true, true, "second"},
        {true, true, true, true, true, "first"},
        // A side that wants no listings is not asked about them.
        {false, true, false, true, false, "second"},
    };
    for (const Case& c : cases) {
        Answering first(true, c.firstStops ? SinkAnswer::Stop("first") : SinkAnswer::Continue());
        Answering second(c.secondWantsListings,
                         c.secondStops ? SinkAnswer::Stop("second") : SinkAnswer::Continue());
        TeeSink tee(first, second);
        const SinkAnswer onRows = tee.RowsFound(0, rows);
        EXPECT_EQ(onRows.Stops(), c.rowsStop) << c.why;
        if (onRows.Stops()) {
            EXPECT_EQ(onRows.Why(), c.why);
        }
        EXPECT_EQ(tee.FolderListed(listing).Stops(), c.listingStops) << c.why;
        // The first side logs the rows even when it answers Stop, so the tee asks both sides
        // before combining. The second side logs only the rows when it wants no listings.
        EXPECT_EQ(first.lines.size(), 2u) << "both sides get the rows and the listing";
        EXPECT_EQ(second.lines.size(), c.secondWantsListings ? 2u : 1u);
    }
}

} // namespace
} // namespace ferrisk
