// The damaged table files that this process found, kept until a window has told the user. Any
// load that moves a table file aside (or can neither read nor move it) notes its problem here,
// from whichever thread loaded it: a dialog reading its table again, a search worker loading the
// credentials or the FTP servers, the scheduler. The desktop shows each problem once.
#pragma once

#include <string>
#include <vector>

namespace ferrisk {

/// Notes `text` (LoadProblemText of a load that failed) unless it is empty, already waiting or
/// already shown.
void NoteTableProblem(const std::string& text);

/// Counts `text` as shown (a window has just shown it) and drops it from the waiting ones. False
/// when it had been shown before, so that the caller does not show it again; true otherwise, also
/// for a text never noted.
bool ClaimTableProblem(const std::string& text);

/// The problems noted and not shown yet, in the order they were noted; they count as shown from
/// now on.
std::vector<std::string> TakeTableProblems();

} // namespace ferrisk
