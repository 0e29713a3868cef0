// RunSink: what a search run tells whoever started it, as typed events: the targets it queued,
// each target's start, progress and end (with what kept it from being searched to its end),
// the found rows in batches and the run's totals. The window turns the events into the texts of
// its status bar and threads view, ferrisk-cli prints them, a scheduled task keeps the rows for
// its results file, and the file index keeps what the walkers listed. A sink answers the rows and
// folders it is handed with continue or stop, so an index that cannot be written can end a run
// whose caller asked for that. The engine chooses no
// words for them: the texts shown to users are formatted once, in run_texts.h.
#pragma once

#include "base/cancel_token.h"
#include "engine/results/results_table.h"
#include "engine/run/run_outcome.h"
#include "engine/walk/entry_source.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ferrisk {

class ResultStore;

/// What a run's worker searches.
enum class TargetKind {
    Folder, ///< a share, a computer's shares or a local folder
    Ftp,    ///< the FTP servers of the configuration or the command line
};

/// Where a worker is in its target.
enum class TargetStage {
    Named,         ///< the worker now searches `where` (the FTP worker moves from server to server)
    Connecting,    ///< it connects to its server
    ListingShares, ///< it asks a computer for its shares
    Folder,        ///< it searches the folder `where`
};

/// How a target ended.
struct TargetEnd {
    TargetProblem problem = TargetProblem::None;
    /// Why it ended before its end, in the engine's words ("stopped by the user", "the host
    /// did not answer"); empty when it was searched to its end.
    std::string message;
    /// Files the worker found.
    int files = 0;
    /// Files it could not search (each told by FileNotSearched).
    int notSearched = 0;
    /// The target as the run names it ("\\\\PC\\docs", "/home", "FTP servers").
    std::string name = {};
};

/// The end of a run.
struct RunTotals {
    int files = 0;
    std::int64_t bytes = 0;
    /// The run was stopped before its end, by the user or by a sink.
    bool stopped = false;
    /// Why a sink stopped it ("the file index could not be written: disk full"); empty when
    /// the user stopped it or nobody did.
    std::string stoppedBecause;
    /// How its targets ended; Text() is empty when every one was searched to its end.
    RunOutcome outcome;
};

/// One folder as a walker read it to its end: for sinks that keep what a run saw.
struct FolderListing {
    std::string target;              ///< the worker's target ("\\\\PC\\docs", "/home", "ftp://host")
    std::string folder;              ///< the folder as result rows name it, with its separator
    std::vector<DirEntry> entries;   ///< every entry, files and folders, details filled in
    /// The walker's stop, when it has one: a sink that makes the walker wait gives up waiting
    /// once it is set, so Stop never waits on the sink.
    const CancelToken* cancel = nullptr;
};

/// What a sink answers to the rows and folders it is handed: go on, or stop the run, saying why.
/// A stopped run ends as a run the user stopped, with the sink's reason in its status.
class SinkAnswer {
public:
    static SinkAnswer Continue() { return SinkAnswer(); }
    /// `why` in the engine's words, shown after "Stopped: ".
    static SinkAnswer Stop(std::string why) { return SinkAnswer(std::move(why), true); }
    bool Stops() const { return stops_; }
    const std::string& Why() const { return why_; }
    /// Stop when either answer stops (the first reason wins).
    SinkAnswer operator||(const SinkAnswer& other) const { return stops_ ? *this : other; }

private:
    SinkAnswer() = default;
    SinkAnswer(std::string why, bool stops) : why_(std::move(why)), stops_(stops) {}
    std::string why_;
    bool stops_ = false;
};

class RunSink {
public:
    virtual ~RunSink() = default;

    // Everything below but FolderListed comes on the main thread, in the order it happened.

    /// Whether the run should report progress (stages, started targets, active workers). A
    /// sink that keeps only rows and totals answers false and saves the workers the posting.
    virtual bool WantsProgress() const { return true; }

    /// The run has started; discovery may still be looking for computers.
    virtual void RunStarted() {}
    /// The targets are known: `count` of them wait for workers (`discovered`: discovery found
    /// them; otherwise they were listed or selected).
    virtual void TargetsQueued(int count, bool discovered) {
        (void)count;
        (void)discovered;
    }
    /// The number of workers running now.
    virtual void ActiveWorkers(int count) { (void)count; }
    /// A worker started on `name` (empty until the FTP worker names its first server).
    /// `target` numbers the run's workers from 0.
    virtual void TargetStarted(int target, TargetKind kind, const std::string& name) {
        (void)target;
        (void)kind;
        (void)name;
    }
    virtual void TargetProgress(int target, TargetStage stage, const std::string& where) {
        (void)target;
        (void)stage;
        (void)where;
    }
    /// Rows found by `target`'s worker, in the order found. Stop ends the run.
    virtual SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) = 0;
    /// A file of `target` that was not searched, and why in the engine's words ("encrypted",
    /// "archive nested more than 2 levels deep").
    virtual void FileNotSearched(int target, const std::string& path, const std::string& why) {
        (void)target;
        (void)path;
        (void)why;
    }
    virtual void TargetEnded(int target, const TargetEnd& end) {
        (void)target;
        (void)end;
    }
    /// The last event of a run.
    virtual void RunFinished(const RunTotals& totals) { (void)totals; }

    /// Whether the walkers should hand over every folder they read (FolderListed). Asked once
    /// when the run starts.
    virtual bool WantsListings() const { return false; }
    /// A folder read to its end. Called on the walker's own thread, by several walkers at once.
    /// Stop ends the run.
    virtual SinkAnswer FolderListed(const FolderListing& listing) {
        (void)listing;
        return SinkAnswer::Continue();
    }
};

/// A sink that appends the rows to a results table: the table of a scheduled run or of a run
/// that nobody watches. Other sinks derive from it to show or print the rows they appended.
class TableSink : public RunSink {
public:
    /// Rows go to a table of the sink's own.
    TableSink();
    explicit TableSink(ResultStore& table);
    ~TableSink() override;
    bool WantsProgress() const override { return false; }
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override;
    ResultStore& Table() { return *table_; }
    const ResultStore& Table() const { return *table_; }

private:
    std::unique_ptr<ResultStore> own_;
    ResultStore* table_;
};

/// Hands every event to two sinks: the window's or the command line's and the file index's.
class TeeSink : public RunSink {
public:
    TeeSink(RunSink& first, RunSink& second) : first_(first), second_(second) {}
    bool WantsProgress() const override;
    void RunStarted() override;
    void TargetsQueued(int count, bool discovered) override;
    void ActiveWorkers(int count) override;
    void TargetStarted(int target, TargetKind kind, const std::string& name) override;
    void TargetProgress(int target, TargetStage stage, const std::string& where) override;
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override;
    void FileNotSearched(int target, const std::string& path, const std::string& why) override;
    void TargetEnded(int target, const TargetEnd& end) override;
    void RunFinished(const RunTotals& totals) override;
    bool WantsListings() const override;
    SinkAnswer FolderListed(const FolderListing& listing) override;

private:
    RunSink& first_;
    RunSink& second_;
};

} // namespace ferrisk
