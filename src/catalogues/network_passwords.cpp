// The network credentials catalogue kept in netpath.tbl.
#include "catalogues/network_passwords.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {
namespace {

constexpr LogonColumns kColumns{"COMPNAME", 255, "USERNAME", 30, "PASSWORD", 30};

// Rows stored before names were completed ("PC3\docs") are read in their stored-now form.
std::optional<TNetworkPasswords::Entry> entryOf(const std::optional<LogonRow>& row) {
    // A password the keyring could not give is empty here; the problem was noted.
    if (!row)
        return std::nullopt;
    return TNetworkPasswords::Entry{row->id, AccountResourceName(row->name), row->user,
                                    row->password};
}

} // namespace

TNetworkPasswords::TNetworkPasswords() : table_(kFileName, kColumns, SecretKind::Share) {}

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
    const std::string wanted = FoldAsciiLetters(name);
    for (int n = 1; n <= table_.Count(); ++n) {
        // Names are compared first, so that only the password of the row found is looked up.
        auto row = table_.GetByRecNo(n, false);
        if (row && FoldAsciiLetters(AccountResourceName(row->name)) == wanted) {
            table_.FillPassword(*row);
            return entryOf(row);
        }
    }
    return std::nullopt;
}

std::optional<TNetworkPasswords::Entry> TNetworkPasswords::GetByRecNo(int n, bool withPassword) {
    return entryOf(table_.GetByRecNo(n, withPassword));
}

} // namespace ferrisk
