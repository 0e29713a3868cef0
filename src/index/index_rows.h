// What the file index takes as a folder path and a file name, when it writes them and again when
// it answers from them: the index is input like any other (a shared server's index is written
// by every member with the same role), so a row is never trusted to be what a walk listed.
//
// A folder is a canonical path with its trailing separator: a local folder "/a/b/", a folder of
// a share "\\PC\docs\a\", or of a server "ftp://host:21/a/". It holds no "." or ".." component,
// no doubled separator and no control character, and is at most kMaxIndexedFolderBytes long.
// A name is one component: not empty, not "." or "..", without "/" (nor "\" in a share), NUL or
// any other control character, and at most kMaxIndexedNameBytes long.
#pragma once

#include "engine/walk/entry_source.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The longest folder path the index takes, in bytes (the kernel's own PATH_MAX).
inline constexpr std::size_t kMaxIndexedFolderBytes = 4096;
/// The longest file name the index takes, in bytes: room for 255 characters of any script in
/// UTF-8, which no file system of a disk, a share or a server exceeds.
inline constexpr std::size_t kMaxIndexedNameBytes = 1024;

/// Why the index does not take `folder` ("it holds a \"..\" component"), or empty when it does.
std::string IndexedFolderProblem(std::string_view folder);

/// Why the index does not take `name` as a file or folder name in a folder whose separator is
/// `separator`, or empty when it does.
std::string IndexedNameProblem(std::string_view name, char separator);

/// Whether the folder `folder` is `root` or lies below it, comparing whole components: both
/// end in their separator, and a root the index would not take holds nothing. Paths of shares
/// compare without regard to ASCII case, as the servers compare them.
bool FolderWithin(std::string_view folder, std::string_view root);

/// The entries of `folder` that the index takes: `entries` itself when it takes them all, else
/// `kept` filled with them. The entries left out are told in one line (ReportIndexRefusal).
const std::vector<DirEntry>& EntriesTheIndexTakes(const std::string& folder,
                                                  const std::vector<DirEntry>& entries,
                                                  std::vector<DirEntry>& kept);

/// The line that tells a folder the index does not take.
std::string RefusedFolderText(std::string_view folder, std::string_view problem);

/// Tells a row the index left out: on the activity log when it is on, and on standard error.
void ReportIndexRefusal(const std::string& line);

} // namespace ferrisk
