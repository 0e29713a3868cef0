// LogonTable: a catalogue table of log-on rows (a resource name, a user and a password), written
// to its file after every change. The network credentials and the FTP servers are both kept so.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/row_change.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// One stored log-on.
struct LogonRow {
    std::int32_t id = -1;
    std::string name; ///< the computer, share or host the log-on is for
    std::string user;
    std::string password;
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
    /// the Database folder when it exists.
    LogonTable(std::string_view fileName, const LogonColumns& columns);

    /// Empty when the file was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return loadProblem_; }
    int Count() const { return table_.recordCount(); }

    /// Appends a row, writes the file and gives the new row's ID.
    RowChange Add(const std::string& name, const std::string& user, const std::string& password);
    /// Rewrites the row with `id`; an ID that is not stored changes nothing (`found` false).
    RowChange Update(std::int32_t id, const std::string& name, const std::string& user,
                     const std::string& password);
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
    void write(const std::string& name, const std::string& user, const std::string& password);

    LogonColumns columns_;
    CatalogTable table_;
    std::string loadProblem_;
};

} // namespace ferrisk
