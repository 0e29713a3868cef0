// How resource names of a run are compared: without regard to the case of ASCII letters.
#pragma once

#include <string>

namespace ferrisk {

/// `text` with its ASCII letters in upper case.
std::string ResourceUpper(std::string text);

} // namespace ferrisk
