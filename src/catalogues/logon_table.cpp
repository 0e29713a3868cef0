// LogonTable: log-on rows kept in a catalogue table.
#include "catalogues/logon_table.h"

#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {

LogonTable::LogonTable(std::string_view fileName, const LogonColumns& columns)
    : columns_(columns) {
    const LoadOutcome outcome = SetUpCatalogueTable(table_, fileName,
                                                    {
                                                        {columns.name, FieldType::String, columns.nameSize},
                                                        {columns.user, FieldType::String, columns.userSize},
                                                        {columns.password, FieldType::String, columns.passwordSize},
                                                    },
                                                    0600);
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

void LogonTable::write(const std::string& name, const std::string& user,
                       const std::string& password) {
    table_.setString(columns_.name, name);
    table_.setString(columns_.user, user);
    table_.setString(columns_.password, password);
    table_.post();
}

RowChange LogonTable::Add(const std::string& name, const std::string& user,
                          const std::string& password) {
    RowChange change;
    table_.append();
    change.id = table_.asInteger("ID");
    write(name, user, password);
    change.write = table_.save();
    return change;
}

RowChange LogonTable::Update(std::int32_t id, const std::string& name, const std::string& user,
                             const std::string& password) {
    RowChange change;
    change.id = id;
    if (!table_.locate("ID", std::int64_t{id})) {
        change.found = false;
        return change;
    }
    table_.edit();
    write(name, user, password);
    change.write = table_.save();
    return change;
}

RowChange LogonTable::Delete(std::int32_t id) { return DeleteRowById(table_, id); }

LogonRow LogonTable::current() const {
    return LogonRow{table_.asInteger("ID"), table_.asString(columns_.name),
                    table_.asString(columns_.user), table_.asString(columns_.password)};
}

std::optional<LogonRow> LogonTable::FindByName(const std::string& name) {
    const std::string wanted = FoldAsciiLetters(name);
    for (table_.first(); !table_.eof(); table_.next()) {
        if (FoldAsciiLetters(table_.asString(columns_.name)) == wanted)
            return current();
    }
    return std::nullopt;
}

std::optional<LogonRow> LogonTable::GetById(std::int32_t id) {
    if (!table_.locate("ID", std::int64_t{id}))
        return std::nullopt;
    return current();
}

std::optional<LogonRow> LogonTable::GetByRecNo(int n) {
    if (!table_.goToRecNo(n))
        return std::nullopt;
    return current();
}

} // namespace ferrisk
