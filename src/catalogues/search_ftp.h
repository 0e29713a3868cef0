// TSearchFTP: the catalogue of known FTP servers (ftpservers.tbl), each with its log-on, which
// configurations pick for searching by ID.
#pragma once

#include "catalogues/logon_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ferrisk {

/// The password given with an anonymous log-on: shaped like an e-mail address, as anonymous FTP
/// servers ask for. The FTP server dialog fills it in when "anonymous" is ticked.
inline constexpr char DefaultAnonymousPassword[] = "ferrisk@example.com";

/// How a file server is spoken to: plain FTP, FTP secured with TLS after "AUTH TLS" on the FTP
/// port (explicit TLS), or SFTP over SSH.
enum class FileProtocol : std::uint8_t { Ftp, Ftps, Sftp };

/// "FTP", "FTPS" or "SFTP": the protocol's name as the table stores it and the dialogs show it.
std::string_view ProtocolName(FileProtocol protocol);
/// The protocol of a stored name, compared without case; an empty name (a row stored before
/// servers had a protocol) is FTP. Nothing for a name that is none of the three.
std::optional<FileProtocol> ProtocolOfName(std::string_view name);
/// "ftp://", "ftps://" or "sftp://": how result names and addresses of the protocol begin.
std::string_view ProtocolScheme(FileProtocol protocol);
/// The protocol whose scheme `address` begins with (with case, as result names are written).
std::optional<FileProtocol> ProtocolOfAddress(std::string_view address);
/// The server ID a line of a configuration's list of FTP servers (LISTFTP) names: a number,
/// blanks around it allowed; nothing for any other line.
std::optional<std::int32_t> ListedServerId(std::string_view line);

/// FTP servers, kept in ID order. Every change is written to ftpservers.tbl at once, with mode
/// 0600 because without a desktop keyring the passwords are stored there in plain text (with one,
/// the file keeps references to the keyring, see LogonTable), and applied onto the rows the file holds
/// at that moment (see RowEdits): a server another program added keeps its row and its ID, so a
/// configuration listing it by ID still finds it. One thread per object.
class TSearchFTP {
public:
    /// One stored server.
    struct Server {
        Server() = default;
        Server(std::int32_t id, std::string host, std::string user, std::string password,
               FileProtocol protocol = FileProtocol::Ftp, std::string folder = {},
               std::string certificate = {})
            : id(id), host(std::move(host)), user(std::move(user)), password(std::move(password)),
              protocol(protocol), folder(std::move(folder)), certificate(std::move(certificate)) {}

        std::int32_t id = -1;
        std::string host; ///< host name or address, without "ftp://"
        std::string user;
        std::string password;
        FileProtocol protocol = FileProtocol::Ftp;
        /// The folder the walk starts in ("/a/b"); empty: the log-on folder ("/" of an FTP
        /// server, the user's home on an SFTP server).
        std::string folder;
        /// FTPS: the SHA-256 fingerprint of a certificate trusted although no authority of the
        /// system vouches for it (a self-signed server); empty: the system's store alone.
        std::string certificate;
        /// SFTP, never stored: a host key the user confirmed for this connection
        /// ("SHA256:..."), accepted and added to known_hosts when the host is not known there.
        std::string acceptedHostKey;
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
    /// Appends a row with every value of `server` (its `id` is not used).
    RowChange Add(const Server& server);
    /// Rewrites every value of the row with `server.id`.
    RowChange Update(const Server& server);
    /// Rewrites the three values of the row with `id` and writes the file, keeping its protocol,
    /// folder and certificate; an ID that is not stored changes nothing (`found` false).
    RowChange Update(std::int32_t id, const std::string& host, const std::string& user,
                     const std::string& password);
    /// Deletes the row with `id` and writes the file; an ID that is not stored changes nothing.
    RowChange Delete(std::int32_t id);
    /// The first row in ID order whose host equals `host` when the letters a to z are compared
    /// without case.
    std::optional<Server> FindByHost(const std::string& host);
    /// The same among the servers spoken to with `protocol`.
    std::optional<Server> FindByHost(const std::string& host, FileProtocol protocol);
    /// The row with `id`; nothing when it is not stored.
    std::optional<Server> GetById(std::int32_t id);
    /// The row at record number `n` (1-based, ID order). Without `withPassword` a password kept
    /// in the desktop keyring is not looked up and `password` holds what the table holds.
    std::optional<Server> GetByRecNo(int n, bool withPassword = true);

private:
    LogonTable table_;
};

} // namespace ferrisk
