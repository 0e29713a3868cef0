// RunOutcome: how the targets of a run ended, counted by what kept each from being searched to
// its end, and the words of the run's final status ("Complete, 2 hosts unreachable").
#pragma once

#include "engine/walk/target_problem.h"

#include <array>
#include <string>

namespace ferrisk {

/// The reason of a target that the run's Stop ended ("Stopped (stopped by the user)").
inline constexpr const char* kStoppedByUserText = "stopped by the user";

/// The problems of the targets of one run.
class RunOutcome {
public:
    void Reset();
    /// Counts one ended target (None counts nothing).
    void Count(TargetProblem problem);
    /// The run was stopped by the user.
    void SetStopped() { stopped_ = true; }
    int CountOf(TargetProblem problem) const;

    /// Empty when every target ended complete and nobody stopped the run; otherwise "Complete"
    /// or "Stopped by the user", followed by what went wrong and how often: "Complete, 2 hosts
    /// unreachable, 1 log-on refused".
    std::string Text() const;

private:
    std::array<int, 8> counts_{};
    bool stopped_ = false;
};

} // namespace ferrisk
