// LogonTable: log-on rows kept in a catalogue table.
#include "catalogues/logon_table.h"

#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {

LogonTable::LogonTable(std::string_view fileName, const LogonColumns& columns,
                       std::vector<CatalogueColumn> extra)
    : columns_(columns), extra_(std::move(extra)) {
    std::vector<CatalogueColumn> all = {
        {columns.name, FieldType::String, columns.nameSize},
        {columns.user, FieldType::String, columns.userSize},
        {columns.password, FieldType::String, columns.passwordSize},
    };
    all.insert(all.end(), extra_.begin(), extra_.end());
    const LoadOutcome outcome = SetUpCatalogueTable(table_, fileName, all, 0600);
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

const std::string& LogonTable::Reload() {
    loadProblem_ = edits_.Refresh().fileProblem;
    return loadProblem_;
}

RowEdits::RowWriter LogonTable::writer(const std::string& name, const std::string& user,
                                       const std::string& password,
                                       const std::vector<std::string>* extra) const {
    return [this, &name, &user, &password, extra](CatalogTable& table) {
        table.setString(columns_.name, name);
        table.setString(columns_.user, user);
        table.setString(columns_.password, password);
        if (!extra)
            return;
        for (std::size_t c = 0; c < extra_.size(); ++c)
            table.setString(extra_[c].name, c < extra->size() ? (*extra)[c] : std::string());
    };
}

RowChange LogonTable::Add(const std::string& name, const std::string& user,
                          const std::string& password, const std::vector<std::string>& extra) {
    return edits_.AddAndWrite(writer(name, user, password, &extra));
}

RowChange LogonTable::Update(std::int32_t id, const std::string& name, const std::string& user,
                             const std::string& password, const std::vector<std::string>* extra) {
    return edits_.UpdateAndWrite(id, writer(name, user, password, extra));
}

RowChange LogonTable::Delete(std::int32_t id) { return edits_.DeleteAndWrite(id); }

LogonRow LogonTable::current() const {
    LogonRow row{table_.asInteger("ID"), table_.asString(columns_.name),
                 table_.asString(columns_.user), table_.asString(columns_.password), {}};
    for (const CatalogueColumn& column : extra_)
        row.extra.push_back(table_.isNull(column.name) ? std::string()
                                                       : table_.asString(column.name));
    return row;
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
