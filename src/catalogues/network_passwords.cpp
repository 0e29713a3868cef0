// The network credentials catalogue kept in netpath.tbl.
#include "catalogues/network_passwords.h"

#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {

TNetworkPasswords::TNetworkPasswords() {
    const LoadOutcome outcome = SetUpCatalogueTable(table_, "netpath.tbl",
                                                    {
                                                        {"COMPNAME", FieldType::String, 255},
                                                        {"USERNAME", FieldType::String, 30},
                                                        {"PASSWORD", FieldType::String, 30},
                                                    },
                                                    0600);
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

int TNetworkPasswords::Count() const {
    return table_.recordCount();
}

RowChange TNetworkPasswords::Add(const std::string& computer, const std::string& user,
                                 const std::string& password) {
    RowChange change;
    table_.append();
    change.id = table_.asInteger("ID");
    table_.setString("COMPNAME", computer);
    table_.setString("USERNAME", user);
    table_.setString("PASSWORD", password);
    table_.post();
    change.write = table_.save();
    return change;
}

RowChange TNetworkPasswords::Update(std::int32_t id, const std::string& computer,
                                    const std::string& user, const std::string& password) {
    RowChange change;
    change.id = id;
    if (!table_.locate("ID", std::int64_t{id})) {
        change.found = false;
        return change;
    }
    table_.edit();
    table_.setString("COMPNAME", computer);
    table_.setString("USERNAME", user);
    table_.setString("PASSWORD", password);
    table_.post();
    change.write = table_.save();
    return change;
}

RowChange TNetworkPasswords::Delete(std::int32_t id) {
    RowChange change;
    change.id = id;
    if (!table_.locate("ID", std::int64_t{id})) {
        change.found = false;
        return change;
    }
    table_.deleteCurrent();
    change.write = table_.save();
    return change;
}

TNetworkPasswords::Entry TNetworkPasswords::current() const {
    return Entry{table_.asInteger("ID"), table_.asString("COMPNAME"), table_.asString("USERNAME"),
                 table_.asString("PASSWORD")};
}

std::optional<TNetworkPasswords::Entry> TNetworkPasswords::FindByComputer(const std::string& name) {
    const std::string wanted = FoldAsciiLetters(name);
    for (table_.first(); !table_.eof(); table_.next()) {
        if (FoldAsciiLetters(table_.asString("COMPNAME")) == wanted)
            return current();
    }
    return std::nullopt;
}

std::optional<TNetworkPasswords::Entry> TNetworkPasswords::GetByRecNo(int n) {
    if (!table_.goToRecNo(n))
        return std::nullopt;
    return current();
}

} // namespace ferrisk
