// ScheduledRun: what one run of a task owns: its own configuration object and its coordinator.
#pragma once

#include "catalogues/config.h"
#include "engine/run/run_sink.h"
#include "engine/run/thread_manager.h"
#include "index/start_run.h"

#include <memory>

namespace ferrisk {

/// One search run of a task. The configuration and the sinks are declared first so that they
/// outlive the coordinator, which uses them until its last thread has ended.
struct ScheduledRun {
    std::unique_ptr<TConfig> config;
    /// The run's rows, in the coordinator's table.
    std::unique_ptr<TableSink> table;
    /// The file index fed beside the table (none when the index cannot be opened).
    RunIndexFeed feed;
    std::unique_ptr<TThreadManager> coordinator;
};

} // namespace ferrisk
