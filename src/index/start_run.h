// StartRun: how the window, ferrisk-cli and scheduled tasks start a search run, in one place:
// the file index opened for the run (when its plan asks for it) and put beside the caller's sink,
// the start's line in the activity log, and the coordinator started with the plan.
#pragma once

#include "base/status.h"
#include "engine/plan/run_plan.h"
#include "engine/run/run_sink.h"
#include "index/index_sink.h"

#include <functional>
#include <memory>
#include <string>

namespace ferrisk {

class TThreadManager;
struct RunStart;

/// What a run started by StartRun needs beside the caller's sink: the index sink opened for it
/// and the sink that hands the events to both. The caller keeps it until the run has ended.
class RunIndexFeed {
public:
    RunIndexFeed();
    ~RunIndexFeed();
    RunIndexFeed(const RunIndexFeed&) = delete;
    RunIndexFeed& operator=(const RunIndexFeed&) = delete;

    /// The index sink opened for the run; null when the run feeds no index of its own (none
    /// asked for, the caller's own, or one that could not be opened).
    IndexSink* Index() const { return index_.get(); }
    /// Why the index of the run's plan could not be opened, or Ok.
    const Status& Opened() const { return opened_; }
    /// Why the index opened for the run stopped writing, or Ok (also when none was opened).
    Status Written() const;
    /// Lets go of the sinks of the last run (the index writes what it still holds); only
    /// while no run uses them.
    void Reset();

private:
    friend void StartRun(TThreadManager&, RunPlan, RunSink&, const RunStart&, RunIndexFeed&);
    std::unique_ptr<IndexSink> index_;
    std::unique_ptr<TeeSink> both_;
    Status opened_;
};

/// How a caller starts its run.
struct RunStart {
    /// The run's line in the activity log, written once the index is open, before the run
    /// starts; empty: none.
    std::string logLine;
    /// An index sink the caller keeps from run to run (the window's): it gets the run's events
    /// beside the caller's sink, and the plan's index is not opened here. Null: the plan's
    /// index choice is followed.
    RunSink* ownIndex = nullptr;
    /// Told when the index the plan chose cannot be opened; the run goes on without it.
    std::function<void(const Status&)> indexNotOpened;
    /// Whether the run stops when the index opened for it cannot be written (a run that walks
    /// only to fill the index); otherwise it goes on without the index.
    bool stopWhenIndexFails = false;
};

/// Starts a run of `plan` on `coordinator`, reporting to `sink`, and to the file index when the
/// plan feeds one (`start.ownIndex`, or the index of `plan.index`, opened into `feed`, which the
/// caller keeps while the run goes on).
void StartRun(TThreadManager& coordinator, RunPlan plan, RunSink& sink, const RunStart& start,
              RunIndexFeed& feed);

} // namespace ferrisk
