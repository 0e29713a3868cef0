// NormalizeSelection: ordering and thinning the selected resources.
#include "engine/plan/normalize_selection.h"

#include "base/ascii_case.h"

#include <algorithm>

namespace ferrisk {
namespace {

// Strips one leading "\\" and calls the rest a computer when no backslash is left: "\\PC1" gives
// "PC1", a computer; "\\PC1\Docs" gives "PC1\Docs", not one.
bool isComputer(const std::string& entry) {
    const std::string rest = entry.rfind("\\\\", 0) == 0 ? entry.substr(2) : entry;
    return rest.find('\\') == std::string::npos;
}

} // namespace

std::vector<std::string> NormalizeSelection(std::vector<std::string> list) {
    // Compares upper-case copies, and the stable sort keeps entries that differ only in letter
    // case in the order they came in.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return AsciiUpper(a) < AsciiUpper(b);
    });
    std::vector<std::string> computers, others;
    // Each entry is moved into one of the two lists, and both lists keep the sorted order.
    for (auto& entry : list)
        (isComputer(entry) ? computers : others).push_back(std::move(entry));
    for (const auto& computer : computers) {
        // "Below the computer" rather than "contains the computer's text": \\PC1 must not drop
        // \\PC10\Docs.
        const std::string prefix = AsciiUpper(computer) + "\\";
        // With the computer "\\pc1" the prefix is "\\PC1\": "\\PC1\Docs" is dropped, while
        // "\\PC1\C$" is kept because it holds a "$".
        std::erase_if(others, [&](const std::string& other) {
            return AsciiUpper(other).rfind(prefix, 0) == 0 && other.find('$') == std::string::npos;
        });
    }
    // Computers come first, then the remaining shares and folders, each group still in case-blind
    // order.
    computers.insert(computers.end(), std::make_move_iterator(others.begin()),
                     std::make_move_iterator(others.end()));
    return computers;
}

} // namespace ferrisk
