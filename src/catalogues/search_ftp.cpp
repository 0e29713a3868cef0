// The FTP server catalogue kept in ftpservers.tbl.
#include "catalogues/search_ftp.h"

#include "catalogues/catalogue_table_setup.h"

namespace ferrisk {

TSearchFTP::TSearchFTP() {
    const LoadOutcome outcome = SetUpCatalogueTable(table_, "ftpservers.tbl",
                                                    {
                                                        {"HOST", FieldType::String, 255},
                                                        {"USER", FieldType::String, 50},
                                                        {"PASSWORD", FieldType::String, 50},
                                                    },
                                                    0600);
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

int TSearchFTP::Count() const {
    return table_.recordCount();
}

RowChange TSearchFTP::Add(const std::string& host, const std::string& user,
                          const std::string& password) {
    RowChange change;
    table_.append();
    change.id = table_.asInteger("ID");
    table_.setString("HOST", host);
    table_.setString("USER", user);
    table_.setString("PASSWORD", password);
    table_.post();
    change.write = table_.save();
    return change;
}

RowChange TSearchFTP::Update(std::int32_t id, const std::string& host, const std::string& user,
                             const std::string& password) {
    RowChange change;
    change.id = id;
    if (!table_.locate("ID", std::int64_t{id})) {
        change.found = false;
        return change;
    }
    table_.edit();
    table_.setString("HOST", host);
    table_.setString("USER", user);
    table_.setString("PASSWORD", password);
    table_.post();
    change.write = table_.save();
    return change;
}

RowChange TSearchFTP::Delete(std::int32_t id) {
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

TSearchFTP::Server TSearchFTP::current() const {
    return Server{table_.asInteger("ID"), table_.asString("HOST"), table_.asString("USER"),
                  table_.asString("PASSWORD")};
}

std::optional<TSearchFTP::Server> TSearchFTP::FindByHost(const std::string& host) {
    const std::string wanted = FoldAsciiLetters(host);
    for (table_.first(); !table_.eof(); table_.next()) {
        if (FoldAsciiLetters(table_.asString("HOST")) == wanted)
            return current();
    }
    return std::nullopt;
}

std::optional<TSearchFTP::Server> TSearchFTP::GetById(std::int32_t id) {
    if (!table_.locate("ID", std::int64_t{id}))
        return std::nullopt;
    return current();
}

std::optional<TSearchFTP::Server> TSearchFTP::GetByRecNo(int n) {
    if (!table_.goToRecNo(n))
        return std::nullopt;
    return current();
}

} // namespace ferrisk
