// StartOptions: reading the command-line switches.
#include "ui/main/start_options.h"

#include <algorithm>
#include <cctype>

namespace ferrisk {
namespace {

// The lengths must match first, then every character is compared in upper case. So "/w" matches
// "/W", but "/WE" does not.
bool sameSwitch(const std::string& argument, const char* name) {
    const std::string_view text(name);
    return argument.size() == text.size() &&
           std::equal(argument.begin(), argument.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

} // namespace

// anyArgument is set for any argument at all, including unknown ones.
StartOptions StartOptions::Parse(const std::vector<std::string>& arguments) {
    StartOptions options;
    options.anyArgument = !arguments.empty();
    auto valueAfter = [&](std::size_t i) {
        // A switch given last gets an empty value. For example, "/W" at the end sets hasMask with
        // an empty mask.
        return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (sameSwitch(a, "/dev")) {
            options.dev = true;
        } else if (sameSwitch(a, "/W")) {
            options.hasMask = true;
            options.mask = valueAfter(i);
        } else if (sameSwitch(a, "/WE")) {
            options.masksExclusive = true;
        } else if (sameSwitch(a, "/S")) {
            options.hasText = true;
            options.searchText = valueAfter(i);
        } else if (sameSwitch(a, "/SE")) {
            options.textExclusive = true;
        } else if (sameSwitch(a, "/FU")) {
            options.fuzzy = true;
        } else if (sameSwitch(a, "/C")) {
            // /C may repeat, and each one adds its value to configurations.
            options.configurations.push_back(valueAfter(i));
        } else if (sameSwitch(a, "/START")) {
            options.start = true;
        }
        // The value of a switch is not skipped: it is examined as a switch too.
    }
    return options;
}

} // namespace ferrisk
