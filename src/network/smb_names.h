// Checks and conversions of names that SMB servers report and that share paths are made of.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// True when a name a server reported (a file, folder, share, workgroup or computer) can be
/// used as one component of a "\\HOST\SHARE\dir" path: not empty, not "." or "..", and without
/// "\\", "/", NUL or other control characters. Servers are not trusted: a name such as "..\x"
/// or "a\b" would otherwise point the walk somewhere else.
bool IsSafeSmbName(std::string_view name);

/// A share path taken apart: "\\HOST\SHARE\dir\sub\" gives host "HOST", share "SHARE" and the
/// folders {"dir", "sub"}; "\\HOST" gives only the host.
struct SmbPathParts {
    std::string host;
    std::string share;
    std::vector<std::string> folders;
    /// The folders joined with "\\" ("dir\\sub"), as the helper protocol carries them.
    std::string Rest() const;
};

/// Splits a path of the "\\HOST[\SHARE[\dir...]]" form. Empty components (doubled or trailing
/// backslashes) are dropped. Fails (returns false) for a text without the two leading
/// backslashes, without a host, or with a "." or ".." component.
bool SplitSmbPath(std::string_view path, SmbPathParts& parts);

/// Turns "\\HOST\SHARE\dir", "//HOST/SHARE/dir" or "smb://HOST/SHARE/dir" (percent-escapes
/// decoded) into "\\HOST\SHARE\dir" with no trailing backslash. Fails with a one-line reason for
/// a target without a host, with "." or ".." or control characters in it, or with a user or
/// port inside an smb:// address (those have options of their own).
std::optional<std::string> ShareTargetToUnc(std::string_view target, std::string& error);

} // namespace ferrisk
