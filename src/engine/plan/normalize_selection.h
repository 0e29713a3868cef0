// NormalizeSelection: the order in which the resources picked in the network tree are searched,
// and which of them a selected computer already covers.
#pragma once

#include <string>
#include <vector>

namespace ferrisk {

/// Sorts the list without regard to case, puts the computers (\\NAME, no further backslash) first,
/// and drops every share or folder below a selected computer that holds no "$" (the computer's
/// walk covers its ordinary shares, but not the administrative ones such as C$).
std::vector<std::string> NormalizeSelection(std::vector<std::string> list);

} // namespace ferrisk
