// SearchRequest: one search run's question, built and checked once. The main window, ferrisk-cli
// and scheduled tasks all build it with MakeSearchRequest from what the user typed, so the rules
// of a start (an empty mask searches "*.*", a blank text tests no content, an exclusive "*.*" is
// taken as inclusive) live in one place, and the run's threads read this value and nothing else.
#pragma once

#include "base/status.h"

#include <string>
#include <vector>

namespace ferrisk {

/// What the user gave, as typed.
struct SearchInput {
    std::string maskText;       ///< masks separated by ";" or ","
    bool masksInclusive = true; ///< false: files matching no mask are taken
    std::string searchText;     ///< text searched inside the files
    bool textInclusive = true;  ///< false: files not containing the text are taken
    bool fuzzy = false;         ///< fuzzy relevancy instead of the exact search
};

/// The run's request, as the run uses it.
struct SearchRequest {
    /// The mask text the run searches with: "*.*" for an empty or blank text.
    std::string maskText = "*.*";
    /// `maskText` cut into its masks (SplitList).
    std::vector<std::string> masks{"*.*"};
    bool masksInclusive = true;
    /// The search text without leading and trailing blanks; empty: no content test.
    std::string searchText;
    bool textInclusive = true;
    bool fuzzy = false;
    /// True: the run searches `selectedResources` and nothing else (no local drives, listed
    /// computers, discovery or FTP worker).
    bool onlySelected = false;
    std::vector<std::string> selectedResources;
    /// First word of the run's log lines: "GUI", "CLI", "Sheduled".
    std::string runLabel = "GUI";
    /// False when nobody will read a row's size, time or attributes (a list of paths, a count):
    /// files are then not examined beyond their names, unless a filter asks for those values.
    /// Such rows hold size 0, no date and no attributes.
    bool rowDetails = true;
};

/// Builds the request from `input`: an empty or blank mask text becomes "*.*"; an exclusive
/// "*.*" (which would exclude every file with a dot) becomes inclusive; the search text is
/// trimmed of blanks and control characters, so a blank text tests no content. Fails for a mask
/// that cannot be used (an exclusive mask with an unclosed "["); `request` is filled either way.
Status MakeSearchRequest(const SearchInput& input, SearchRequest& request);

} // namespace ferrisk
