// The words a run shows to its user: the status line, a worker's progress and how it ended. The
// window and ferrisk-cli both take them from here, so one event reads the same everywhere.
#pragma once

#include "engine/run/run_sink.h"

#include <string>

namespace ferrisk {

/// "Searching files..." for listed targets, "Found 3 computers, searching files..." after
/// discovery.
std::string TargetsQueuedText(int count, bool discovered);
/// "Active threads: 2".
std::string ActiveThreadsText(int count);
/// A worker's "Search progress": "Connecting...", "Get Resources" or the folder it searches.
/// Empty for TargetStage::Named, which names the worker rather than its progress.
std::string StageText(TargetStage stage, const std::string& where);
/// "Stopped (Complete)" or "Stopped (the reason)", the files not searched after it:
/// "Stopped (Complete, 2 files not searched)".
std::string TargetEndText(const TargetEnd& end);

} // namespace ferrisk
