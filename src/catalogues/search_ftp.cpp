// The FTP server catalogue kept in ftpservers.tbl.
#include "catalogues/search_ftp.h"

#include "catalogues/catalogue_table_setup.h"

#include <charconv>

namespace ferrisk {
namespace {

// The host, user and password column names, each followed by its length.
constexpr LogonColumns kColumns{"HOST", 255, "USER", 50, "PASSWORD", 50};

// Columns added after the first three; files written before them load as plain FTP servers
// searched from their root.
std::vector<CatalogueColumn> extraColumns() {
    // The order protocol, folder, certificate must stay in step with the extra.at indexes in
    // serverOf and with extraValues.
    return {{"PROTOCOL", FieldType::String, 8},
            {"FOLDER", FieldType::String, 255},
            {"CERTFINGERPRINT", FieldType::String, 100}};
}

std::optional<TSearchFTP::Server> serverOf(const std::optional<LogonRow>& row) {
    // A row that was not found gives no server.
    if (!row)
        return std::nullopt;
    TSearchFTP::Server server{row->id, row->name, row->user, row->password};
    // A protocol this build does not know (written by a newer one) is not guessed at: such a
    // server is left out rather than searched with the wrong protocol.
    const auto protocol = ProtocolOfName(row->extra.at(0));
    if (!protocol)
        return std::nullopt;
    server.protocol = *protocol;
    server.folder = row->extra.at(1);
    server.certificate = row->extra.at(2);
    return server;
}

// The values are written in extraColumns order: the protocol name, the folder, then the
// certificate fingerprint.
std::vector<std::string> extraValues(const TSearchFTP::Server& server) {
    return {std::string(ProtocolName(server.protocol)), server.folder, server.certificate};
}

} // namespace

// Ftp, and any value outside the three cases, falls through to "FTP".
std::string_view ProtocolName(FileProtocol protocol) {
    switch (protocol) {
    case FileProtocol::Ftps:
        return "FTPS";
    case FileProtocol::Sftp:
        return "SFTP";
    case FileProtocol::Ftp:
        break;
    }
    return "FTP";
}

std::optional<FileProtocol> ProtocolOfName(std::string_view name) {
    // After FoldAsciiLetters the name is compared with upper-case names, so "sftp" gives Sftp, ""
    // gives Ftp and "scp" gives nothing.
    const std::string folded = FoldAsciiLetters(name);
    if (folded.empty() || folded == "FTP")
        return FileProtocol::Ftp;
    if (folded == "FTPS")
        return FileProtocol::Ftps;
    if (folded == "SFTP")
        return FileProtocol::Sftp;
    return std::nullopt;
}

std::optional<std::int32_t> ListedServerId(std::string_view line) {
    // Bytes up to 0x20 (space and control characters) are trimmed from both ends. The rest must be
    // one whole decimal int32, so " 42\r\n" gives 42, "-3" gives -3, and "42x", "+42" or
    // "99999999999" give nothing.
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 0x20)
        line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20)
        line.remove_suffix(1);
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
    if (line.empty() || ec != std::errc() || end != line.data() + line.size())
        return std::nullopt;
    return id;
}

std::string_view ProtocolScheme(FileProtocol protocol) {
    switch (protocol) {
    case FileProtocol::Ftps:
        return "ftps://";
    case FileProtocol::Sftp:
        return "sftp://";
    case FileProtocol::Ftp:
        break;
    }
    return "ftp://";
}

std::optional<FileProtocol> ProtocolOfAddress(std::string_view address) {
    for (FileProtocol protocol : {FileProtocol::Ftp, FileProtocol::Ftps, FileProtocol::Sftp})
        if (address.starts_with(ProtocolScheme(protocol)))
            return protocol;
    return std::nullopt;
}

TSearchFTP::TSearchFTP() : table_(kFileName, kColumns, SecretKind::Ftp, extraColumns()) {}

RowChange TSearchFTP::Add(const Server& server) {
    return table_.Add(server.host, server.user, server.password, extraValues(server));
}

RowChange TSearchFTP::Update(const Server& server) {
    const std::vector<std::string> extra = extraValues(server);
    return table_.Update(server.id, server.host, server.user, server.password, &extra);
}

// Builds a Server with ID -1 and the other members at their defaults, then adds it through the
// full overload.
RowChange TSearchFTP::Add(const std::string& host, const std::string& user,
                          const std::string& password) {
    return Add(Server{-1, host, user, password});
}

RowChange TSearchFTP::Update(std::int32_t id, const std::string& host, const std::string& user,
                             const std::string& password) {
    // Unlike the Server overload, no extra column values are passed here.
    return table_.Update(id, host, user, password);
}

RowChange TSearchFTP::Delete(std::int32_t id) { return table_.Delete(id); }

std::optional<TSearchFTP::Server> TSearchFTP::FindByHost(const std::string& host) {
    // A row whose protocol name is unknown gives nothing even when the host matches.
    return serverOf(table_.FindByName(host));
}

std::optional<TSearchFTP::Server> TSearchFTP::FindByHost(const std::string& host,
                                                        FileProtocol protocol) {
    const std::string wanted = FoldAsciiLetters(host);
    // A linear scan by record number. Hosts are compared with ASCII letter case folded, and rows
    // with an unknown protocol are skipped because serverOf returns nothing for them.
    for (int n = 1; n <= Count(); ++n) {
        // Hosts are compared first, so that only the password of the row found is looked up.
        auto row = table_.GetByRecNo(n, false);
        auto server = serverOf(row);
        if (server && server->protocol == protocol && FoldAsciiLetters(server->host) == wanted) {
            table_.FillPassword(*row);
            // The row is converted again after FillPassword, so the returned server carries the
            // password.
            return serverOf(row);
        }
    }
    return std::nullopt;
}

std::optional<TSearchFTP::Server> TSearchFTP::GetById(std::int32_t id) {
    return serverOf(table_.GetById(id));
}

std::optional<TSearchFTP::Server> TSearchFTP::GetByRecNo(int n, bool withPassword) {
    return serverOf(table_.GetByRecNo(n, withPassword));
}

} // namespace ferrisk
