// TSearchFTP: the catalogue of known FTP servers (ftpservers.tbl), each with its log-on, which
// configurations pick for searching by ID.
#pragma once

#include "catalogues/logon_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// The password given with an anonymous log-on: shaped like an e-mail address, as anonymous FTP
/// servers ask for. The FTP server dialog fills it in when "anonymous" is ticked.
inline constexpr char DefaultAnonymousPassword[] = "ferrisk@example.com";

/// FTP servers, kept in ID order. Every change is written to ftpservers.tbl at once, with mode
/// 0600 because the passwords are stored in plain text, and applied onto the rows the file holds
/// at that moment (see RowEdits): a server another program added keeps its row and its ID, so a
/// configuration listing it by ID still finds it. One thread per object.
class TSearchFTP {
public:
    /// One stored server.
    struct Server {
        std::int32_t id = -1;
        std::string host; ///< host name or address, without "ftp://"
        std::string user;
        std::string password;
    };

    /// The table file in the Database folder.
    static constexpr std::string_view kFileName = "ftpservers.tbl";

    /// Sets up the table and loads ftpservers.tbl from the Database folder when it exists.
    TSearchFTP();
    TSearchFTP(const TSearchFTP&) = delete;
    TSearchFTP& operator=(const TSearchFTP&) = delete;
    /// Frees the table; does not write the file.
    ~TSearchFTP() = default;

    /// Empty when ftpservers.tbl was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return table_.LoadProblem(); }
    /// Reads ftpservers.tbl again, so that rows other programs wrote meanwhile show; gives
    /// LoadProblem.
    const std::string& Reload() { return table_.Reload(); }

    /// Number of stored servers.
    int Count() const { return table_.Count(); }
    /// Appends a row, writes the file and gives the new row's ID.
    RowChange Add(const std::string& host, const std::string& user, const std::string& password);
    /// Rewrites the three values of the row with `id` and writes the file; an ID that is not
    /// stored changes nothing (`found` false).
    RowChange Update(std::int32_t id, const std::string& host, const std::string& user,
                     const std::string& password);
    /// Deletes the row with `id` and writes the file; an ID that is not stored changes nothing.
    RowChange Delete(std::int32_t id);
    /// The first row in ID order whose host equals `host` when the letters a to z are compared
    /// without case.
    std::optional<Server> FindByHost(const std::string& host);
    /// The row with `id`; nothing when it is not stored.
    std::optional<Server> GetById(std::int32_t id);
    /// The row at record number `n` (1-based, ID order).
    std::optional<Server> GetByRecNo(int n);

private:
    LogonTable table_;
};

} // namespace ferrisk
