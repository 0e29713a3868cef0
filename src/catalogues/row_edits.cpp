// Applying a catalogue's row edits onto the current contents of its table file.
#include "catalogues/row_edits.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/table_file_lock.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace ferrisk {

// Maps an ID given in memory to the one the replay gave it in the file; IDs not in `issued` pass
// through unchanged. For example, a row added as 7 while the file had reached 9 is appended as 10,
// so IdNow(7) gives 10.
std::int32_t EditsWritten::IdNow(std::int32_t id) const {
    for (const auto& [inMemory, now] : issued)
        if (inMemory == id)
            return now;
    return id;
}

bool EditsWritten::Gone(std::int32_t id) const {
    return std::find(gone.begin(), gone.end(), id) != gone.end();
}

// knownLastId_ is set only at the first pending edit, so it holds the last ID issued before any of
// them; applyOntoFile keeps IDs up to it issued.
void RowEdits::record(Edit edit, std::int64_t lastIdBefore) {
    if (edits_.empty())
        knownLastId_ = lastIdBefore;
    edits_.push_back(std::move(edit));
}

// The values snapshot includes the ID column, which replay skips so that the file issues its own
// next ID.
std::int32_t RowEdits::Add(const RowWriter& write) {
    const std::int64_t before = table_.lastId();
    table_.append();
    Edit edit;
    edit.kind = Edit::Kind::Add;
    edit.id = table_.asInteger("ID");
    write(table_);
    edit.values = table_.rowValues();
    table_.post();
    const std::int32_t id = edit.id;
    record(std::move(edit), before);
    return id;
}

bool RowEdits::Update(std::int32_t id, const RowWriter& write) {
    return update(id, write, false);
}

bool RowEdits::UpdateIfUnchanged(std::int32_t id, const RowWriter& write) {
    return update(id, write, true);
}

bool RowEdits::update(std::int32_t id, const RowWriter& write, bool onlyIfUnchanged) {
    if (!table_.locate("ID", std::int64_t{id}))
        return false;
    const std::vector<FieldValue> before = table_.rowValues();
    table_.edit();
    write(table_);
    Edit edit;
    edit.kind = Edit::Kind::Update;
    edit.id = id;
    edit.values = table_.rowValues();
    table_.post();
    // Only the columns the writer changed are recorded, so a replay overwrites just those and
    // keeps what other programs wrote to the other columns. A writer that changed nothing leaves
    // the list empty, and replay then reports no change.
    for (std::size_t c = 0; c < before.size(); ++c)
        if (!(edit.values[c] == before[c]))
            edit.columns.push_back(static_cast<int>(c));
    if (onlyIfUnchanged)
        edit.before = before;
    record(std::move(edit), table_.lastId());
    return true;
}

bool RowEdits::Delete(std::int32_t id) {
    if (!table_.locate("ID", std::int64_t{id}))
        return false;
    table_.deleteCurrent();
    Edit edit;
    edit.kind = Edit::Kind::Delete;
    edit.id = id;
    record(std::move(edit), table_.lastId());
    return true;
}

// The boolean column is set true on the row with `id` and false on every other row, and the cursor
// is left on the first row.
void RowEdits::markOnly(const std::string& column, std::int32_t id) {
    for (table_.first(); !table_.eof(); table_.next()) {
        table_.edit();
        table_.setBoolean(column, table_.asInteger("ID") == id);
        table_.post();
    }
    table_.first();
}

void RowEdits::MarkOnly(std::string column, std::int32_t id) {
    markOnly(column, id);
    Edit edit;
    edit.kind = Edit::Kind::MarkOnly;
    edit.id = id;
    edit.column = std::move(column);
    record(std::move(edit), table_.lastId());
}

// Gives whether the table changed, which decides if the file is saved. A missing row is listed in
// `gone`, and a guarded update whose columns differ from their old values is listed in
// `changedMeanwhile`.
bool RowEdits::replay(Edit& edit, EditsWritten& out) {
    if (edit.kind == Edit::Kind::Add) {
        table_.append();
        const std::int32_t id = table_.asInteger("ID");
        const int idColumn = table_.fieldIndex("ID");
        // Every value except the ID is copied onto a freshly appended row, which takes the next ID
        // free in the file.
        for (std::size_t c = 0; c < edit.values.size(); ++c)
            if (static_cast<int>(c) != idColumn)
                table_.setValueAt(static_cast<int>(c), edit.values[c]);
        table_.post();
        out.issued.emplace_back(edit.id, id);
        edit.id = id;
        return true;
    }
    // Edits that name a row added before them follow that row to its new ID.
    edit.id = out.IdNow(edit.id);
    if (edit.kind == Edit::Kind::MarkOnly) {
        markOnly(edit.column, edit.id);
        return true;
    }
    if (!table_.locate("ID", std::int64_t{edit.id})) {
        out.gone.push_back(edit.id);
        return false;
    }
    if (edit.kind == Edit::Kind::Delete) {
        table_.deleteCurrent();
        return true;
    }
    if (!edit.before.empty()) {
        const std::vector<FieldValue> now = table_.rowValues();
        for (int c : edit.columns) {
            const auto at = static_cast<std::size_t>(c);
            if (at >= now.size() || !(now[at] == edit.before[at])) {
                out.changedMeanwhile.push_back(edit.id);
                return false;
            }
        }
    }
    table_.edit();
    for (int c : edit.columns)
        table_.setValueAt(c, edit.values[static_cast<std::size_t>(c)]);
    table_.post();
    return !edit.columns.empty();
}

EditsWritten RowEdits::applyOntoFile(bool write) {
    EditsWritten out;
    const std::string path = table_.fileName();
    std::optional<TableFileLock> lock;
    if (write) {
        lock.emplace(path);
        // When the lock cannot be taken, the file is not written and the pending edits are
        // dropped, so no later Write replays them.
        if (!lock->Held()) {
            out.write = Status::Error(lock->Problem() + ", so \"" + path + "\" was not written.");
            edits_.clear();
            return out;
        }
    }
    struct stat st {};
    // No file to read: the rows in memory are saved as they are.
    if (::stat(path.c_str(), &st) != 0) {
        // Nothing to merge with: the rows in memory, with the edits in them, are the table.
        if (write) {
            out.write = table_.save();
            edits_.clear();
        }
        return out;
    }
    // IDs that this table knew to be issued stay issued, also when the file was replaced by an
    // older or damaged one: a reference to such an ID must not come to mean another row.
    const std::int64_t known = edits_.empty() ? table_.lastId() : knownLastId_;
    const LoadOutcome outcome = table_.load();
    out.fileProblem = LoadProblemText(outcome, path);
    // noteIssuedId is given the last ID known before the load, so a new row gets a higher ID even
    // if the loaded file ends lower.
    table_.noteIssuedId(known);
    knownLastId_ = table_.lastId();
    bool changed = false;
    for (Edit& edit : edits_)
        changed = replay(edit, out) || changed;
    table_.first();
    if (write) {
        // A replay that changed nothing does not rewrite the file.
        if (changed)
            out.write = table_.save();
        edits_.clear();
    }
    return out;
}

EditsWritten RowEdits::Write() {
    return applyOntoFile(true);
}

// Nothing is locked or saved, and the edits stay pending, so a later Write replays them again onto
// the file read then.
EditsWritten RowEdits::Refresh() {
    return applyOntoFile(false);
}

RowChange RowEdits::writeChange(bool made, std::int32_t id) {
    RowChange change;
    change.id = id;
    // An edit that found no row in memory never touches the file.
    if (!made) {
        change.found = false;
        return change;
    }
    const EditsWritten written = Write();
    // The ID is mapped for an added row, whose ID in the file can differ from the one it had in
    // memory.
    change.id = written.IdNow(id);
    change.found = !written.Gone(change.id);
    change.write = written.write;
    change.fileProblem = written.fileProblem;
    return change;
}

RowChange RowEdits::AddAndWrite(const RowWriter& write) {
    return writeChange(true, Add(write));
}

RowChange RowEdits::UpdateAndWrite(std::int32_t id, const RowWriter& write) {
    return writeChange(Update(id, write), id);
}

RowChange RowEdits::DeleteAndWrite(std::int32_t id) {
    return writeChange(Delete(id), id);
}

} // namespace ferrisk
