// The network credentials catalogue kept in netpath.tbl.
#include "catalogues/network_passwords.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {
namespace {

constexpr LogonColumns kColumns{"COMPNAME", 255, "USERNAME", 30, "PASSWORD", 30};

// SIGNIN, added after the first three columns, says how a row signs in: empty for its user and
// password, "TICKET" for the domain ticket. Files written before it load with it empty, and
// builds without it leave it out when they read the file. A value this build does not know
// signs in with the user and password.
constexpr std::string_view kSignInTicket = "TICKET";

std::vector<CatalogueColumn> extraColumns() {
    return {{"SIGNIN", FieldType::String, 16}};
}

std::vector<std::string> extraValues(bool useTicket) {
    return {useTicket ? std::string(kSignInTicket) : std::string()};
}

// Rows stored before names were completed ("PC3\docs") are read in their stored-now form.
std::optional<TNetworkPasswords::Entry> entryOf(const std::optional<LogonRow>& row) {
    // A password the keyring could not give is empty here; the problem was noted.
    if (!row)
        return std::nullopt;
    return TNetworkPasswords::Entry{row->id, AccountResourceName(row->name), row->user,
                                    row->password, row->extra.at(0) == kSignInTicket};
}

} // namespace

TNetworkPasswords::TNetworkPasswords()
    : table_(kFileName, kColumns, SecretKind::Share, extraColumns()) {}

RowChange TNetworkPasswords::Add(const std::string& computer, const std::string& user,
                                 const std::string& password, bool useTicket) {
    return table_.Add(computer, user, password, extraValues(useTicket));
}

RowChange TNetworkPasswords::Update(std::int32_t id, const std::string& computer,
                                    const std::string& user, const std::string& password,
                                    bool useTicket) {
    const std::vector<std::string> extra = extraValues(useTicket);
    return table_.Update(id, computer, user, password, &extra);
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
