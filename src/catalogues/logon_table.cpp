// LogonTable: log-on rows kept in a catalogue table, their passwords in the keyring or the table.
#include "catalogues/logon_table.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/table_problems.h"

#include <algorithm>

namespace ferrisk {

/// Where a password goes: the value the table keeps (a reference or the password itself), the
/// keyring key when it went to the keyring, and why it did not when a keyring was there.
struct LogonTable::Kept {
    std::string value;
    std::string key;
    std::string problem;
};

LogonTable::LogonTable(std::string_view fileName, const LogonColumns& columns, SecretKind kind,
                       std::vector<CatalogueColumn> extra)
    : columns_(columns), kind_(kind), extra_(std::move(extra)) {
    std::vector<CatalogueColumn> all = {
        {columns.name, FieldType::String, columns.nameSize},
        {columns.user, FieldType::String, columns.userSize},
        {columns.password, FieldType::String, columns.passwordSize},
    };
    all.insert(all.end(), extra_.begin(), extra_.end());
    // The file mode is 0600, and passwords are moved only after this load, so any plain-text
    // passwords an existing file holds are seen by MovePasswordsToKeyring.
    const LoadOutcome outcome = SetUpCatalogueTable(table_, fileName, all, 0600);
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
    MovePasswordsToKeyring();
}

// Refresh replays any pending edits onto the file's rows without writing or clearing them, and
// only its file problem is kept here.
const std::string& LogonTable::Reload() {
    loadProblem_ = edits_.Refresh().fileProblem;
    return loadProblem_;
}

RowEdits::RowWriter LogonTable::writer(const std::string& name, const std::string& user,
                                       const std::string& password,
                                       const std::vector<std::string>* extra) const {
    // The strings are captured by reference, so the writer must run while the caller's arguments
    // live; Add and Update hand it to edits_ within the same call.
    return [this, &name, &user, &password, extra](CatalogTable& table) {
        table.setString(columns_.name, name);
        table.setString(columns_.user, user);
        table.setString(columns_.password, password);
        // A null `extra` leaves the further columns as they are, which Update relies on. Otherwise
        // each further column is set in order and columns past the end of `extra` become empty:
        // with one extra column and `extra` = {}, that column is written as "".
        if (!extra)
            return;
        for (std::size_t c = 0; c < extra_.size(); ++c)
            table.setString(extra_[c].name, c < extra->size() ? (*extra)[c] : std::string());
    };
}

namespace {

// Gives a label such as "Ferrisk password for the file server host (user bob)" for Ftp, or
// "Ferrisk password for PC3" for another kind with no user.
std::string labelOf(SecretKind kind, const std::string& name, const std::string& user) {
    const std::string what = kind == SecretKind::Ftp ? "the file server " : "";
    return "Ferrisk password for " + what + name + (user.empty() ? "" : " (user " + user + ")");
}

} // namespace

LogonTable::Kept LogonTable::keep(const std::string& name, const std::string& user,
                                  const std::string& password) const {
    // An empty password is written as empty and never touches the keyring.
    if (password.empty())
        return {password, {}, {}};
    const KeyringState state = ProbeKeyring();
    std::string why = state.message;
    // Only a ready keyring is tried. A failed store clears the new key first, then its message
    // replaces the probe's as the reason given.
    if (state.kind == KeyringState::Ready) {
        std::string key = NewSecretKey();
        const Status stored = StoreSecret(kind_, key, labelOf(kind_, name, user), password);
        if (stored)
            return {KeyringReference(key), std::move(key), {}};
        (void)ClearSecret(kind_, key); // whatever part of it the keyring kept is of no use
        why = stored.message();
    }
    // A password in the form of a reference would be read back as one.
    if (KeyringReferenceKey(password))
        return {{}, {}, "This password has the form of a reference to the desktop keyring and "
                        "cannot be kept in the table file; choose another password."};
    // No keyring at all keeps the password in plain text with no problem. A keyring that is there
    // but not ready, or that refused the item, keeps it in plain text with the reason and this
    // note.
    if (state.kind == KeyringState::Absent)
        return {password, {}, {}};
    return {password, {},
            why + " The password was kept in " + table_.fileName() +
                " (readable only by you) and moves to the keyring once the keyring can take it."};
}

// Only a stored value in reference form names a keyring item; a plain-text or empty value needs
// nothing removed. Failures are appended to keyringProblem, separated by a blank.
void LogonTable::forget(const std::string& stored, RowChange& change) const {
    const auto key = KeyringReferenceKey(stored);
    if (!key)
        return;
    if (const Status cleared = ClearSecret(kind_, *key); !cleared) {
        const std::string text = "A password Ferrisk no longer uses stays in the desktop keyring "
                                 "(\"" + KeyringReference(*key) + "\"): " + cleared.message();
        change.keyringProblem += (change.keyringProblem.empty() ? "" : " ") + text;
    }
}

RowChange LogonTable::Add(const std::string& name, const std::string& user,
                          const std::string& password, const std::vector<std::string>& extra) {
    const Kept kept = keep(name, user, password);
    // An empty value for a non-empty password is how keep refuses it, and nothing is written then.
    if (kept.value.empty() && !password.empty()) {
        RowChange refused;
        refused.write = Status::Error(kept.problem);
        return refused;
    }
    RowChange change = edits_.AddAndWrite(writer(name, user, kept.value, &extra));
    // If the row was not written, the keyring item just made for it is removed; for a plain-text
    // value forget does nothing.
    if (!change.ok())
        forget(kept.value, change);
    change.keyringProblem = kept.problem + change.keyringProblem;
    return change;
}

RowChange LogonTable::Update(std::int32_t id, const std::string& name, const std::string& user,
                             const std::string& password, const std::vector<std::string>* extra) {
    const std::optional<LogonRow> before = GetById(id);
    // For an ID not in the table, UpdateAndWrite locates nothing and reports `found` false, so no
    // password is kept anywhere.
    if (!before)
        return edits_.UpdateAndWrite(id, writer(name, user, password, extra));
    // GetById left the cursor on this row, so this reads the raw column: a reference, or the
    // password in plain text.
    const std::string stored = table_.asString(columns_.password);
    // The same password kept in the keyring keeps its item there, and so does one the keyring
    // could not give when no other was typed (the dialog showed it empty).
    const bool unread = !before->passwordProblem.empty();
    const bool same = unread ? password.empty() : before->password == password;
    Kept kept{stored, {}, {}};
    // A reference is reused only when the password is the same. A plain-text stored password goes
    // through keep again, so an unchanged one gets another chance to move into a ready keyring.
    if (!KeyringReferenceKey(stored) || !same) {
        kept = keep(name, user, password);
        if (kept.value.empty() && !password.empty()) {
            RowChange refused;
            refused.id = id;
            refused.write = Status::Error(kept.problem);
            return refused;
        }
    }
    RowChange change = edits_.UpdateAndWrite(id, writer(name, user, kept.value, extra));
    // When the value changed and the write succeeded, the old keyring item is removed. When the
    // write failed, the newly made item is removed instead, because the file still refers to the
    // old one.
    if (kept.value != stored)
        forget(change.ok() ? stored : kept.value, change);
    change.keyringProblem = kept.problem + change.keyringProblem;
    return change;
}

RowChange LogonTable::Delete(std::int32_t id) {
    // The stored value is read before deleting, because the row is gone afterwards.
    std::string stored;
    if (table_.locate("ID", std::int64_t{id}))
        stored = table_.asString(columns_.password);
    RowChange change = edits_.DeleteAndWrite(id);
    // If the write failed, the file still refers to the keyring item, so it is kept.
    if (change.ok())
        forget(stored, change);
    return change;
}

int LogonTable::MovePasswordsToKeyring() {
    std::vector<LogonRow> plain;
    // Rows are collected first, because the updates below move the table cursor.
    for (table_.first(); !table_.eof(); table_.next()) {
        LogonRow row = current();
        if (!row.password.empty() && !KeyringReferenceKey(row.password))
            plain.push_back(std::move(row));
    }
    if (plain.empty() || ProbeKeyring().kind != KeyringState::Ready)
        return 0;
    std::vector<std::pair<std::int32_t, std::string>> moved; // row ID and keyring key
    for (const LogonRow& row : plain) {
        std::string key = NewSecretKey();
        const Status stored = StoreSecret(kind_, key, labelOf(kind_, row.name, row.user),
                                          row.password);
        // The loop stops at the first failure; passwords stored before it are still written below.
        if (!stored) {
            (void)ClearSecret(kind_, key);
            NoteTableProblem("The passwords in " + table_.fileName() +
                             " could not all be moved to the desktop keyring and stay in the "
                             "file: " + stored.message());
            break;
        }
        const std::string reference = KeyringReference(key);
        // UpdateIfUnchanged records the old value, so the replay skips a row whose password
        // another program changed in the file meanwhile.
        edits_.UpdateIfUnchanged(row.id, [this, &reference](CatalogTable& table) {
            table.setString(columns_.password, reference);
        });
        moved.emplace_back(row.id, std::move(key));
    }
    if (moved.empty())
        return 0;
    // All references are written together in one file write.
    const EditsWritten written = edits_.Write();
    int count = 0;
    // A move counts only if the file was written, the row still exists and its password was not
    // changed meanwhile. Otherwise the keyring copy is removed.
    for (const auto& [id, key] : moved) {
        const bool kept = written.write.ok() && !written.Gone(id) &&
                          std::find(written.changedMeanwhile.begin(), written.changedMeanwhile.end(),
                                    id) == written.changedMeanwhile.end();
        if (kept)
            ++count;
        else
            (void)ClearSecret(kind_, key); // the file keeps its own password for this row
    }
    if (!written.write.ok())
        NoteTableProblem("The passwords in " + table_.fileName() +
                         " stay in the file, as it could not be rewritten without them: " +
                         written.write.message());
    return count;
}

LogonRow LogonTable::current() const {
    // The password is read raw and may be a reference; FillPassword resolves it.
    LogonRow row{table_.asInteger("ID"), table_.asString(columns_.name),
                 table_.asString(columns_.user), table_.asString(columns_.password), {}, {}};
    for (const CatalogueColumn& column : extra_)
        row.extra.push_back(table_.isNull(column.name) ? std::string()
                                                       : table_.asString(column.name));
    return row;
}

void LogonTable::FillPassword(LogonRow& row) const {
    const auto key = KeyringReferenceKey(row.password);
    if (!key)
        return;
    SecretLookup found = LookupSecret(kind_, *key);
    // When the lookup fails, the reference is replaced by an empty password, so a reference never
    // reaches callers as a password.
    row.password = found.password.value_or(std::string());
    if (found.password)
        return;
    row.passwordProblem = "The password for " + row.name + " is kept in the desktop keyring, " +
                          "which could not give it: " + found.problem;
    NoteTableProblem(row.passwordProblem);
}

std::optional<LogonRow> LogonTable::FindByName(const std::string& name) {
    const std::string wanted = FoldAsciiLetters(name);
    // The scan is linear from the first row in ID order. The cursor is left on the match, or at
    // the end when there is none.
    for (table_.first(); !table_.eof(); table_.next()) {
        if (FoldAsciiLetters(table_.asString(columns_.name)) == wanted) {
            LogonRow row = current();
            FillPassword(row);
            return row;
        }
    }
    return std::nullopt;
}

std::optional<LogonRow> LogonTable::GetById(std::int32_t id) {
    if (!table_.locate("ID", std::int64_t{id}))
        return std::nullopt;
    LogonRow row = current();
    FillPassword(row);
    return row;
}

// With `withPassword` false the row holds the raw column, so callers can compare names without a
// keyring lookup for every row.
std::optional<LogonRow> LogonTable::GetByRecNo(int n, bool withPassword) {
    if (!table_.goToRecNo(n))
        return std::nullopt;
    LogonRow row = current();
    if (withPassword)
        FillPassword(row);
    return row;
}

} // namespace ferrisk
