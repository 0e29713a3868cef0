// ScheduledRun: what one run of a task owns: its own configuration object and its coordinator.
#pragma once

#include "catalogues/config.h"
#include "engine/run/run_sink.h"
#include "engine/run/thread_manager.h"
#include "index/start_run.h"

#include <memory>
#include <string>
#include <vector>

namespace ferrisk {

/// The table of a task's run, which also keeps whether any target was searched at all, so that
/// a run that reached nothing can say why instead of reading as an empty result.
class TaskRunSink : public TableSink {
public:
    using TableSink::TableSink;
    void TargetEnded(int target, const TargetEnd& end) override;

    /// Empty when a target was searched (in whole or in part); otherwise why nothing was:
    /// "no computer, share or folder was found to search", or each target with its reason.
    std::string ReachedNothing() const;

private:
    int reached_ = 0;
    std::vector<std::string> failures_; ///< "\\PC\docs: access denied", in the order they ended
};

/// One search run of a task. The configuration and the sinks are declared first so that they
/// outlive the coordinator, which uses them until its last thread has ended.
struct ScheduledRun {
    std::unique_ptr<TConfig> config;
    /// The run's rows, in the coordinator's table.
    std::unique_ptr<TaskRunSink> table;
    /// The file index fed beside the table (none when the index cannot be opened).
    RunIndexFeed feed;
    std::unique_ptr<TThreadManager> coordinator;
};

} // namespace ferrisk
