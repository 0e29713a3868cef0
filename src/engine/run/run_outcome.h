// RunOutcome: how the targets of a run ended, counted by what kept each from being searched to
// its end, and the words of the run's final status ("Complete, 2 hosts unreachable").
#pragma once

#include "engine/walk/target_problem.h"

#include <array>
#include <string>

namespace ferrisk {

/// The reason of a target that the run's Stop ended ("Stopped (stopped by the user)").
inline constexpr const char* kStoppedByUserText = "stopped by the user";

/// "1 file not searched", "2 files not searched".
std::string NotSearchedText(int files);

/// The problems of the targets of one run.
class RunOutcome {
public:
    void Reset();
    /// Counts one ended target (None counts nothing).
    void Count(TargetProblem problem);
    /// The run was stopped by the user.
    void SetStopped() { stopped_ = true; }
    /// Files a target could not search.
    void CountNotSearched(int files) { notSearched_ += files; }
    int NotSearched() const { return notSearched_; }
    /// A sink stopped the run, for `why` (the first reason is kept).
    void SetStoppedBecause(const std::string& why);
    /// Why a sink stopped the run; empty when it did not.
    const std::string& StoppedBecause() const { return because_; }
    int CountOf(TargetProblem problem) const;
    /// Whether a target failed, was refused or was read only in part (a stop is no failure).
    bool AnyFailed() const;

    /// Empty when every target ended complete, every file was searched and nobody stopped the
    /// run; otherwise "Complete", "Stopped by the user" or "Stopped: " and a sink's reason,
    /// followed by what went wrong and how often, the files not searched last: "Complete, 2 hosts
    /// unreachable, 1 log-on refused, 3 files not searched".
    std::string Text() const;

private:
    std::array<int, 8> counts_{};
    bool stopped_ = false;
    std::string because_;
    int notSearched_ = 0;
};

} // namespace ferrisk
