// Result names as they come from searches, saved result sets, servers and listings, checked
// before any of them becomes a local path: a name is split on both "\" and "/", since a share
// name may hold either and a crafted file may mix them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// True when a part of `name` between separators ("\" or "/") is "." or "..". Such a name can
/// point outside the folder it seems to be in, so no action takes it.
bool HasDotComponent(std::string_view name);

/// The last part of a result name (after its last "\" or "/"), when the whole name is safe to
/// act on: no "." or ".." part, no NUL, and a last part that is not empty. Nothing otherwise.
std::optional<std::string> SafeResultLeaf(std::string_view name);

/// `folder` joined with `leaf`, when the result lies directly inside `folder` (checked on the
/// lexically normal forms of both); nothing when it would not.
std::optional<std::string> PathInsideFolder(const std::string& folder, std::string_view leaf);

} // namespace ferrisk
