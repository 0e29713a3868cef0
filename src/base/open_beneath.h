// Opening a file below a folder without ever leaving it: the path is resolved by the kernel
// beneath the folder (openat2 with RESOLVE_BENEATH), or component by component following no
// symbolic link where the kernel lacks openat2, so neither a ".." nor a symbolic link nor a
// /proc link can lead the open out of the folder.
#pragma once

#include <string_view>

namespace ferrisk {

/// How OpenBeneath resolves the path.
enum class BeneathWalk {
    Kernel,      ///< openat2 beneath the folder; the walk below when the kernel has no openat2
    Components,  ///< the walk component by component only (what the fallback does)
};

/// Opens `relative`, a path below the folder `rootFd` refers to (no leading "/"), with `flags`
/// (O_CLOEXEC and O_NOCTTY are added). The kernel resolution refuses ".." above the folder,
/// absolute symbolic links and links that lead out of it or through /proc's magic links; the
/// component walk refuses every ".." and every symbolic link. Returns the descriptor, or -1 with
/// errno set (EXDEV or ELOOP for a path that would leave the folder).
int OpenBeneath(int rootFd, std::string_view relative, int flags,
                BeneathWalk walk = BeneathWalk::Kernel);

} // namespace ferrisk
