// Opening the file index where the configuration keeps it: the embedded SQLite database in the
// data folder (the default), or the tables of a shared PostgreSQL server, so that one machine's
// scheduled crawls answer the searches of a whole team.
#pragma once

#include "index/file_index.h"

#include <memory>
#include <optional>
#include <string>

namespace ferrisk {

class TConfig;

/// Opens (and creates, or brings up to the current schema) the index in the PostgreSQL database
/// that `conninfo` names (a libpq connection string: "host=... dbname=..." or a postgresql://
/// address). Its tables live in the schema "ferrisk". An unreachable server, a refused log-on or
/// a newer schema fail with a message that names the server (never a password); `store` is then
/// null. A writer waits up to `lockTimeoutMs` for rows another writer holds.
Status OpenPostgresIndex(const std::string& conninfo, std::unique_ptr<IndexStore>& store,
                         int lockTimeoutMs = 10000);

/// Why `conninfo` cannot name an index server, or nothing when it can: a connection string that
/// carries a password is refused as the configuration dialog refuses it (the configuration is no
/// place for one; ~/.pgpass is), and one that libpq cannot read is refused too.
std::optional<std::string> IndexServerUnusable(const std::string& conninfo);

/// Opens the index that `indexServer` names: the embedded database at DefaultIndexPath() when it
/// is empty, otherwise the PostgreSQL server of that connection string.
Status OpenIndex(const std::string& indexServer, std::unique_ptr<IndexStore>& store,
                 int busyTimeoutMs = 10000);

/// The same for the index of `config` (its INDEXSERVER).
Status OpenIndex(const TConfig& config, std::unique_ptr<IndexStore>& store,
                 int busyTimeoutMs = 10000);

/// Where `indexServer` keeps the index, for people: the database file's path, or the server's
/// address without any password.
std::string IndexLocation(const std::string& indexServer);

} // namespace ferrisk
