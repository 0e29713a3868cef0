// The per-user base folders of the XDG rules ($XDG_DATA_HOME, $XDG_CONFIG_HOME), the home folder
// they fall back on, and private folders made below them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// The user's home folder: $HOME when it holds an absolute path, else the home folder of the
/// password database; empty when neither names one.
std::string HomeFolder();

/// The base folder that the XDG variable `variable` names, as the environment says now: its value
/// when it is an absolute path (the XDG rules ignore a relative or empty one), else the home
/// folder joined with `belowHome` (".local/share", ".config"). Trailing "/" are taken away, so
/// that the folder joins with one separator (a base of "/" becomes ""). Nothing when the variable
/// does not hold an absolute path and no home folder is known.
std::optional<std::string> XdgBaseFolder(const char* variable, std::string_view belowHome);

/// $XDG_DATA_HOME, else ~/.local/share, as XdgBaseFolder finds it.
std::optional<std::string> XdgDataHome();
/// $XDG_CONFIG_HOME, else ~/.config, as XdgBaseFolder finds it.
std::optional<std::string> XdgConfigHome();

/// Creates `path` and its missing parents with mode 0700, whatever the umask: the folders Ferrisk
/// makes for its data and configuration are the user's alone. Folders that exist keep their mode.
/// A folder that cannot be created is not reported: writing a file there fails later with its own
/// error.
void MakePrivateFolders(const std::string& path);

/// What MakeTreePrivate changed.
struct PrivateTree {
    int folders = 0; ///< folders that other users could read, enter or write
    int files = 0;   ///< files that other users could read or write
};

/// Takes every permission of the group and of other users away from the folder `path` (which
/// may be reached through a symbolic link), from every folder and file below it and from none
/// else: symbolic links below it are neither followed nor changed. A file that cannot be changed
/// is passed over. Returns what was changed.
PrivateTree MakeTreePrivate(const std::string& path);

} // namespace ferrisk
