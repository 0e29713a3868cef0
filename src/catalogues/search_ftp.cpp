// The FTP server catalogue kept in ftpservers.tbl.
#include "catalogues/search_ftp.h"

#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {
namespace {

constexpr LogonColumns kColumns{"HOST", 255, "USER", 50, "PASSWORD", 50};

std::optional<TSearchFTP::Server> serverOf(const std::optional<LogonRow>& row) {
    if (!row)
        return std::nullopt;
    return TSearchFTP::Server{row->id, row->name, row->user, row->password};
}

} // namespace

TSearchFTP::TSearchFTP() : table_(kFileName, kColumns) {}

RowChange TSearchFTP::Add(const std::string& host, const std::string& user,
                          const std::string& password) {
    return table_.Add(host, user, password);
}

RowChange TSearchFTP::Update(std::int32_t id, const std::string& host, const std::string& user,
                             const std::string& password) {
    return table_.Update(id, host, user, password);
}

RowChange TSearchFTP::Delete(std::int32_t id) { return table_.Delete(id); }

std::optional<TSearchFTP::Server> TSearchFTP::FindByHost(const std::string& host) {
    return serverOf(table_.FindByName(host));
}

std::optional<TSearchFTP::Server> TSearchFTP::GetById(std::int32_t id) {
    return serverOf(table_.GetById(id));
}

std::optional<TSearchFTP::Server> TSearchFTP::GetByRecNo(int n) {
    return serverOf(table_.GetByRecNo(n));
}

} // namespace ferrisk
