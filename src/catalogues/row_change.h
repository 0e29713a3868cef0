// The outcome of a catalogue operation that changes a row and writes the table file at once.
#pragma once

#include "catalogues/status.h"

#include <cstdint>

namespace ferrisk {

/// What an append, update or delete did: whether the row was there, its ID, and how writing the
/// table file went. Nothing is changed when `found` is false.
struct RowChange {
    bool found = true;    ///< false when no row had the given ID; nothing was changed
    std::int32_t id = -1; ///< ID of the row appended, updated or deleted
    Status write;         ///< writing the table file; an error names the file and the reason

    /// True when the row was there and the file was written.
    bool ok() const { return found && write.ok(); }
    explicit operator bool() const { return ok(); }
};

} // namespace ferrisk
