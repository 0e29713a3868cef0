// TaskRunSink: a task run's rows, and whether any of its targets was searched.
#include "scheduling/scheduled_run.h"

namespace ferrisk {
namespace {

/// Targets named one by one in the reason; the rest are counted.
constexpr std::size_t kNamedFailures = 5;

} // namespace

void TaskRunSink::TargetEnded(int target, const TargetEnd& end) {
    TableSink::TargetEnded(target, end);
    (void)target;
    // A target read in part, or one that found files before it failed, was reached.
    if (end.problem == TargetProblem::None || end.problem == TargetProblem::LostDuringWalk ||
        end.files > 0) {
        ++reached_;
        return;
    }
    std::string failure = end.name.empty() ? "" : end.name + ": ";
    failure += end.message.empty() ? "not searched" : end.message;
    failures_.push_back(std::move(failure));
}

std::string TaskRunSink::ReachedNothing() const {
    if (reached_ > 0)
        return {};
    if (failures_.empty())
        return "no computer, share or folder was found to search";
    std::string why;
    for (std::size_t i = 0; i < failures_.size() && i < kNamedFailures; ++i)
        why += (i == 0 ? "" : "; ") + failures_[i];
    if (failures_.size() > kNamedFailures)
        why += "; and " + std::to_string(failures_.size() - kNamedFailures) + " more";
    return why;
}

} // namespace ferrisk
