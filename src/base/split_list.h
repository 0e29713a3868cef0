// SplitList: cuts a text at ";" and "," into trimmed items (file masks, address ranges).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// Removes leading and trailing blanks and control characters (bytes up to 0x20).
std::string TrimBlanks(std::string_view text);

/// Cuts `text` at every ";" and ","; each piece, trimmed, is one item, in order. Empty pieces give
/// empty items (also after a separator at the very end); a text without separators gives one item.
std::vector<std::string> SplitList(std::string_view text);

} // namespace ferrisk
