// ColumnSortState: for each of the six result columns, and the "Last seen" column of answers from
// the file index, which way the next sort by it goes.
#pragma once

#include <array>

namespace ferrisk {

class ColumnSortState {
public:
    static constexpr int kColumns = 7;

    /// Every flag off: the next sort by any column is descending.
    void Clear() { flags_.fill(false); }
    /// Flips the flag of `column` and says whether this sort is descending (the flag was off).
    /// Columns outside 0 to 6 give false and change nothing.
    bool Next(int column) {
        if (column < 0 || column >= kColumns)
            return false;
        const bool descending = !flags_[static_cast<std::size_t>(column)];
        flags_[static_cast<std::size_t>(column)] = descending;
        return descending;
    }
    /// The flag of `column` (on: the last sort by it was descending).
    bool Flag(int column) const {
        return column >= 0 && column < kColumns && flags_[static_cast<std::size_t>(column)];
    }

private:
    std::array<bool, kColumns> flags_{};
};

} // namespace ferrisk
