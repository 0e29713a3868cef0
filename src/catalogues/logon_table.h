// LogonTable: a catalogue table of log-on rows (a resource name, a user and a password), written
// to its file after every change, merged with what other programs wrote there (RowEdits). The
// network credentials and the FTP servers are both kept so.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/row_change.h"
#include "catalogues/row_edits.h"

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
    std::string password;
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
    /// Sets up the table (mode 0600: passwords are kept in plain text) and loads `fileName` from
    /// the Database folder when it exists. `extra` are further String columns after the
    /// password; a file written before they existed loads with them empty.
    LogonTable(std::string_view fileName, const LogonColumns& columns,
               std::vector<CatalogueColumn> extra = {});

    /// Empty when the file was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Reads the file again, so that rows other programs wrote meanwhile show; gives LoadProblem.
    const std::string& Reload();
    int Count() const { return table_.recordCount(); }

    /// Appends a row onto the rows the file holds now, writes the file and gives the new row's
    /// ID. Afterwards the table holds what the file holds. `extra` fills the further columns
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
    /// The row at record number `n` (1-based, ID order).
    std::optional<LogonRow> GetByRecNo(int n);

private:
    LogonRow current() const;
    RowEdits::RowWriter writer(const std::string& name, const std::string& user,
                               const std::string& password,
                               const std::vector<std::string>* extra) const;

    LogonColumns columns_;
    std::vector<CatalogueColumn> extra_;
    CatalogTable table_;
    RowEdits edits_{table_};
    std::string loadProblem_;
};

} // namespace ferrisk
