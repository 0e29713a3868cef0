// ScheduledRun: what one run of a task owns: its own configuration object and its coordinator.
#pragma once

#include "catalogues/config.h"
#include "engine/run/run_sink.h"
#include "engine/run/thread_manager.h"
#include "index/index_sink.h"

#include <memory>

namespace ferrisk {

/// One search run of a task. The configuration and the sinks are declared first so that they
/// outlive the coordinator, which uses them until its last thread has ended.
struct ScheduledRun {
    std::unique_ptr<TConfig> config;
    /// The file index's sink beside the run's table (none when the index cannot be opened).
    std::unique_ptr<IndexSink> index;
    std::unique_ptr<TableSink> table;
    std::unique_ptr<TeeSink> both;
    std::unique_ptr<TThreadManager> coordinator;
};

} // namespace ferrisk
