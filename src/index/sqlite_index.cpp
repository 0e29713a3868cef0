// The embedded file index: one SQLite database in WAL mode.
//
// Schema (PRAGMA user_version 3):
//   targets(id, name)                      the share, computer, local folder or server
//   folders(id, target_id, parent_id, path, file_count, names, details, listing_digest)
//       a folder's files in one row: `names` is their names joined by "\n" (what the trigram
//       index reads), `details` their name lengths, sizes, times and attributes, packed;
//       `listing_digest` tells whether a listing differs from what the row holds
//   folder_seen(id, last_seen)             when each folder was last listed
//   folder_names                           FTS5 trigram index over folders.names
// A folder listed again as it was costs one narrow row of folder_seen, not a rewrite of its
// wide row and its trigrams: a crawl of an unchanged tree writes next to nothing.
// A row per folder rather than per file makes writing a folder one insert and one pass of the
// trigram index, several times faster than a row and an index entry per file, and the database
// about half the size. A search narrows to the folders whose names hold a literal, then to the
// names that hold it.
#include "index/file_index.h"

#include "catalogues/data_folder.h"
#include "index/folder_packing.h"
#include "index/folder_paths.h"
#include "index/index_rows.h"
#include "index/open_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <utility>

namespace ferrisk {
namespace {

constexpr int kSchemaVersion = 3;

// The first schema kept a row per file in "files", each name in an FTS5 table "names"; an
// index still in it is converted on opening (see migrate).

// The second schema: a row per folder. Created under the name "folders2" when an index of the
// first schema is converted, then renamed.
constexpr const char* kSchema2Folders = R"sql(
    CREATE TABLE folders2(id INTEGER PRIMARY KEY, target_id INTEGER NOT NULL,
                          parent_id INTEGER, path TEXT NOT NULL UNIQUE,
                          last_seen INTEGER NOT NULL, file_count INTEGER NOT NULL,
                          names TEXT NOT NULL, details BLOB NOT NULL);
    )sql";
constexpr const char* kSchema2Rest = R"sql(
    CREATE INDEX folders_parent ON folders(parent_id);
    CREATE INDEX folders_seen ON folders(last_seen);
    CREATE VIRTUAL TABLE folder_names USING fts5(names, content='folders', content_rowid='id',
                                                 tokenize='trigram', detail='none');
    INSERT INTO folder_names(folder_names) VALUES ('rebuild');
    CREATE TRIGGER folders_added AFTER INSERT ON folders BEGIN
        INSERT INTO folder_names(rowid, names) VALUES (new.id, new.names);
    END;
    CREATE TRIGGER folders_removed AFTER DELETE ON folders BEGIN
        INSERT INTO folder_names(folder_names, rowid, names) VALUES ('delete', old.id, old.names);
    END;
    CREATE TRIGGER folders_changed AFTER UPDATE OF names ON folders BEGIN
        INSERT INTO folder_names(folder_names, rowid, names) VALUES ('delete', old.id, old.names);
        INSERT INTO folder_names(rowid, names) VALUES (new.id, new.names);
    END;
    )sql";

// The third schema: the time a folder was last seen moves to a narrow table of its own, and the
// folder's row keeps the digest of the listing it holds.
constexpr const char* kSchema3 = R"sql(
    CREATE TABLE folder_seen(id INTEGER PRIMARY KEY, last_seen INTEGER NOT NULL);
    INSERT INTO folder_seen SELECT id, last_seen FROM folders;
    DROP INDEX folders_seen;
    ALTER TABLE folders DROP COLUMN last_seen;
    ALTER TABLE folders ADD COLUMN listing_digest BLOB;
    CREATE TRIGGER folders_forgotten AFTER DELETE ON folders BEGIN
        DELETE FROM folder_seen WHERE id = old.id;
    END;
    )sql";

// A folder's files are packed into its row (index/folder_packing.h).
using index_packing::OnlyHoldingALiteral;
using index_packing::Pack;
using index_packing::PackedFiles;
using index_packing::PackListing;
using index_packing::ListingDigest;
using index_packing::Unpack;

/// The index holds the names of the user's files, so it is the user's alone: a new one is made
/// 0600 before SQLite opens it (SQLite gives its -wal and -shm journals the mode of the
/// database), and one in the data folder that others could read is made private, journals too.
void MakeIndexFilePrivate(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600); // whatever the umask
        ::close(fd);
        return;
    }
    if (errno != EEXIST || !InDataFolder(path))
        return;
    bool tightened = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fd = ::open((path + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
            ::fchmod(fd, st.st_mode & 0700) == 0)
            tightened = true;
        ::close(fd);
    }
    if (tightened)
        std::cerr << "The file index " << path
                  << " was readable by others; now only you can read it (0600).\n";
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    sqlite3_stmt* get() { return stmt_; }
    Statement& bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::int64_t value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    Statement& bind(int i, double value) {
        sqlite3_bind_double(stmt_, i, value);
        return *this;
    }
    Statement& bindNull(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t int64(int column) { return sqlite3_column_int64(stmt_, column); }
    double real(int column) { return sqlite3_column_double(stmt_, column); }
    std::string blob(int column) {
        const void* p = sqlite3_column_blob(stmt_, column);
        return p ? std::string(static_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::string text(int column) {
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

using index_paths::ParentFolder;
using index_paths::PastSubtree;

class SqliteIndex final : public IndexStore {
public:
    SqliteIndex(std::string path, int busyTimeoutMs)
        : path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs) {}
    ~SqliteIndex() override {
        kept_.clear();
        if (db_)
            sqlite3_close_v2(db_);
    }

    Status Open() {
        MakeIndexFilePrivate(path_);
        const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK)
            return failure("cannot be opened");
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
        // The journal mode is the first read of the file: a file that is no database fails here.
        if (Status s = exec("PRAGMA journal_mode=WAL"); !s)
            return s;
        if (Status s = exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF"); !s)
            return s;
        int version = 0;
        {
            Statement st(db_, "PRAGMA user_version");
            if (!st.ok() || st.step() != SQLITE_ROW)
                return failure("cannot be read");
            version = static_cast<int>(st.int64(0));
        }
        if (version > kSchemaVersion)
            return Status::Error("The file index " + path_ +
                                 " was written by a newer version of Ferrisk (schema " +
                                 std::to_string(version) + ")");
        if (version < kSchemaVersion) {
            if (Status s = exec("BEGIN IMMEDIATE"); !s)
                return s;
            // Another run may have made or migrated it while this one waited for the lock: then
            // there is nothing left to do.
            Statement st(db_, "PRAGMA user_version");
            if (st.ok() && st.step() == SQLITE_ROW)
                version = static_cast<int>(st.int64(0));
            st.reset();
            if (version >= kSchemaVersion) {
                exec("ROLLBACK");
                if (version > kSchemaVersion)
                    return Status::Error("The file index " + path_ +
                                         " was written by a newer version of Ferrisk (schema " +
                                         std::to_string(version) + ")");
                return Status::Ok();
            }
            if (Status s = migrate(version); !s) {
                exec("ROLLBACK");
                return s;
            }
            if (Status s = exec("PRAGMA user_version=" + std::to_string(kSchemaVersion)); !s) {
                exec("ROLLBACK");
                return s;
            }
            if (Status s = exec("COMMIT"); !s)
                return s;
        }
        return Status::Ok();
    }

    Status ReplaceFolder(const FolderListing& listing, std::int64_t seenAt) override {
        targetIds_.clear();
        if (Status s = exec("BEGIN IMMEDIATE"); !s)
            return s;
        if (Status written = replace(listing, seenAt); !written) {
            rollback();
            return written;
        }
        if (Status s = exec("COMMIT"); !s) {
            rollback();
            return s;
        }
        return Status::Ok();
    }

    std::vector<Status> ReplaceFolders(std::span<const FolderUpdate> folders) override {
        // One transaction for the batch, through statements prepared once. Every commit costs
        // the trigram index a segment to merge later, which is why a folder per transaction is
        // several times slower. A folder the index refuses is told before anything of it is
        // written; any other failure loses the transaction, and the batch is then written again
        // a folder per transaction, so that only the folder that cannot be written is lost.
        std::vector<Status> written(folders.size(), Status::Ok());
        if (folders.empty())
            return written;
        targetIds_.clear();
        if (Status s = exec("BEGIN IMMEDIATE"); !s) {
            std::fill(written.begin(), written.end(), s);
            return written;
        }
        bool whole = true;
        for (std::size_t i = 0; i < folders.size() && whole; ++i) {
            const FolderListing& listing = *folders[i].listing;
            if (Status refused = refusal(listing); !refused) {
                written[i] = std::move(refused);
                continue;
            }
            whole = replace(listing, folders[i].seenAt).ok();
        }
        if (whole && exec("COMMIT"))
            return written;
        rollback();
        for (std::size_t i = 0; i < folders.size(); ++i)
            written[i] = ReplaceFolder(*folders[i].listing, folders[i].seenAt);
        return written;
    }

    Status Candidates(const std::vector<std::string>& literals,
                      const std::function<bool(const IndexedFile&)>& each) override {
        // Folders in the order they were first listed; the trigram index narrows to folders
        // with a name holding a literal, and the names are then tested one by one. A literal
        // the index cannot take as it is narrows nothing: one shorter than a trigram, one with
        // LIKE's own "%" or "_" (an ESCAPE clause would keep the trigram index out), or one
        // with a line break, which could span two names.
        const bool narrow =
            !literals.empty() && std::none_of(literals.begin(), literals.end(), [](const auto& l) {
                return l.size() < 3 || l.find_first_of("%_\n") != std::string::npos;
            });
        std::string sql = "SELECT f.path, coalesce(s.last_seen, 0), f.names, f.details FROM "
                          "folders f LEFT JOIN folder_seen s ON s.id = f.id";
        if (narrow) {
            sql += " WHERE f.id IN (";
            for (std::size_t i = 0; i < literals.size(); ++i)
                sql += std::string(i ? " UNION " : "") +
                       "SELECT rowid FROM folder_names WHERE names LIKE ?" + std::to_string(i + 1);
            sql += ")";
        }
        sql += " ORDER BY f.id";
        Statement st(db_, sql.c_str());
        if (!st.ok())
            return failure("cannot be searched");
        if (narrow)
            for (std::size_t i = 0; i < literals.size(); ++i)
                st.bind(static_cast<int>(i + 1), "%" + literals[i] + "%");
        const auto passOn = OnlyHoldingALiteral(literals, each);
        IndexedFile file;
        std::string names, details;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            file.folder = st.text(0);
            file.lastSeen = st.int64(1);
            names = st.text(2);
            details = st.blob(3);
            bool stopped = false;
            if (!Unpack(names, details, file, passOn, stopped))
                return damagedFolder(file.folder);
            if (stopped)
                return Status::Ok();
        }
        return rc == SQLITE_DONE ? Status::Ok() : failure("cannot be searched");
    }

    Status Stats(IndexStats& stats) override {
        stats = {};
        Statement st(db_,
                     "SELECT (SELECT count(*) FROM targets), (SELECT count(*) FROM folders), "
                     "(SELECT coalesce(sum(file_count), 0) FROM folders), "
                     "(SELECT min(last_seen) FROM folder_seen), "
                     "(SELECT max(last_seen) FROM folder_seen), (SELECT user_version FROM "
                     "pragma_user_version)");
        if (!st.ok() || st.step() != SQLITE_ROW)
            return failure("cannot be read");
        stats.targets = st.int64(0);
        stats.folders = st.int64(1);
        stats.files = st.int64(2);
        stats.oldestSeen = st.int64(3);
        stats.newestSeen = st.int64(4);
        stats.schemaVersion = static_cast<int>(st.int64(5));
        for (const char* suffix : {"", "-wal"}) {
            struct stat info {};
            if (::stat((path_ + suffix).c_str(), &info) == 0)
                stats.diskBytes += info.st_size;
        }
        return Status::Ok();
    }

    Status Prune(std::int64_t seenBefore, std::int64_t& foldersRemoved) override {
        foldersRemoved = 0;
        if (Status s = exec("BEGIN IMMEDIATE"); !s)
            return s;
        Statement folders(db_, "DELETE FROM folders WHERE id IN "
                                "(SELECT id FROM folder_seen WHERE last_seen < ?1)");
        Statement targets(db_, "DELETE FROM targets WHERE id NOT IN "
                               "(SELECT DISTINCT target_id FROM folders)");
        if (!folders.ok() || !targets.ok() || folders.bind(1, seenBefore).step() != SQLITE_DONE) {
            Status s = failure("cannot be pruned");
            exec("ROLLBACK");
            return s;
        }
        foldersRemoved = sqlite3_changes64(db_);
        if (targets.step() != SQLITE_DONE) {
            Status s = failure("cannot be pruned");
            exec("ROLLBACK");
            return s;
        }
        return exec("COMMIT");
    }

    Status Rebuild() override {
        if (Status s = exec("INSERT INTO folder_names(folder_names) VALUES ('rebuild'); REINDEX"); !s)
            return s;
        if (Status s = exec("VACUUM"); !s)
            return s;
        return exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    Status Check() override {
        Statement st(db_, "PRAGMA integrity_check");
        if (!st.ok())
            return failure("cannot be checked");
        std::string problems;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const std::string line = st.text(0);
            if (line != "ok")
                problems += (problems.empty() ? "" : "; ") + line;
        }
        if (rc != SQLITE_DONE)
            return failure("cannot be checked");
        if (!problems.empty())
            return Status::Error("The file index " + path_ + " is damaged: " + problems);
        if (Status s = exec("INSERT INTO folder_names(folder_names, rank) "
                            "VALUES ('integrity-check', 1)");
            !s)
            return s;
        // The packed files of every folder read back whole, as many as the folder counts.
        Statement folders(db_, "SELECT path, file_count, names, details FROM folders");
        if (!folders.ok())
            return failure("cannot be checked");
        IndexedFile file;
        while ((rc = folders.step()) == SQLITE_ROW) {
            file.folder = folders.text(0);
            std::int64_t count = 0;
            bool stopped = false;
            if (!Unpack(folders.text(2), folders.blob(3), file,
                        [&count](const IndexedFile&) { return ++count, true; }, stopped) ||
                count != folders.int64(1))
                return damagedFolder(file.folder);
        }
        return rc == SQLITE_DONE ? Status::Ok() : failure("cannot be checked");
    }

private:
    Status damagedFolder(const std::string& folder) const {
        return Status::Error("The file index " + path_ + " is damaged (the files of " + folder +
                             " cannot be read); delete it, and the next crawls fill it again");
    }

    Status failure(const std::string& what) const {
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        const std::string detail = db_ ? sqlite3_errmsg(db_) : "out of memory";
        switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Status::Error("The file index " + path_ + " is damaged (" + detail +
                                 "); rebuild it with ferrisk-cli index rebuild or delete it");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Status::Error("The file index " + path_ +
                                 " is locked by another program (" + detail + ")");
        case SQLITE_FULL:
            return Status::Error("The file index " + path_ + " could not be written: the disk is full");
        default:
            return Status::Error("The file index " + path_ + " " + what + ": " + detail);
        }
    }

    Status exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
            return Status::Ok();
        sqlite3_free(error);
        return failure("cannot be written");
    }

    // A statement prepared once and kept for the life of the connection; `Use` resets it and
    // its bindings when done, so that no statement is left running at a commit.
    class Use {
    public:
        explicit Use(Statement* st) : st_(st) {}
        ~Use() {
            if (st_)
                st_->reset();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        bool ok() const { return st_ && st_->ok(); }
        Statement* operator->() { return st_; }

    private:
        Statement* st_;
    };
    Use kept(const char* sql) {
        auto& st = kept_[sql];
        if (!st)
            st = std::make_unique<Statement>(db_, sql);
        return Use(st.get());
    }

    void rollback() {
        if (!sqlite3_get_autocommit(db_))
            exec("ROLLBACK");
        targetIds_.clear(); // a target added by the lost transaction is gone with it
    }

    // Why the index does not take the folder of `listing`; Ok when it does.
    static Status refusal(const FolderListing& listing) {
        const std::string folder = WithoutCredentials(listing.folder);
        if (folder.empty())
            return Status::Error("The file index was given a folder without a path");
        if (const std::string problem = IndexedFolderProblem(folder); !problem.empty())
            return Status::Error(RefusedFolderText(folder, problem));
        return Status::Ok();
    }

    // The id of `target`, added when new; kept for the transaction, since a batch holds many
    // folders of one target (and only within it: a prune by another program may remove it).
    std::int64_t targetId(const std::string& target) {
        if (const auto known = targetIds_.find(target); known != targetIds_.end())
            return known->second;
        const std::int64_t id = lookUpTarget(target);
        if (id >= 0)
            targetIds_.emplace(target, id);
        return id;
    }

    std::int64_t lookUpTarget(const std::string& target) {
        std::int64_t id = -1;
        if (Use find = kept("SELECT id FROM targets WHERE name = ?1");
            find.ok() && find->bind(1, target).step() == SQLITE_ROW) {
            id = find->int64(0);
        } else if (Use add = kept("INSERT INTO targets(name) VALUES (?1)");
                   add.ok() && add->bind(1, target).step() == SQLITE_DONE) {
            id = sqlite3_last_insert_rowid(db_);
        }
        return id;
    }

    // The id of the folder at `path`, or -1 when the index holds none.
    std::int64_t folderId(const std::string& path) {
        Use st = kept("SELECT id FROM folders WHERE path = ?1");
        return st.ok() && st->bind(1, path).step() == SQLITE_ROW ? st->int64(0) : -1;
    }

    // Brings a database of schema `version` to the current one, inside the caller's
    // transaction.
    Status migrate(int version) {
        if (version < 2)
            if (Status s = migrateTo2(version); !s)
                return s;
        return exec(kSchema3);
    }

    // A new database, or one of the first schema, brought to the second.
    Status migrateTo2(int version) {
        if (version == 0)
            return exec(std::string("CREATE TABLE targets(id INTEGER PRIMARY KEY, "
                                    "name TEXT NOT NULL UNIQUE);") +
                        kSchema2Folders + "ALTER TABLE folders2 RENAME TO folders;" + kSchema2Rest);
        // Schema 1: each folder's file rows are packed into the folder's row.
        if (Status s = exec(kSchema2Folders); !s)
            return s;
        {
            Statement folders(db_, "SELECT id FROM folders ORDER BY id");
            Statement files(db_, "SELECT name, size, mtime, attr FROM files WHERE folder_id = ?1 "
                                 "ORDER BY id");
            Statement add(db_, "INSERT INTO folders2(id, target_id, parent_id, path, last_seen, "
                               "file_count, names, details) SELECT id, target_id, parent_id, "
                               "path, last_seen, ?2, ?3, ?4 FROM folders WHERE id = ?1");
            if (!folders.ok() || !files.ok() || !add.ok())
                return failure("cannot be converted");
            while (folders.step() == SQLITE_ROW) {
                const std::int64_t id = folders.int64(0);
                PackedFiles packed;
                files.bind(1, id);
                while (files.step() == SQLITE_ROW)
                    Pack(packed, files.text(0), files.int64(1), files.real(2),
                         static_cast<std::uint32_t>(files.int64(3)));
                files.reset();
                add.bind(1, id).bind(2, packed.count).bind(3, packed.names);
                sqlite3_bind_blob(add.get(), 4, packed.details.data(),
                                  static_cast<int>(packed.details.size()), SQLITE_TRANSIENT);
                if (add.step() != SQLITE_DONE)
                    return failure("cannot be converted");
                add.reset();
            }
        }
        return exec(std::string("DROP TRIGGER files_added; DROP TRIGGER files_removed; "
                                "DROP TABLE names; DROP TABLE files; DROP TABLE folders; "
                                "ALTER TABLE folders2 RENAME TO folders;") +
                    kSchema2Rest);
    }

    Status replace(const FolderListing& listing, std::int64_t seenAt) {
        if (Status refused = refusal(listing); !refused)
            return refused;
        const std::string folder = WithoutCredentials(listing.folder);
        std::vector<DirEntry> keptEntries;
        const std::vector<DirEntry>& entries =
            EntriesTheIndexTakes(folder, listing.entries, keptEntries);
        const std::int64_t target_id = targetId(WithoutCredentials(listing.target));
        if (target_id < 0)
            return failure("cannot be written");
        const std::string parent = ParentFolder(folder);
        const std::int64_t parentId = parent.empty() ? -1 : folderId(parent);
        const PackedFiles packed = PackListing(entries);
        const std::string digest =
            ListingDigest(WithoutCredentials(listing.target), packed, entries);
        std::int64_t id = -1;
        {
            // A folder whose row holds this very listing, under the same target and parent, is
            // only marked seen. The row's count and the length of its details are compared too
            // (read without the details themselves): a row damaged since is written anew.
            Use st = kept("SELECT id, listing_digest, target_id, parent_id, file_count, "
                          "length(details) FROM folders WHERE path = ?1");
            if (!st.ok())
                return failure("cannot be written");
            if (st->bind(1, folder).step() == SQLITE_ROW) {
                id = st->int64(0);
                const bool noParent = sqlite3_column_type(st->get(), 3) == SQLITE_NULL;
                if (st->blob(1) == digest && st->int64(2) == target_id &&
                    (parentId < 0 ? noParent : !noParent && st->int64(3) == parentId) &&
                    st->int64(4) == packed.count &&
                    st->int64(5) == static_cast<std::int64_t>(packed.details.size()))
                    return markSeen(id, seenAt);
            }
        }
        {
            Use write = id >= 0 ? kept("UPDATE folders SET target_id = ?1, parent_id = ?2, "
                                       "file_count = ?5, names = ?6, details = ?7, "
                                       "listing_digest = ?4 WHERE id = ?8")
                                : kept("INSERT INTO folders(target_id, parent_id, path, "
                                       "listing_digest, file_count, names, details) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            if (!write.ok())
                return failure("cannot be written");
            write->bind(1, target_id).bind(5, packed.count).bind(6, packed.names);
            if (parentId >= 0)
                write->bind(2, parentId);
            sqlite3_bind_blob(write->get(), 4, digest.data(), static_cast<int>(digest.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_blob(write->get(), 7, packed.details.data(),
                              static_cast<int>(packed.details.size()), SQLITE_TRANSIENT);
            if (id >= 0)
                write->bind(8, id);
            else
                write->bind(3, folder);
            if (write->step() != SQLITE_DONE)
                return failure("cannot be written");
            if (id < 0)
                id = sqlite3_last_insert_rowid(db_);
        }
        if (Status s = markSeen(id, seenAt); !s)
            return s;
        // Subfolders the index knows and the listing no longer holds are gone, with
        // everything below them.
        std::set<std::string> listedFolders;
        for (const auto& entry : entries)
            if (entry.isFolder)
                listedFolders.insert(folder + entry.name + folder.back());
        std::vector<std::string> gone;
        {
            Use st = kept("SELECT path FROM folders WHERE parent_id = ?1");
            if (!st.ok())
                return failure("cannot be written");
            st->bind(1, id);
            while (st->step() == SQLITE_ROW)
                if (std::string path = st->text(0); !listedFolders.contains(path))
                    gone.push_back(std::move(path));
        }
        for (const auto& path : gone) {
            Use remove = kept("DELETE FROM folders WHERE path >= ?1 AND path < ?2");
            if (!remove.ok() || remove->bind(1, path).bind(2, PastSubtree(path)).step() != SQLITE_DONE)
                return failure("cannot be written");
        }
        return Status::Ok();
    }

    Status markSeen(std::int64_t id, std::int64_t seenAt) {
        Use seen = kept("INSERT INTO folder_seen(id, last_seen) VALUES (?1, ?2) "
                        "ON CONFLICT(id) DO UPDATE SET last_seen = excluded.last_seen");
        if (!seen.ok() || seen->bind(1, id).bind(2, seenAt).step() != SQLITE_DONE)
            return failure("cannot be written");
        return Status::Ok();
    }

    std::string path_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    std::map<const char*, std::unique_ptr<Statement>> kept_; // by the address of their text
    std::map<std::string, std::int64_t> targetIds_;
};

} // namespace

std::string DefaultIndexPath() { return DataFolderPath() + "/index.sqlite"; }

Status OpenSqliteIndex(const std::string& path, std::unique_ptr<IndexStore>& store,
                       int busyTimeoutMs) {
    return OpenStore<SqliteIndex>(store, path, busyTimeoutMs);
}

} // namespace ferrisk
