// LogonTable: a catalogue table of log-on rows (a resource name, a user and a password), written
// to its file after every change, merged with what other programs wrote there (RowEdits). The
// network credentials and the FTP servers are both kept so. Passwords go to the desktop keyring
// when the session has one that is unlocked (see secret_store.h): the table then keeps a
// reference in the password column, and gives the password from the keyring when a row is read.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/row_change.h"
#include "catalogues/row_edits.h"
#include "catalogues/secret_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// One stored log-on.
struct LogonRow {
    std::int32_t id = -1;
    std::string name; ///< the computer, share or host the log-on is for
    std::string user;
    /// The password, from the keyring when the table keeps a reference to it there.
    std::string password;
    /// Empty, or why the password kept in the keyring could not be read from it; `password` is
    /// empty then. The problem is also noted for the desktop to show (NoteTableProblem).
    std::string passwordProblem;
    /// The values of the table's further columns, in their order (null reads as empty).
    std::vector<std::string> extra;
};

/// Column names and sizes of a log-on table.
struct LogonColumns {
    std::string_view name;
    int nameSize;
    std::string_view user;
    int userSize;
    std::string_view password;
    int passwordSize;
};

class LogonTable {
public:
    /// Sets up the table (mode 0600: without a keyring, passwords are kept in plain text) and
    /// loads `fileName` from the Database folder when it exists. `extra` are further String
    /// columns after the password; a file written before they existed loads with them empty.
    /// `kind` names the table's items in the keyring. When the keyring is ready, passwords the
    /// file holds in plain text are moved into it (see MovePasswordsToKeyring).
    LogonTable(std::string_view fileName, const LogonColumns& columns, SecretKind kind,
               std::vector<CatalogueColumn> extra = {});

    /// Empty when the file was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Reads the file again, so that rows other programs wrote meanwhile show; gives LoadProblem.
    const std::string& Reload();
    int Count() const { return table_.recordCount(); }

    /// Moves the passwords the file holds in plain text into the keyring, when it is there and
    /// unlocked: each is kept there and read back first, then the file is written with references
    /// instead (atomically, and only for rows whose password nobody changed meanwhile). A
    /// password is never taken out of the file unless the keyring gave it back. Gives the number
    /// moved; a keyring that fails on the way is noted (NoteTableProblem) and the rest stay.
    int MovePasswordsToKeyring();

    /// Appends a row onto the rows the file holds now, writes the file and gives the new row's
    /// ID. The password goes to the keyring when it is ready; otherwise into the file, and when a
    /// keyring was there but could not take it, `keyringProblem` says why. Afterwards the table holds what the file holds. `extra` fills the further columns
    /// in order (those not given stay empty).
    RowChange Add(const std::string& name, const std::string& user, const std::string& password,
                  const std::vector<std::string>& extra = {});
    /// Rewrites the row with `id` in the file as it is now; an ID that is not stored (here, or in
    /// the file any more) changes nothing (`found` false). Further columns are rewritten only
    /// when `extra` is given.
    RowChange Update(std::int32_t id, const std::string& name, const std::string& user,
                     const std::string& password, const std::vector<std::string>* extra = nullptr);
    /// Deletes the row with `id`; an ID that is not stored changes nothing (`found` false).
    RowChange Delete(std::int32_t id);
    /// The first row in ID order whose name equals `name` with the letters a to z compared
    /// without case.
    std::optional<LogonRow> FindByName(const std::string& name);
    std::optional<LogonRow> GetById(std::int32_t id);
    /// The row at record number `n` (1-based, ID order). Without `withPassword` a password kept
    /// in the keyring is not looked up (the row holds what the table holds, maybe a reference),
    /// for callers that only compare names; FillPassword completes such a row.
    std::optional<LogonRow> GetByRecNo(int n, bool withPassword = true);
    /// Replaces a reference to the keyring in `row.password` by the password kept there, or, when
    /// the keyring cannot give it, by an empty password with `passwordProblem` set and noted.
    void FillPassword(LogonRow& row) const;

private:
    struct Kept;
    LogonRow current() const;
    Kept keep(const std::string& name, const std::string& user, const std::string& password) const;
    void forget(const std::string& stored, RowChange& change) const;
    RowEdits::RowWriter writer(const std::string& name, const std::string& user,
                               const std::string& password,
                               const std::vector<std::string>* extra) const;

    LogonColumns columns_;
    SecretKind kind_;
    std::vector<CatalogueColumn> extra_;
    CatalogTable table_;
    RowEdits edits_{table_};
    std::string loadProblem_;
};

} // namespace ferrisk
