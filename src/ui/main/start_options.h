// StartOptions: the command-line switches of the desktop application ("/W", "/WE", "/S", "/SE",
// "/FU", "/C", "/START" and "/dev"), compared without regard to case.
#pragma once

#include <string>
#include <vector>

namespace ferrisk {

/// What the command line asks for. Every argument is examined against every switch, also one
/// that serves as the value of the switch before it; a switch that takes a value and stands last
/// takes an empty value; a switch given twice keeps its last value.
struct StartOptions {
    bool anyArgument = false;    ///< at least one argument after the program path
    bool dev = false;            ///< "/dev": the activity log is on
    bool hasMask = false;        ///< "/W" was given
    std::string mask;            ///< value of "/W"
    bool masksExclusive = false; ///< "/WE"
    bool hasText = false;        ///< "/S" was given
    std::string searchText;      ///< value of "/S"
    bool textExclusive = false;  ///< "/SE"
    bool fuzzy = false;          ///< "/FU"
    /// Values of every "/C", in command-line order; each names a stored configuration to load.
    std::vector<std::string> configurations;
    bool start = false; ///< "/START"

    /// Reads the switches from `arguments` (without the program path).
    static StartOptions Parse(const std::vector<std::string>& arguments);
};

} // namespace ferrisk
