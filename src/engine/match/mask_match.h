// File mask matching: the test of a file name against the run's masks, in the two flavours that
// Ferrisk uses (the directory-enumeration rule for inclusive masks of share and local files, and
// the plain rule with character sets for exclusive masks and for every FTP mask).
#pragma once

#include "base/status.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// Which wildcard rule a mask follows.
enum class MaskFlavour {
    /// The rule of a directory enumeration: "*.*" matches every name, with or without a dot,
    /// "*." matches names without a dot, "name.*" also matches "name". Brackets are plain
    /// characters.
    Enumeration,
    /// "*" any run, "?" exactly one character, "[a-f]" / "[!0-9]" character sets; "*.*" needs a
    /// dot. A "[" without its "]" makes the mask malformed.
    Plain,
};

/// The answer of a mask match or mask test: whether the name is taken, or why the masks could
/// not be used (a malformed mask). `taken` is false whenever `status` is a failure.
struct MaskResult {
    bool taken = false;
    Status status;
};

/// A mask parsed once, for matching many names: the walkers compile each mask of a run once
/// instead of parsing it for every file.
class CompiledMask {
public:
    CompiledMask(std::string_view mask, MaskFlavour flavour);
    /// Failure for a malformed mask (only Plain masks can be malformed).
    const Status& status() const { return status_; }
    /// True when the name matches, ignoring letter case; always false for an empty or malformed
    /// mask.
    bool Matches(std::string_view name) const;

private:
    struct Tokens;
    std::shared_ptr<Tokens> tokens_;
    Status status_;
    bool usable_ = false;
};

/// Checks that a mask can be used in the given flavour (only Plain masks can be malformed).
Status ValidateMask(std::string_view mask, MaskFlavour flavour);

/// Matches one name against one mask, ignoring letter case. An empty mask matches no name.
MaskResult MatchesMask(std::string_view name, std::string_view mask, MaskFlavour flavour);

/// The mask test of a file name: inclusive, the name is taken when it matches at least one mask;
/// exclusive, when it matches none. Every mask is checked for being well-formed first, so a
/// malformed mask fails the test for every name, whatever the order of the masks.
MaskResult MaskTest(std::string_view name, const std::vector<std::string>& masks, bool inclusive,
                    MaskFlavour flavour);

} // namespace ferrisk
