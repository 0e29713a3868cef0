// StartRun: one start of a search run for every front end.
#include "index/start_run.h"

#include "engine/run/activity_log.h"
#include "engine/run/thread_manager.h"
#include "index/open_index.h"

namespace ferrisk {

RunIndexFeed::RunIndexFeed() = default;

RunIndexFeed::~RunIndexFeed() = default;

// Ok when no index sink was opened, because Problem is only asked of an index_ that exists.
Status RunIndexFeed::Written() const { return index_ ? index_->Problem() : Status::Ok(); }

void RunIndexFeed::Reset() {
    // The tee was built around the index sink, so it is let go before the index sink itself.
    both_.reset();
    index_.reset();
    opened_ = Status::Ok();
}

void StartRun(TThreadManager& coordinator, RunPlan plan, RunSink& sink, const RunStart& start,
              RunIndexFeed& feed) {
    feed.Reset(); // the sinks of the last run

    RunSink* index = start.ownIndex;
    // A caller's ownIndex takes precedence; the plan's index is opened only when none is given and
    // the plan asks to feed one.
    if (!index && plan.index.feed) {
        std::unique_ptr<IndexStore> store;
        if (Status opened = OpenIndex(plan.index.server, store); !opened) {
            // A failed open is kept in opened_ and reported, and the run still starts, reporting
            // only to the caller's sink.
            feed.opened_ = opened;
            if (start.indexNotOpened)
                start.indexNotOpened(opened);
        } else {
            feed.index_ = std::make_unique<IndexSink>(std::move(store));
            feed.index_->StopRunOnFailure(start.stopWhenIndexFails);
            index = feed.index_.get();
        }
    }
    if (index)
        feed.both_ = std::make_unique<TeeSink>(sink, *index);
    if (!start.logLine.empty())
        if (TLogFile* log = ActivityLog())
            log->Write(start.logLine);
    // Without an index, both_ stays null and the coordinator reports straight to the caller's
    // sink.
    coordinator.Start(std::move(plan), feed.both_ ? static_cast<RunSink&>(*feed.both_) : sink);
}

} // namespace ferrisk
