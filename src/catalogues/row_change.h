// The outcome of a catalogue operation that changes a row and writes the table file at once.
#pragma once

#include "base/status.h"

#include <cstdint>
#include <string>

namespace ferrisk {

/// What an append, update or delete did: whether the row was there, its ID, and how writing the
/// table file went. Nothing is changed when `found` is false.
///
/// A change is applied onto the rows the file holds when it is written (see RowEdits), so `found`
/// is also false when another program deleted the row after this one read the table.
struct RowChange {
    bool found = true;    ///< false when no row had the given ID; nothing was changed
    std::int32_t id = -1; ///< ID of the row appended, updated or deleted
    Status write;         ///< writing the table file; an error names the file and the reason
    /// Empty, or what was wrong with the table file when it was read again before the change:
    /// it was damaged, moved aside and the change applied to an empty table.
    std::string fileProblem;
    /// Empty, or what went wrong with the desktop keyring: why a password was kept in the table
    /// file instead (it is not lost), or why a password no longer used could not be removed from
    /// the keyring. The change itself was made as `found` and `write` say.
    std::string keyringProblem;

    /// True when the row was there and the file was written.
    bool ok() const { return found && write.ok(); }
    explicit operator bool() const { return ok(); }
};

} // namespace ferrisk
