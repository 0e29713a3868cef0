// The two stores the index tests run every behaviour on: the embedded SQLite database and a
// PostgreSQL server (started by the test binary on loopback). Header-only.
#pragma once

#include "index/file_index.h"
#include "index/open_index.h"
#include "postgres_test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ferrisk::test {

enum class StoreKind { Sqlite, Postgres };

/// The name a parameterised test gets for its store.
inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

/// Where a test keeps its index: a database file in `folder`, or a fresh database of the test
/// binary's PostgreSQL server (empty when that server is not running: see ServerProblem).
inline std::string NewIndexLocation(StoreKind kind, const std::filesystem::path& folder) {
    if (kind == StoreKind::Sqlite)
        return (folder / "index.sqlite").string();
    auto& server = PostgresTestServer::Shared();
    return server.Problem().empty() ? server.NewDatabase() : std::string();
}

/// Why the store of `kind` cannot be tested here; empty when it can.
inline std::string ServerProblem(StoreKind kind) {
    return kind == StoreKind::Sqlite ? std::string() : PostgresTestServer::Shared().Problem();
}

/// A file entry of a listing: `size` bytes, written 2023-03-15 12:00, archive attribute.
inline DirEntry FileEntry(const std::string& name, std::int64_t size = 1) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.lastWrite = 45000.5;
    entry.attributes = 0x20;
    return entry;
}

/// A subfolder entry of a listing.
inline DirEntry FolderEntry(const std::string& name) {
    DirEntry entry;
    entry.name = name;
    entry.isFolder = true;
    return entry;
}

/// Opens the index at `location` (a file or a connection string).
inline Status OpenStore(StoreKind kind, const std::string& location,
                        std::unique_ptr<IndexStore>& store, int waitMs = 10000) {
    return kind == StoreKind::Sqlite ? OpenSqliteIndex(location, store, waitMs)
                                     : OpenPostgresIndex(location, store, waitMs);
}

} // namespace ferrisk::test
