// Opening the file index where the configuration keeps it: the embedded database or a
// PostgreSQL server, chosen by the index server setting.
#include "index/open_index.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/config.h"
#include "index/postgres_libpq.h"

namespace ferrisk {

using index_postgres::ParsedConninfo;
using index_postgres::ServerName;

// Checks run in order, and the first problem found is returned as text: the shared
// IndexServerProblem check, then whether the string parses as a connection string, then whether it
// sets a password.
std::optional<std::string> IndexServerUnusable(const std::string& conninfo) {
    if (auto problem = IndexServerProblem(conninfo))
        return problem->text;
    const ParsedConninfo parsed(conninfo);
    if (!parsed.options)
        return std::string("The index server setting is not a PostgreSQL connection string "
                           "(key=value pairs such as \"host=db dbname=ferrisk\", or a "
                           "postgresql:// address)");
    if (!parsed.value("password").empty())
        return std::string("The index server must not hold a password: put it in ~/.pgpass.");
    return std::nullopt;
}

Status OpenIndex(const std::string& indexServer, std::unique_ptr<IndexStore>& store,
                 int busyTimeoutMs) {
    // Cleared first, so every early return, including the refused setting below, leaves `store`
    // null.
    store.reset();
    // An empty setting selects the embedded database; the timeout goes to either store unchanged.
    if (indexServer.empty())
        return OpenSqliteIndex(DefaultIndexPath(), store, busyTimeoutMs);
    if (auto problem = IndexServerUnusable(indexServer))
        return Status::Error(*problem);
    return OpenPostgresIndex(indexServer, store, busyTimeoutMs);
}

Status OpenIndex(const TConfig& config, std::unique_ptr<IndexStore>& store, int busyTimeoutMs) {
    return OpenIndex(config.INDEXSERVER, store, busyTimeoutMs);
}

// Only the user, host, port and dbname values reach the display name, so a password in the string
// never shows.
std::string IndexLocation(const std::string& indexServer) {
    if (indexServer.empty())
        return DefaultIndexPath();
    const ParsedConninfo parsed(indexServer);
    return ServerName(parsed.value("user"), parsed.value("host"), parsed.value("port"),
                      parsed.value("dbname"));
}

} // namespace ferrisk
