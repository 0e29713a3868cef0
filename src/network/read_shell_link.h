// ReadShellLink: reads a link file that stands for a computer, share or folder: a desktop entry of
// Type=Link (its URL) or a symbolic link (its target).
#pragma once

#include <optional>
#include <string>

namespace ferrisk {

/// What a link file points to.
struct ShellLink {
    /// "\\HOST\SHARE\dir" for an smb:// or //HOST address, an absolute local path otherwise.
    std::string target;
    /// The desktop entry's Comment (empty for a symbolic link).
    std::string description;
};

/// Reads the link `file`. A symbolic link gives its target, made absolute against the link's
/// folder; a desktop entry ("[Desktop Entry]", "Type=Link") gives its URL: smb://HOST/SHARE and
/// //HOST/SHARE become \\HOST\SHARE, file:///path becomes /path, an absolute path stays. The link
/// is only read, never followed further or opened by any other program. Fails, with `error` set,
/// for a file that cannot be read, is neither kind of link, or points to something else (such as
/// an http:// address). Reads the disk: call it off the user-interface thread.
std::optional<ShellLink> ReadShellLink(const std::string& file, std::string& error);

} // namespace ferrisk
