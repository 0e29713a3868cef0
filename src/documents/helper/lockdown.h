// The confinement of a document helper: what it may still do after it has locked itself down.
#pragma once

#include <string>

namespace ferrisk {

/// Locks the calling process down for reading hostile documents: no new privileges, no new
/// sockets of any family (seccomp), no TCP (Landlock, where the kernel has it) and no writing,
/// creating, renaming or removing of any file (Landlock). Descriptors already open stay usable.
/// Returns what was applied, in words, for the tests and FERRISK_DOCS_DEBUG; a kernel without
/// one of the mechanisms leaves that part out.
std::string LockDown();

} // namespace ferrisk
