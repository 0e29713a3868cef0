// ScheduledRun: what one run of a task owns: its own configuration object and its coordinator.
#pragma once

#include "catalogues/config.h"
#include "engine/thread_manager.h"

#include <memory>

namespace ferrisk {

/// One search run of a task. The configuration is declared first so that it outlives the
/// coordinator, which reads it until its last thread has ended.
struct ScheduledRun {
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TThreadManager> coordinator;
};

} // namespace ferrisk
