// RowEdits: the row changes a catalogue makes to its table, written by applying them onto the rows
// the table file holds at that moment, under the file's lock. Two programs (or a dialog and
// ferrisk-cli) that change one catalogue thus never write back a stale copy over each other's rows.
#pragma once

#include "base/status.h"
#include "catalogues/catalog_table.h"
#include "catalogues/row_change.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ferrisk {

/// What applying the pending edits onto the table file did.
struct EditsWritten {
    /// Taking the lock and writing the file; an error names the file and the reason.
    Status write;
    /// Empty, or what was wrong with the file when it was read again (it was moved aside, see
    /// LoadOutcome, and the edits went onto an empty table).
    std::string fileProblem;
    /// IDs of rows that an update or delete named but the file no longer held: another program
    /// deleted them. Those edits were dropped.
    std::vector<std::int32_t> gone;
    /// IDs of rows whose UpdateIfUnchanged was dropped because another program had changed one of
    /// the columns it changes.
    std::vector<std::int32_t> changedMeanwhile;
    /// For each added row: the ID it had in memory and the ID it was given from the file.
    std::vector<std::pair<std::int32_t, std::int32_t>> issued;

    /// The ID a row has now that had `id` in memory (the same ID unless it was added).
    std::int32_t IdNow(std::int32_t id) const;
    bool Gone(std::int32_t id) const;
};

/// The journal of one table's changes since it was last read or written: add a row, update the
/// columns of a row by ID, delete a row by ID, mark one row (a boolean column true on one row and
/// false on every other). Each edit is made in memory at once, so the table shows it; writing
/// takes the file's lock (TableFileLock), reads the file again, applies the edits onto its rows
/// and writes it atomically:
///
/// - an added row takes its ID from the file just read (never from the stale copy in memory, and
///   never an ID the file or this table issued before), so every reference by ID stays right;
/// - an update writes only the columns it changed, so another program's change of other columns
///   of the same row stays; an update or delete of a row that the file no longer holds is dropped
///   and reported in `gone`;
/// - a file that is damaged when it is read again is moved aside and reported, as at load;
/// - when the file does not exist, the rows in memory (edits included) are written as they are.
///
/// Edits that could not be written (no lock, a failed write) are reported and not retried; the
/// table in memory keeps them until it is read again. One thread per object, as its table.
class RowEdits {
public:
    /// Fills the columns of the row being appended or edited.
    using RowWriter = std::function<void(CatalogTable&)>;

    /// `table` must outlive this object; its file name and format say which file is written.
    explicit RowEdits(CatalogTable& table) : table_(table) {}

    /// Appends a row in memory and lets `write` fill it; gives the ID issued in memory (writing
    /// may give the row another one, see EditsWritten::IdNow).
    std::int32_t Add(const RowWriter& write);
    /// Lets `write` rewrite the row with `id` in memory; false, and nothing recorded, when the
    /// table holds no such row.
    bool Update(std::int32_t id, const RowWriter& write);
    /// The same, but the update is applied onto the file only while the file's row still holds,
    /// in each column the update changes, what the row held here before it; otherwise it is
    /// dropped and reported in `changedMeanwhile`.
    bool UpdateIfUnchanged(std::int32_t id, const RowWriter& write);
    /// Deletes the row with `id` in memory; false, and nothing recorded, when there is none.
    bool Delete(std::int32_t id);
    /// Sets the boolean `column` true on the row with `id` and false on every other row.
    void MarkOnly(std::string column, std::int32_t id);
    /// True when edits wait to be written.
    bool Pending() const { return !edits_.empty(); }

    /// Writes the pending edits as described above; afterwards the table holds what the file
    /// holds and nothing is pending.
    EditsWritten Write();
    /// Add, Update and Delete followed at once by Write, told as a RowChange: the ID the row has
    /// now, `found` false when the table held no such row or the file no longer did (another
    /// program deleted it; the edit was dropped).
    RowChange AddAndWrite(const RowWriter& write);
    RowChange UpdateAndWrite(std::int32_t id, const RowWriter& write);
    RowChange DeleteAndWrite(std::int32_t id);
    /// Reads the file again and applies the pending edits in memory without writing them; they
    /// stay pending (added rows may have other IDs now, see IdNow). Without a file the table
    /// stays as it is.
    EditsWritten Refresh();

private:
    struct Edit {
        enum class Kind { Add, Update, Delete, MarkOnly };
        Kind kind = Kind::Add;
        std::int32_t id = -1;
        std::vector<FieldValue> values; ///< Add, Update: the row as it was written
        std::vector<int> columns;       ///< Update: the columns the update changed
        std::vector<FieldValue> before; ///< UpdateIfUnchanged: the row before the update
        std::string column;             ///< MarkOnly: the boolean column
    };

    void record(Edit edit, std::int64_t lastIdBefore);
    bool update(std::int32_t id, const RowWriter& write, bool onlyIfUnchanged);
    void markOnly(const std::string& column, std::int32_t id);
    bool replay(Edit& edit, EditsWritten& out);
    RowChange writeChange(bool made, std::int32_t id);
    EditsWritten applyOntoFile(bool write);

    CatalogTable& table_;
    std::vector<Edit> edits_;
    std::int64_t knownLastId_ = -1; // the highest ID the file had issued when the edits began
};

} // namespace ferrisk
