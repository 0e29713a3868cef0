// The network credentials catalogue kept in netpath.tbl.
#include "catalogues/network_passwords.h"

namespace ferrisk {
namespace {

constexpr LogonColumns kColumns{"COMPNAME", 255, "USERNAME", 30, "PASSWORD", 30};

std::optional<TNetworkPasswords::Entry> entryOf(const std::optional<LogonRow>& row) {
    if (!row)
        return std::nullopt;
    return TNetworkPasswords::Entry{row->id, row->name, row->user, row->password};
}

} // namespace

TNetworkPasswords::TNetworkPasswords() : table_("netpath.tbl", kColumns) {}

RowChange TNetworkPasswords::Add(const std::string& computer, const std::string& user,
                                 const std::string& password) {
    return table_.Add(computer, user, password);
}

RowChange TNetworkPasswords::Update(std::int32_t id, const std::string& computer,
                                    const std::string& user, const std::string& password) {
    return table_.Update(id, computer, user, password);
}

RowChange TNetworkPasswords::Delete(std::int32_t id) { return table_.Delete(id); }

std::optional<TNetworkPasswords::Entry> TNetworkPasswords::FindByComputer(const std::string& name) {
    return entryOf(table_.FindByName(name));
}

std::optional<TNetworkPasswords::Entry> TNetworkPasswords::GetByRecNo(int n) {
    return entryOf(table_.GetByRecNo(n));
}

} // namespace ferrisk
