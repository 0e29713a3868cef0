// RunOutcome: counting ended targets and wording the final status.
#include "engine/run/run_outcome.h"

namespace ferrisk {
namespace {

// Pairs a problem with its singular and plural phrase; the order of kWordings fixes the order of
// the parts in Text().
struct Wording {
    TargetProblem problem;
    const char* one;  // with the count 1
    const char* many; // with any other count
};

// In the order the final status names them.
constexpr Wording kWordings[] = {
    {TargetProblem::Unreachable, "host unreachable", "hosts unreachable"},
    {TargetProblem::LogonRefused, "log-on refused", "log-ons refused"},
    {TargetProblem::AccessDenied, "target with access denied", "targets with access denied"},
    {TargetProblem::NotFound, "target not found", "targets not found"},
    {TargetProblem::LostDuringWalk, "host lost during the walk", "hosts lost during the walk"},
    {TargetProblem::Failed, "target failed", "targets failed"},
};

} // namespace

// Only a count of exactly 1 takes the singular, so 0 reads "0 files not searched".
std::string NotSearchedText(int files) {
    return std::to_string(files) + (files == 1 ? " file" : " files") + " not searched";
}

// Clears every count, the stop flag, the not-searched total and a sink's reason, so one object can
// serve one run after another.
void RunOutcome::Reset() {
    counts_ = {};
    stopped_ = false;
    notSearched_ = 0;
    because_.clear();
}

// A later reason still marks the run stopped but leaves the first reason in place.
void RunOutcome::SetStoppedBecause(const std::string& why) {
    stopped_ = true;
    if (because_.empty())
        because_ = why;
}

void RunOutcome::Count(TargetProblem problem) {
    if (problem != TargetProblem::None)
        ++counts_[static_cast<std::size_t>(problem)];
}

int RunOutcome::CountOf(TargetProblem problem) const {
    return counts_[static_cast<std::size_t>(problem)];
}

// Only the problems of kWordings count, so StoppedByUser, None and files not searched never make a
// run failed.
bool RunOutcome::AnyFailed() const {
    for (const Wording& w : kWordings)
        if (CountOf(w.problem) > 0)
            return true;
    return false;
}

std::string RunOutcome::Text() const {
    // A target ended by StoppedByUser marks the run stopped even when SetStopped was never called.
    const bool stopped = stopped_ || CountOf(TargetProblem::StoppedByUser) > 0;
    std::string text;
    for (const Wording& w : kWordings) {
        const int n = CountOf(w.problem);
        if (n > 0)
            text += ", " + std::to_string(n) + " " + (n == 1 ? w.one : w.many);
    }
    if (notSearched_ > 0)
        text += ", " + NotSearchedText(notSearched_);
    if (text.empty() && !stopped)
        return {};
    // A sink's reason replaces the opening word: because_ "disk full" with 2 unreachable hosts
    // gives "Stopped: disk full, 2 hosts unreachable".
    if (!because_.empty())
        return "Stopped: " + because_ + text;
    return (stopped ? "Stopped by the user" : "Complete") + text;
}

} // namespace ferrisk
