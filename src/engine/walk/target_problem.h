// TargetProblem: why a walk could not search its target to the end, as a source reports it (a
// host that did not answer, a refused log-on, a missing share). The run counts them (RunOutcome).
#pragma once

namespace ferrisk {

/// What kept a target from being searched to its end (None: it was).
enum class TargetProblem {
    None,
    Unreachable,    ///< the host did not answer, its name did not resolve, or it refused the
                    ///< connection
    LogonRefused,   ///< the host or share refused the log-on
    AccessDenied,   ///< a share refused access to the user it was reached with
    NotFound,       ///< the named share or folder does not exist
    LostDuringWalk, ///< the host stopped answering or dropped the connection during the walk
    StoppedByUser,  ///< the run was stopped while the target was being searched
    Failed,         ///< anything else (a helper process that crashed or hung)
};

} // namespace ferrisk
