// Checks of result names before they become local paths.
#include "engine/results/result_name.h"

#include <filesystem>

namespace ferrisk {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

bool HasDotComponent(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name[i]))
            continue;
        const std::string_view part = name.substr(start, i - start);
        if (part == "." || part == "..")
            return true;
        start = i + 1;
    }
    return false;
}

// The search for the leaf walks back from the end to the last "\" or "/". A name ending in a
// separator, such as "dir/", gives an empty leaf and is refused.
std::optional<std::string> SafeResultLeaf(std::string_view name) {
    if (name.find('\0') != std::string_view::npos || HasDotComponent(name))
        return std::nullopt;
    std::size_t last = name.size();
    while (last > 0 && !isSeparator(name[last - 1]))
        --last;
    const std::string_view leaf = name.substr(last);
    if (leaf.empty())
        return std::nullopt;
    return std::string(leaf);
}

std::optional<std::string> PathInsideFolder(const std::string& folder, std::string_view leaf) {
    if (folder.empty() || leaf.empty() || leaf.find('/') != std::string_view::npos ||
        leaf.find('\0') != std::string_view::npos || leaf == "." || leaf == "..")
        return std::nullopt;
    namespace fs = std::filesystem;
    // Both paths are normalised before the comparison. A leaf that normalising alters, or one that
    // ends up under another parent, is refused. For example, folder "/tmp/r" with leaf "a.txt"
    // gives "/tmp/r/a.txt".
    const fs::path base = fs::path(folder).lexically_normal();
    const fs::path target = (base / fs::path(std::string(leaf))).lexically_normal();
    // "a/b/" normalises with an empty last part; compare the folders without it.
    const fs::path baseFolder = base.has_filename() ? base : base.parent_path();
    if (target.parent_path() != baseFolder || target.filename() != fs::path(std::string(leaf)))
        return std::nullopt;
    return target.string();
}

} // namespace ferrisk
