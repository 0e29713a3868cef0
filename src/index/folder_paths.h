// Folder paths as the index stores keep them: each with its trailing separator ("/" for local
// folders and FTP servers, "\" for shares), a subtree being every path that starts with its own.
#pragma once

#include <string>

namespace ferrisk::index_paths {

/// The folder above `folder` (both with their trailing separator), or empty at a root.
inline std::string ParentFolder(const std::string& folder) {
    if (folder.size() < 2)
        return {};
    const char separator = folder.back();
    const auto cut = folder.find_last_of(separator, folder.size() - 2);
    if (cut == std::string::npos)
        return {};
    std::string parent = folder.substr(0, cut + 1);
    // "\\\\PC\\" and "ftp://" are not folders of their own.
    if (parent == "\\\\" || parent.ends_with("//"))
        return {};
    return parent;
}

/// The first path after every path below `folder`: its last byte (the separator) raised by one,
/// so that the subtree is the paths from `folder` up to this one.
inline std::string PastSubtree(std::string folder) {
    folder.back() = static_cast<char>(folder.back() + 1);
    return folder;
}

} // namespace ferrisk::index_paths
