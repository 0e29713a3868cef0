// The file index in a shared PostgreSQL server (libpq): the same tables and meaning as the
// embedded store, in the schema "ferrisk" of the database the connection string names, so that
// one machine's crawls answer many users' searches.
//
// Schema (ferrisk.schema_version holds 3):
//   targets(id, name)                       the share, computer, folder or server
//   folders(id, target_id, parent_id, path, file_count, names, raw_names, details,
//           listing_digest)
//       path as bytes (compared byte by byte); the folder's files in one row, packed as the
//       embedded store packs them (index/folder_packing.h): `names` joined by "\n", `details`
//       their lengths, sizes, attributes and times; `listing_digest` tells whether a listing
//       differs from what the row holds
//   folder_seen(id, last_seen)              when each folder was last listed (a narrow row,
//       updated in place: a folder listed again as it was rewrites nothing else)
// Names that are not all valid UTF-8 keep their bytes in raw_names and a readable copy (U+FFFD
// for each bad sequence) in names; the plain parts of masks are ASCII, so the copy narrows them
// the same. Folders are narrowed through a pg_trgm GIN index on their names' ASCII-lowercased
// form when the extension can be created, otherwise by a scan; the names of the folders found
// are then tested one by one. A row per folder rather than per file makes writing a folder one
// statement and one pass of the trigram index, and the tables a fraction of the size.
//
// One connection per store: a store is used by one thread at a time, as IndexStore asks.
#include "index/open_index.h"

#include "engine/results/result_export.h"
#include "index/folder_packing.h"
#include "index/folder_paths.h"
#include "index/index_rows.h"
#include "index/open_store.h"
#include "index/postgres_libpq.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <utility>

namespace ferrisk {
namespace {

constexpr int kSchemaVersion = 3;
constexpr int kFetchFolders = 500;
constexpr int kFetchFiles = 10000;
// Any number, the same in every Ferrisk: migrations of one database take turns on it.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7040316519011457)";
// A folder's names as the narrowing compares them: ASCII letters lowercased, nothing else
// touched (lower() under the C collation, whatever the database's own; translate() would do the
// same at a hundredth of the speed on a folder's long text, for every write and every row that
// the trigram index's match is checked on).
constexpr const char* kFoldedNames = "lower(names COLLATE pg_catalog.\"C\")";

// Each step brings the schema from the version before it to its own (index + 1): its SQL, then,
// when it says so, the file rows of the first schema packed into their folders' rows, then its
// closing SQL.
struct Migration {
    const char* sql;
    bool packFileRows = false;
    const char* closing = nullptr;
};
const Migration kMigrations[] = {
    // 1: a row per file (a new database passes through it on its way to 2, with no rows).
    {R"sql(
    CREATE TABLE ferrisk.targets(id bigserial PRIMARY KEY, name bytea NOT NULL UNIQUE);
    CREATE TABLE ferrisk.folders(id bigserial PRIMARY KEY, target_id bigint NOT NULL,
                                 parent_id bigint, path bytea NOT NULL UNIQUE,
                                 last_seen bigint NOT NULL);
    CREATE INDEX folders_parent ON ferrisk.folders(parent_id);
    CREATE INDEX folders_seen ON ferrisk.folders(last_seen);
    CREATE TABLE ferrisk.files(folder_id bigint NOT NULL,
                               name text NOT NULL, raw_name bytea, size bigint NOT NULL,
                               mtime double precision NOT NULL, attr bigint NOT NULL);
    CREATE INDEX files_folder ON ferrisk.files(folder_id);
    )sql"},
    // 2: a row per folder, its files packed into it.
    {R"sql(
    ALTER TABLE ferrisk.folders ADD COLUMN file_count integer NOT NULL DEFAULT 0,
                                ADD COLUMN names text NOT NULL DEFAULT '',
                                ADD COLUMN raw_names bytea,
                                ADD COLUMN details bytea NOT NULL DEFAULT '';
    )sql",
     true, R"sql(
    DROP TABLE ferrisk.files;
    ALTER TABLE ferrisk.folders ALTER COLUMN file_count DROP DEFAULT,
                                ALTER COLUMN names DROP DEFAULT,
                                ALTER COLUMN details DROP DEFAULT;
    )sql"},
    // 3: the time a folder was last seen in a narrow table of its own, the listing's digest on
    // the folder's row. Half of each page of folder_seen is left free so that the update of a
    // folder seen again stays on its page.
    {R"sql(
    CREATE TABLE ferrisk.folder_seen(id bigint PRIMARY KEY
                                         REFERENCES ferrisk.folders(id) ON DELETE CASCADE,
                                     last_seen bigint NOT NULL) WITH (fillfactor = 50);
    INSERT INTO ferrisk.folder_seen SELECT id, last_seen FROM ferrisk.folders;
    ALTER TABLE ferrisk.folders DROP COLUMN last_seen, ADD COLUMN listing_digest bytea;
    )sql"},
};
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == kSchemaVersion);

using index_postgres::CopyRows;
using index_postgres::kByteaOid;
using index_postgres::OneLine;
using index_postgres::Params;
using index_postgres::ParsedConninfo;
using index_postgres::Result;
using index_postgres::SendCopy;
using index_postgres::ServerName;

using index_paths::ParentFolder;
using index_paths::PastSubtree;

using index_packing::OnlyHoldingALiteral;
using index_packing::Pack;
using index_packing::PackedFiles;
using index_packing::PackListing;
using index_packing::ListingDigest;
using index_packing::Unpack;

// A folder's joined names as a text: a readable copy, U+FFFD for each sequence that is not
// UTF-8 and for a NUL (which a text cannot hold).
std::string ReadableNames(const std::string& names) {
    std::string readable = ValidUtf8(names);
    for (std::size_t at = 0; (at = readable.find('\0', at)) != std::string::npos;)
        readable.replace(at, 1, "\xEF\xBF\xBD");
    return readable;
}

// A folder's joined names as parameters $n (text) and $n+1 (bytes): the readable copy, and the
// names' own bytes when that copy differs from them (null otherwise).
void AddNames(Params& params, const std::string& names) {
    std::string readable = ReadableNames(names);
    const bool same = readable == names;
    params.text(std::move(readable));
    if (same)
        params.null(kByteaOid);
    else
        params.bytes(names);
}

// The same two values as the columns of a copied row.
void AddNames(CopyRows& row, const std::string& names) {
    const std::string readable = ReadableNames(names);
    row.bytes(readable);
    if (readable == names)
        row.null();
    else
        row.bytes(names);
}

// What a batch in the staging tables does, in order: its targets added when new, its folders'
// rows written (new or seen again; each stays locked until the commit, so two writers of the
// same folder take turns; taken in path order, so two writers lock rows in the same order), and
// the parents of the folders the batch added found, when they came in the same batch.
const char* const kBatchSteps[] = {
    "ANALYZE ferrisk_batch",
    "INSERT INTO ferrisk.targets(name) SELECT DISTINCT target FROM ferrisk_batch "
    "ORDER BY target ON CONFLICT (name) DO NOTHING",
    // The folders whose rows already hold their listing, under the same target and parent. The
    // count and the length of the details are compared too (octet_length reads the length of a
    // compressed value, not the value): a row damaged since is written anew.
    "UPDATE ferrisk_batch s SET changed = false FROM ferrisk.folders f JOIN ferrisk.targets t "
    "ON t.id = f.target_id WHERE f.path = s.path AND f.listing_digest = s.listing_digest AND "
    "t.name = s.target AND f.parent_id IS NOT DISTINCT FROM "
    "(SELECT p.id FROM ferrisk.folders p WHERE p.path = s.parent) AND "
    "f.file_count = s.file_count AND octet_length(f.details) = octet_length(s.details)",
    "INSERT INTO ferrisk.folders(target_id, parent_id, path, file_count, names, raw_names, "
    "details, listing_digest) SELECT t.id, p.id, s.path, s.file_count, s.names, s.raw_names, "
    "s.details, s.listing_digest FROM ferrisk_batch s JOIN ferrisk.targets t "
    "ON t.name = s.target LEFT JOIN ferrisk.folders p ON p.path = s.parent WHERE s.changed "
    "ORDER BY s.path ON CONFLICT (path) DO UPDATE SET target_id = EXCLUDED.target_id, "
    "parent_id = EXCLUDED.parent_id, file_count = EXCLUDED.file_count, names = EXCLUDED.names, "
    "raw_names = EXCLUDED.raw_names, details = EXCLUDED.details, "
    "listing_digest = EXCLUDED.listing_digest",
    "UPDATE ferrisk.folders f SET parent_id = p.id FROM ferrisk_batch s JOIN ferrisk.folders p "
    "ON p.path = s.parent WHERE s.changed AND f.path = s.path AND f.parent_id IS NULL",
    "INSERT INTO ferrisk.folder_seen(id, last_seen) SELECT f.id, s.last_seen FROM ferrisk_batch "
    "s JOIN ferrisk.folders f ON f.path = s.path ORDER BY f.id ON CONFLICT (id) DO UPDATE "
    "SET last_seen = EXCLUDED.last_seen",
};
// The subfolders of the batch's folders that their listings no longer hold (and that the batch
// does not write after their parent).
constexpr const char* kVanishedFolders =
    "SELECT c.path FROM ferrisk_batch s JOIN ferrisk.folders f ON f.path = s.path "
    "JOIN ferrisk.folders c ON c.parent_id = f.id WHERE s.changed AND NOT EXISTS (SELECT 1 FROM ferrisk_listed "
    "l WHERE l.ord = s.ord AND l.path = c.path) AND NOT EXISTS (SELECT 1 FROM ferrisk_batch b "
    "WHERE b.path = c.path AND b.ord > s.ord)";

// Unpack over the folder row `row` of `rows` whose columns from `names` on are names,
// raw_names and details: the names' own bytes are raw_names where they are kept.
bool UnpackFolder(const Result& rows, int row, int names, IndexedFile& file,
                  const std::function<bool(const IndexedFile&)>& each, bool& stopped) {
    return Unpack(rows.bytes(row, rows.isNull(row, names + 1) ? names : names + 1),
                  rows.bytes(row, names + 2), file, each, stopped);
}

// A LIKE pattern that finds `literal` anywhere, in the folded form of kFoldedNames.
std::string ContainsPattern(const std::string& literal) {
    std::string pattern = "%";
    for (char c : literal) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

class PostgresIndex final : public IndexStore {
public:
    PostgresIndex(std::string conninfo, int lockTimeoutMs)
        : conninfo_(std::move(conninfo)), lockTimeoutMs_(std::max(lockTimeoutMs, 1)) {}
    ~PostgresIndex() override { PQfinish(conn_); }

    Status Open() {
        {
            const ParsedConninfo parsed(conninfo_);
            server_ = ServerName(parsed.value("user"), parsed.value("host"), parsed.value("port"),
                                 parsed.value("dbname"));
        }
        // Defaults first: the connection string's own values (expanded from "dbname") win over
        // them, and the encoding after it is always UTF-8.
        const char* keywords[] = {"connect_timeout", "application_name", "dbname",
                                  "client_encoding", nullptr};
        const char* values[] = {"10", "ferrisk", conninfo_.c_str(), "UTF8", nullptr};
        conn_ = PQconnectdbParams(keywords, values, 1);
        if (!conn_)
            return Status::Error("The file index on the " + server_ +
                                 " could not be opened: out of memory");
        if (PQstatus(conn_) != CONNECTION_OK)
            return Status::Error("The file index on the " + server_ +
                                 " could not be opened: " + OneLine(PQerrorMessage(conn_)));
        server_ = ServerName(PQuser(conn_), PQhost(conn_), PQport(conn_), PQdb(conn_));
        // The server's notices ("already exists, skipping") are no news to anyone.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        if (Status s = command("SET lock_timeout = " + std::to_string(lockTimeoutMs_), "be set up");
            !s)
            return s;
        int version = 0;
        if (Status s = readVersion(version); !s)
            return s;
        if (version > kSchemaVersion)
            return newerSchema(version);
        if (version < kSchemaVersion)
            return migrate();
        return Status::Ok();
    }

    Status ReplaceFolder(const FolderListing& listing, std::int64_t seenAt) override {
        const FolderUpdate update{&listing, seenAt};
        return ReplaceFolders(std::span(&update, 1)).front();
    }

    std::vector<Status> ReplaceFolders(std::span<const FolderUpdate> folders) override {
        // The batch is copied into a staging table of the session, then written by a few
        // statements over the whole of it, in one transaction: a handful of round trips a batch
        // instead of several a folder. A folder the index refuses is told before anything is
        // sent; a folder listed twice is written as its later listing.
        std::vector<Status> written(folders.size(), Status::Ok());
        std::vector<std::size_t> sent;
        {
            std::map<std::string, std::size_t> last; // each folder's later listing
            for (std::size_t i = 0; i < folders.size(); ++i) {
                const std::string folder = WithoutCredentials(folders[i].listing->folder);
                if (folder.empty())
                    written[i] = Status::Error("The file index was given a folder without a path");
                else if (const std::string problem = IndexedFolderProblem(folder); !problem.empty())
                    written[i] = Status::Error(RefusedFolderText(folder, problem));
                else
                    last[folder] = i;
            }
            for (const auto& [folder, i] : last)
                sent.push_back(i);
        }
        if (sent.empty())
            return written;
        const auto failAll = [&](const Status& why) {
            for (const std::size_t i : sent)
                written[i] = why;
        };
        if (Status s = reconnect(); !s) {
            failAll(s);
            return written;
        }
        // Two writers that meet on the same rows may be chosen to give way (a deadlock): the
        // one that gave way writes its batch once more.
        Status batch;
        for (int attempt = 0; attempt < 2; ++attempt) {
            lastState_.clear();
            batch = writeBatch(folders, sent);
            if (batch || !mustRetry())
                break;
        }
        if (batch)
            return written;
        // A lost connection loses the batch: it is reported, and the caller writes no more.
        // Any other failure may be one folder's: each is written again in a transaction of its
        // own, so that only the folder that cannot be written is lost.
        if (sent.size() == 1 || PQstatus(conn_) != CONNECTION_OK) {
            failAll(batch);
            return written;
        }
        for (const std::size_t i : sent) {
            const std::vector<std::size_t> one{i};
            lastState_.clear();
            written[i] = writeBatch(folders, one);
        }
        return written;
    }

    Status Candidates(const std::vector<std::string>& literals,
                      const std::function<bool(const IndexedFile&)>& each) override {
        if (Status s = reconnect(); !s)
            return s;
        // The folders whose names hold a literal, in folder order, read through a cursor a few
        // hundred at a time; their names are then tested one by one.
        std::string sql = "DECLARE ferrisk_candidates NO SCROLL CURSOR FOR "
                          "SELECT f.path, coalesce(s.last_seen, 0), f.names, f.raw_names, f.details "
                          "FROM ferrisk.folders f LEFT JOIN ferrisk.folder_seen s ON s.id = f.id";
        Params params;
        for (std::size_t i = 0; i < literals.size(); ++i) {
            sql += std::string(i ? " OR " : " WHERE ") + kFoldedNames + " LIKE $" +
                   std::to_string(i + 1);
            params.text(ContainsPattern(literals[i]));
        }
        sql += " ORDER BY f.id";
        const auto passOn = OnlyHoldingALiteral(literals, each);
        return inTransaction("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&]() -> Status {
            // The cursor is read to its end: planned for the whole answer, not its first rows.
            if (!run("SET LOCAL cursor_tuple_fraction = 1"))
                return failure("cannot be searched");
            if (!Result(params.exec(conn_, sql)).ok())
                return failure("cannot be searched");
            IndexedFile file;
            Status damaged;
            const auto folder = [&](const Result& rows, int r) {
                file.folder = rows.bytes(r, 0);
                file.lastSeen = rows.int64(r, 1);
                bool stopped = false;
                if (!UnpackFolder(rows, r, 2, file, passOn, stopped))
                    damaged = damagedFolder(file.folder);
                return damaged && !stopped;
            };
            const Status read =
                readCursor("ferrisk_candidates", kFetchFolders, "cannot be searched", folder);
            return read ? damaged : read;
        });
    }

    Status Stats(IndexStats& stats) override {
        stats = {};
        if (Status s = reconnect(); !s)
            return s;
        const Result result(Params().exec(
            conn_, "SELECT (SELECT count(*) FROM ferrisk.targets), "
                   "(SELECT count(*) FROM ferrisk.folders), "
                   "(SELECT coalesce(sum(file_count), 0) FROM ferrisk.folders)::int8, "
                   "coalesce((SELECT min(last_seen) FROM ferrisk.folder_seen), 0), "
                   "coalesce((SELECT max(last_seen) FROM ferrisk.folder_seen), 0), "
                   "(SELECT max(version) FROM ferrisk.schema_version)::int8, "
                   "(pg_total_relation_size('ferrisk.targets') + "
                   "pg_total_relation_size('ferrisk.folders') + "
                   "pg_total_relation_size('ferrisk.folder_seen') + "
                   "pg_total_relation_size('ferrisk.schema_version'))::int8"));
        if (!result.ok() || result.rows() != 1)
            return failure("cannot be read");
        stats.targets = result.int64(0, 0);
        stats.folders = result.int64(0, 1);
        stats.files = result.int64(0, 2);
        stats.oldestSeen = result.int64(0, 3);
        stats.newestSeen = result.int64(0, 4);
        stats.schemaVersion = static_cast<int>(result.int64(0, 5));
        stats.diskBytes = result.int64(0, 6);
        return Status::Ok();
    }

    Status Prune(std::int64_t seenBefore, std::int64_t& foldersRemoved) override {
        foldersRemoved = 0;
        if (Status s = reconnect(); !s)
            return s;
        std::int64_t removed = 0;
        Status pruned = inTransaction("BEGIN", [&]() -> Status {
            Params when;
            when.int8(seenBefore);
            const Result folders(
                when.exec(conn_, "DELETE FROM ferrisk.folders WHERE id IN "
                                 "(SELECT id FROM ferrisk.folder_seen WHERE last_seen < $1)"));
            if (!folders.ok())
                return failure("cannot be pruned");
            removed = folders.changed();
            if (!Result(Params().exec(conn_, "DELETE FROM ferrisk.targets t WHERE NOT EXISTS "
                                             "(SELECT 1 FROM ferrisk.folders d "
                                             "WHERE d.target_id = t.id)"))
                     .ok())
                return failure("cannot be pruned");
            return Status::Ok();
        });
        if (pruned)
            foldersRemoved = removed;
        return pruned;
    }

    Status Rebuild() override {
        if (Status s = reconnect(); !s)
            return s;
        // A name index the server could not make before (no pg_trgm then) is made now.
        if (Status s = inTransaction("BEGIN", [&] { return ensureNameIndex(); }); !s)
            return s;
        // Rewrites the tables and their indexes, compacted; the planner's figures made anew.
        return command("VACUUM (FULL, ANALYZE) ferrisk.targets, ferrisk.folders, "
                       "ferrisk.folder_seen",
                       "cannot be rebuilt");
    }

    Status Check() override {
        if (Status s = reconnect(); !s)
            return s;
        const Result result(
            Params().exec(conn_, "SELECT (SELECT count(*) FROM ferrisk.folders d WHERE NOT EXISTS "
                                 "(SELECT 1 FROM ferrisk.targets t WHERE t.id = d.target_id)), "
                                 "(SELECT count(*) FROM ferrisk.schema_version)"));
        if (!result.ok() || result.rows() != 1)
            return failure("cannot be checked");
        std::string problems;
        if (const std::int64_t count = result.int64(0, 0); count != 0)
            problems = std::to_string(count) + " folders without their target";
        if (result.int64(0, 1) != 1)
            problems +=
                (problems.empty() ? "" : "; ") + std::string("the schema version is not one row");
        if (!problems.empty())
            return Status::Error("The file index on the " + server_ + " is damaged: " + problems +
                                 "; rebuild it with ferrisk-cli index rebuild");
        // The packed files of every folder read back whole, as many as the folder counts.
        return inTransaction("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&]() -> Status {
            if (!run("DECLARE ferrisk_check NO SCROLL CURSOR FOR SELECT path, file_count::int8, "
                     "names, raw_names, details FROM ferrisk.folders"))
                return failure("cannot be checked");
            IndexedFile file;
            Status damaged;
            std::int64_t count = 0;
            const std::function<bool(const IndexedFile&)> counted = [&count](const IndexedFile&) {
                return ++count, true;
            };
            const auto folder = [&](const Result& rows, int r) {
                file.folder = rows.bytes(r, 0);
                count = 0;
                bool stopped = false;
                if (!UnpackFolder(rows, r, 2, file, counted, stopped) || count != rows.int64(r, 1))
                    damaged = damagedFolder(file.folder);
                return damaged.ok();
            };
            const Status read =
                readCursor("ferrisk_check", kFetchFolders, "cannot be checked", folder);
            return read ? damaged : read;
        });
    }

private:
    Status damagedFolder(const std::string& folder) const {
        return Status::Error("The file index on the " + server_ + " is damaged (the files of " +
                             folder +
                             " cannot be read); the next crawl of that folder writes them anew");
    }

    Status failure(const std::string& what) {
        const std::string detail = OneLine(PQerrorMessage(conn_));
        if (PQstatus(conn_) == CONNECTION_BAD)
            return Status::Error("The file index on the " + server_ + " is out of reach (" +
                                 detail + ")");
        if (lastState_ == "55P03")
            return Status::Error("The file index on the " + server_ +
                                 " is locked by another writer (" + detail + ")");
        if (lastState_ == "42501")
            return Status::Error("The file index on the " + server_ + " " + what +
                                 ": the server's role lacks a right (" + detail + ")");
        return Status::Error("The file index on the " + server_ + " " + what + ": " + detail);
    }

    // Runs `sql`, keeping the error state of a failure for failure() and the retry.
    bool run(const std::string& sql) {
        const Result result(PQexec(conn_, sql.c_str())); // also a script of several statements
        if (!result.ok())
            lastState_ = result.sqlState();
        return result.ok();
    }
    bool run(const std::string& sql, const Params& params) {
        const Result result(params.exec(conn_, sql));
        if (!result.ok())
            lastState_ = result.sqlState();
        return result.ok();
    }

    Status command(const std::string& sql, const std::string& what) {
        return run(sql) ? Status::Ok() : failure(what);
    }

    // Reads the open cursor `cursor` to its end, `batch` rows a fetch, handing `each` every row
    // (the rows fetched and the row's number); `each` returns false to stop there.
    template <class Each>
    Status readCursor(const std::string& cursor, int batch, const std::string& what, Each&& each) {
        const std::string fetch = "FETCH FORWARD " + std::to_string(batch) + " FROM " + cursor;
        for (;;) {
            const Result rows(Params().exec(conn_, fetch));
            if (!rows.ok())
                return failure(what);
            for (int r = 0; r < rows.rows(); ++r)
                if (!each(rows, r))
                    return Status::Ok();
            if (rows.rows() < batch)
                return Status::Ok();
        }
    }

    // `body` between `begin` and COMMIT; rolled back when it fails.
    template <class Body> Status inTransaction(const std::string& begin, Body&& body) {
        if (!run(begin))
            return failure("cannot be written");
        Status done = body();
        if (done) {
            if (run("COMMIT"))
                return Status::Ok();
            done = failure("cannot be written");
        } else {
            run("ROLLBACK");
        }
        return done;
    }

    // A connection the server ended (a restart, a dead network) is made again before the next
    // operation.
    Status reconnect() {
        lastState_.clear();
        if (PQstatus(conn_) == CONNECTION_OK)
            return Status::Ok();
        PQreset(conn_);
        staged_ = false;
        if (PQstatus(conn_) != CONNECTION_OK)
            return Status::Error("The file index on the " + server_ +
                                 " is out of reach: " + OneLine(PQerrorMessage(conn_)));
        return command("SET lock_timeout = " + std::to_string(lockTimeoutMs_), "be set up");
    }

    Status newerSchema(int version) const {
        return Status::Error("The file index on the " + server_ +
                             " was written by a newer version of Ferrisk (schema " +
                             std::to_string(version) + ")");
    }

    // The schema version the database holds: 0 without the index's tables.
    Status readVersion(int& version) {
        version = 0;
        // Read from the catalog tables with the statement's own snapshot: to_regclass and the
        // like answer from the session's catalog cache, which a run that waited for the
        // migration lock may still hold from before another run made the tables.
        const Result exists(Params().exec(
            conn_, "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace "
                   "n ON n.oid = c.relnamespace WHERE n.nspname = 'ferrisk' AND c.relname = "
                   "'schema_version')"));
        if (!exists.ok() || exists.rows() != 1)
            return failure("cannot be read");
        if (exists.bytes(0, 0) != std::string(1, '\1'))
            return Status::Ok();
        const Result read(Params().exec(
            conn_, "SELECT coalesce(max(version), 0)::int8 FROM ferrisk.schema_version"));
        if (!read.ok() || read.rows() != 1)
            return failure("cannot be read");
        version = static_cast<int>(read.int64(0, 0));
        return Status::Ok();
    }

    Status migrate() {
        return inTransaction("BEGIN", [&]() -> Status {
            // Another Ferrisk may be migrating the same database: one after the other, and the
            // second finds the work done.
            if (!run(kMigrationLock))
                return failure("cannot be set up");
            int version = 0;
            if (Status s = readVersion(version); !s)
                return s;
            if (version > kSchemaVersion)
                return newerSchema(version);
            if (version == kSchemaVersion)
                return Status::Ok();
            if (version == 0) {
                // A DBA may have made the schema and given the role CREATE on it alone.
                const Result schema(Params().exec(
                    conn_, "SELECT NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE "
                           "nspname = 'ferrisk')"));
                if (!schema.ok())
                    return failure("cannot be set up");
                if (schema.rows() == 1 && schema.bytes(0, 0) == std::string(1, '\1') &&
                    !run("CREATE SCHEMA ferrisk"))
                    return setupFailure();
                if (!run("CREATE TABLE ferrisk.schema_version(version integer NOT NULL)") ||
                    !run("INSERT INTO ferrisk.schema_version VALUES (0)"))
                    return setupFailure();
            }
            for (int v = version; v < kSchemaVersion; ++v) {
                const Migration& step = kMigrations[v];
                if (!run(step.sql))
                    return setupFailure();
                if (step.packFileRows)
                    if (Status s = packFileRows(); !s)
                        return s;
                if (step.closing && !run(step.closing))
                    return setupFailure();
            }
            if (!run("UPDATE ferrisk.schema_version SET version = " +
                     std::to_string(kSchemaVersion)))
                return setupFailure();
            return ensureNameIndex();
        });
    }

    // The first schema's rows a file, packed into the rows of their folders (a file whose folder
    // is gone goes with it), inside the migration's transaction.
    Status packFileRows() {
        if (!run("DECLARE ferrisk_files NO SCROLL CURSOR FOR SELECT folder_id, name, raw_name, "
                 "size, mtime, attr FROM ferrisk.files ORDER BY folder_id"))
            return setupFailure();
        std::int64_t folderId = -1;
        PackedFiles packed;
        const auto store = [&] {
            Params row;
            row.int8(folderId).int8(packed.count);
            AddNames(row, packed.names);
            row.bytes(packed.details);
            return run("UPDATE ferrisk.folders SET file_count = $2, names = $3, raw_names = $4, "
                       "details = $5 WHERE id = $1",
                       row);
        };
        bool stored = true;
        const Status read = readCursor(
            "ferrisk_files", kFetchFiles, "cannot be converted", [&](const Result& rows, int r) {
                if (const std::int64_t id = rows.int64(r, 0); id != folderId) {
                    if (folderId >= 0 && !(stored = store()))
                        return false;
                    folderId = id;
                    packed = {};
                }
                Pack(packed, rows.bytes(r, rows.isNull(r, 2) ? 1 : 2), rows.int64(r, 3),
                     rows.real(r, 4), static_cast<std::uint32_t>(rows.int64(r, 5)));
                return true;
            });
        if (!read)
            return read;
        if (!stored || (folderId >= 0 && !store()))
            return failure("cannot be converted");
        return command("CLOSE ferrisk_files", "cannot be converted");
    }

    Status setupFailure() {
        if (lastState_ == "42501")
            return Status::Error(
                "The file index on the " + server_ +
                " cannot be set up: the server's role may not create the schema \"ferrisk\" and "
                "its tables (it needs CREATE on the database, or a DBA creates the schema and "
                "gives the role CREATE on it): " +
                OneLine(PQerrorMessage(conn_)));
        return failure("cannot be set up");
    }

    // The trigram index of the names, inside the caller's transaction. Without the pg_trgm
    // extension (it cannot be created by this role) names are narrowed by a scan instead.
    Status ensureNameIndex() {
        const std::string whereIsTrgm =
            "SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n "
            "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'";
        Result found(Params().exec(conn_, whereIsTrgm));
        if (!found.ok())
            return failure("cannot be set up");
        std::string schema = found.rows() == 1 ? found.bytes(0, 0) : std::string();
        if (schema.empty()) {
            if (!run("SAVEPOINT ferrisk_trgm"))
                return failure("cannot be set up");
            if (!run("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA ferrisk")) {
                if (!run("ROLLBACK TO SAVEPOINT ferrisk_trgm"))
                    return failure("cannot be set up");
                return Status::Ok();
            }
            schema = "ferrisk";
        }
        return command("CREATE INDEX IF NOT EXISTS folders_names_trgm ON ferrisk.folders USING "
                       "gin (" +
                           std::string(kFoldedNames) + " " + schema + ".gin_trgm_ops)",
                       "cannot be set up");
    }

    // Whether the last failure was the server breaking a deadlock or a serialization conflict:
    // the transaction is lost, and writing it again succeeds.
    bool mustRetry() const { return lastState_ == "40P01" || lastState_ == "40001"; }

    // The folders of `folders` at `which` (each folder once), in one transaction.
    Status writeBatch(std::span<const FolderUpdate> folders, const std::vector<std::size_t>& which) {
        if (!staged_) {
            // Tables of this session alone, emptied at each commit.
            if (!run("CREATE TEMP TABLE IF NOT EXISTS ferrisk_batch(ord int4 NOT NULL, "
                     "target bytea NOT NULL, parent bytea, path bytea NOT NULL, "
                     "last_seen int8 NOT NULL, file_count int4 NOT NULL, names text NOT NULL, "
                     "raw_names bytea, details bytea NOT NULL, listing_digest bytea NOT NULL, "
                     "changed bool NOT NULL DEFAULT true) ON COMMIT DELETE ROWS; "
                     "CREATE TEMP TABLE IF NOT EXISTS ferrisk_listed(ord int4 NOT NULL, "
                     "path bytea NOT NULL) ON COMMIT DELETE ROWS"))
                return failure("cannot be written");
            staged_ = true;
        }
        CopyRows rows(10), listed(2);
        for (const std::size_t i : which) {
            const FolderListing& listing = *folders[i].listing;
            const std::string folder = WithoutCredentials(listing.folder);
            std::vector<DirEntry> keptEntries;
            const std::vector<DirEntry>& entries =
                EntriesTheIndexTakes(folder, listing.entries, keptEntries);
            const PackedFiles packed = PackListing(entries);
            const auto ord = static_cast<std::int32_t>(i);
            rows.row().int4(ord).bytes(WithoutCredentials(listing.target));
            if (const std::string parent = ParentFolder(folder); !parent.empty())
                rows.bytes(parent);
            else
                rows.null();
            rows.bytes(folder).int8(folders[i].seenAt).int4(static_cast<std::int32_t>(packed.count));
            AddNames(rows, packed.names);
            rows.bytes(packed.details);
            rows.bytes(ListingDigest(WithoutCredentials(listing.target), packed, entries));
            for (const auto& entry : entries)
                if (entry.isFolder)
                    listed.row().int4(ord).bytes(folder + entry.name + folder.back());
        }
        return inTransaction("BEGIN", [&]() -> Status {
            if (!SendCopy(conn_, "COPY ferrisk_batch(ord, target, parent, path, last_seen, file_count, "
                                 "names, raw_names, details, listing_digest) FROM STDIN "
                                 "(FORMAT binary)", rows,
                          lastState_) ||
                (listed.rows() > 0 &&
                 !SendCopy(conn_, "COPY ferrisk_listed FROM STDIN (FORMAT binary)", listed,
                           lastState_)))
                return failure("cannot be written");
            for (const char* step : kBatchSteps)
                if (!run(step))
                    return failure("cannot be written");
            // Subfolders the index knows and the listings no longer hold are gone, with
            // everything below them (rarely any: they are removed one by one).
            const Result gone(Params().exec(conn_, kVanishedFolders));
            if (!gone.ok()) {
                lastState_ = gone.sqlState();
                return failure("cannot be written");
            }
            for (int r = 0; r < gone.rows(); ++r) {
                const std::string path = gone.bytes(r, 0);
                Params range;
                range.bytes(path).bytes(PastSubtree(path));
                if (!run("DELETE FROM ferrisk.folders WHERE path >= $1 AND path < $2", range))
                    return failure("cannot be written");
            }
            return Status::Ok();
        });
    }

    std::string conninfo_;
    int lockTimeoutMs_;
    PGconn* conn_ = nullptr;
    std::string server_;
    std::string lastState_;          // SQLSTATE of the last failed statement
    bool staged_ = false;            // the session's staging tables exist
};

} // namespace

Status OpenPostgresIndex(const std::string& conninfo, std::unique_ptr<IndexStore>& store,
                         int lockTimeoutMs) {
    return OpenStore<PostgresIndex>(store, conninfo, lockTimeoutMs);
}

} // namespace ferrisk
