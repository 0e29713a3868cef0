// The embedded file index: one SQLite database in WAL mode, written one folder per transaction.
//
// Schema (PRAGMA user_version 1):
//   targets(id, name)                              the share, computer, local folder or server
//   folders(id, target_id, parent_id, path, last_seen)
//   files(id, folder_id, name, size, mtime, attr)  mtime as the listing's TDateTime
//   names                                          FTS5 trigram index over files.name
// A folder's last-seen time covers its files, and folder paths are kept once, so a file costs
// its name, three numbers and its share of the trigram index.
#include "index/file_index.h"

#include "catalogues/data_folder.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <set>
#include <utility>

namespace ferrisk {
namespace {

constexpr int kSchemaVersion = 1;

// Each step brings the schema from the version before it to its own (index + 1).
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE targets(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
    CREATE TABLE folders(id INTEGER PRIMARY KEY, target_id INTEGER NOT NULL,
                         parent_id INTEGER, path TEXT NOT NULL UNIQUE,
                         last_seen INTEGER NOT NULL);
    CREATE INDEX folders_parent ON folders(parent_id);
    CREATE INDEX folders_seen ON folders(last_seen);
    CREATE TABLE files(id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL, name TEXT NOT NULL,
                       size INTEGER NOT NULL, mtime REAL NOT NULL, attr INTEGER NOT NULL);
    CREATE INDEX files_folder ON files(folder_id);
    CREATE VIRTUAL TABLE names USING fts5(name, content='files', content_rowid='id',
                                          tokenize='trigram', detail='none');
    CREATE TRIGGER files_added AFTER INSERT ON files BEGIN
        INSERT INTO names(rowid, name) VALUES (new.id, new.name);
    END;
    CREATE TRIGGER files_removed AFTER DELETE ON files BEGIN
        INSERT INTO names(names, rowid, name) VALUES ('delete', old.id, old.name);
    END;
    )sql",
};
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == kSchemaVersion);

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

// The folder above `folder` (both with their trailing separator), or empty at a root.
std::string ParentFolder(const std::string& folder) {
    if (folder.size() < 2)
        return {};
    const char separator = folder.back();
    const auto cut = folder.find_last_of(separator, folder.size() - 2);
    if (cut == std::string::npos)
        return {};
    std::string parent = folder.substr(0, cut + 1);
    // "\\\\PC\\" and "ftp://" are not folders of their own.
    if (parent == "\\\\" || parent.ends_with("//"))
        return {};
    return parent;
}

// The first path after every path below `folder`: its last byte (the separator) raised by one.
std::string PastSubtree(std::string folder) {
    folder.back() = static_cast<char>(folder.back() + 1);
    return folder;
}

class SqliteIndex final : public IndexStore {
public:
    SqliteIndex(std::string path, int busyTimeoutMs)
        : path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs) {}
    ~SqliteIndex() override {
        if (db_)
            sqlite3_close_v2(db_);
    }

    Status Open() {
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
            // Another process may have migrated it while this one waited for the lock.
            Statement st(db_, "PRAGMA user_version");
            if (st.ok() && st.step() == SQLITE_ROW)
                version = static_cast<int>(st.int64(0));
            st.reset();
            for (int v = version; v < kSchemaVersion; ++v)
                if (Status s = exec(kMigrations[v]); !s) {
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
        const std::string folder = WithoutCredentials(listing.folder);
        if (folder.empty())
            return Status::Error("The file index was given a folder without a path");
        if (Status s = exec("BEGIN IMMEDIATE"); !s)
            return s;
        Status written = replace(WithoutCredentials(listing.target), folder, listing.entries, seenAt);
        if (!written) {
            exec("ROLLBACK");
            return written;
        }
        return exec("COMMIT");
    }

    Status Candidates(const std::vector<std::string>& literals,
                      const std::function<bool(const IndexedFile&)>& each) override {
        // Files in folder order; a folder's path is read once for all its files.
        static constexpr const char* kAll =
            "SELECT d.path, f.name, f.size, f.mtime, f.attr, d.last_seen FROM files f "
            "JOIN folders d ON d.id = f.folder_id ORDER BY f.folder_id, f.id";
        std::string sql;
        if (literals.empty()) {
            sql = kAll;
        } else {
            sql = "SELECT d.path, f.name, f.size, f.mtime, f.attr, d.last_seen FROM files f "
                  "JOIN folders d ON d.id = f.folder_id WHERE f.id IN (";
            for (std::size_t i = 0; i < literals.size(); ++i)
                sql += std::string(i ? " UNION " : "") +
                       "SELECT rowid FROM names WHERE name LIKE ?" + std::to_string(i + 1);
            sql += ") ORDER BY f.folder_id, f.id";
        }
        Statement st(db_, sql.c_str());
        if (!st.ok())
            return failure("cannot be searched");
        for (std::size_t i = 0; i < literals.size(); ++i)
            st.bind(static_cast<int>(i + 1), "%" + literals[i] + "%");
        IndexedFile file;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            file.folder = st.text(0);
            file.name = st.text(1);
            file.size = st.int64(2);
            file.lastWrite = st.real(3);
            file.attributes = static_cast<std::uint32_t>(st.int64(4));
            file.lastSeen = st.int64(5);
            if (!each(file))
                return Status::Ok();
        }
        return rc == SQLITE_DONE ? Status::Ok() : failure("cannot be searched");
    }

    Status Stats(IndexStats& stats) override {
        stats = {};
        Statement st(db_,
                     "SELECT (SELECT count(*) FROM targets), (SELECT count(*) FROM folders), "
                     "(SELECT count(*) FROM files), (SELECT min(last_seen) FROM folders), "
                     "(SELECT max(last_seen) FROM folders), (SELECT user_version FROM "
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
        Statement files(db_, "DELETE FROM files WHERE folder_id IN "
                             "(SELECT id FROM folders WHERE last_seen < ?1)");
        Statement folders(db_, "DELETE FROM folders WHERE last_seen < ?1");
        Statement targets(db_, "DELETE FROM targets WHERE id NOT IN "
                               "(SELECT DISTINCT target_id FROM folders)");
        if (!files.ok() || !folders.ok() || !targets.ok() ||
            files.bind(1, seenBefore).step() != SQLITE_DONE ||
            folders.bind(1, seenBefore).step() != SQLITE_DONE) {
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
        if (Status s = exec("INSERT INTO names(names) VALUES ('rebuild'); REINDEX"); !s)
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
        return exec("INSERT INTO names(names, rank) VALUES ('integrity-check', 1)");
    }

private:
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

    std::int64_t targetId(const std::string& target) {
        Statement find(db_, "SELECT id FROM targets WHERE name = ?1");
        if (find.ok() && find.bind(1, target).step() == SQLITE_ROW)
            return find.int64(0);
        Statement add(db_, "INSERT INTO targets(name) VALUES (?1)");
        if (!add.ok() || add.bind(1, target).step() != SQLITE_DONE)
            return -1;
        return sqlite3_last_insert_rowid(db_);
    }

    Status replace(const std::string& target, const std::string& folder,
                   const std::vector<DirEntry>& entries, std::int64_t seenAt) {
        const std::int64_t target_id = targetId(target);
        if (target_id < 0)
            return failure("cannot be written");
        std::int64_t parentId = -1;
        if (const std::string parent = ParentFolder(folder); !parent.empty()) {
            Statement st(db_, "SELECT id FROM folders WHERE path = ?1");
            if (st.ok() && st.bind(1, parent).step() == SQLITE_ROW)
                parentId = st.int64(0);
        }
        std::int64_t folderId = -1;
        {
            Statement st(db_, "SELECT id FROM folders WHERE path = ?1");
            if (!st.ok())
                return failure("cannot be written");
            if (st.bind(1, folder).step() == SQLITE_ROW)
                folderId = st.int64(0);
        }
        if (folderId >= 0) {
            Statement clear(db_, "DELETE FROM files WHERE folder_id = ?1");
            Statement seen(db_, "UPDATE folders SET last_seen = ?1, target_id = ?2, parent_id = ?3 "
                                "WHERE id = ?4");
            if (!clear.ok() || !seen.ok() || clear.bind(1, folderId).step() != SQLITE_DONE)
                return failure("cannot be written");
            seen.bind(1, seenAt).bind(2, target_id).bind(4, folderId);
            if (parentId >= 0)
                seen.bind(3, parentId);
            if (seen.step() != SQLITE_DONE)
                return failure("cannot be written");
        } else {
            Statement add(db_, "INSERT INTO folders(target_id, parent_id, path, last_seen) "
                               "VALUES (?1, ?2, ?3, ?4)");
            if (!add.ok())
                return failure("cannot be written");
            add.bind(1, target_id).bind(3, folder).bind(4, seenAt);
            if (parentId >= 0)
                add.bind(2, parentId);
            if (add.step() != SQLITE_DONE)
                return failure("cannot be written");
            folderId = sqlite3_last_insert_rowid(db_);
        }
        // Subfolders the index knows and the listing no longer holds are gone, with
        // everything below them.
        std::set<std::string> listedFolders;
        for (const auto& entry : entries)
            if (entry.isFolder)
                listedFolders.insert(folder + entry.name + folder.back());
        std::vector<std::string> gone;
        {
            Statement st(db_, "SELECT path FROM folders WHERE parent_id = ?1");
            if (!st.ok())
                return failure("cannot be written");
            st.bind(1, folderId);
            while (st.step() == SQLITE_ROW)
                if (std::string path = st.text(0); !listedFolders.contains(path))
                    gone.push_back(std::move(path));
        }
        for (const auto& path : gone) {
            Statement files(db_, "DELETE FROM files WHERE folder_id IN (SELECT id FROM folders "
                                 "WHERE path >= ?1 AND path < ?2)");
            Statement folders(db_, "DELETE FROM folders WHERE path >= ?1 AND path < ?2");
            const std::string past = PastSubtree(path);
            if (!files.ok() || !folders.ok() ||
                files.bind(1, path).bind(2, past).step() != SQLITE_DONE ||
                folders.bind(1, path).bind(2, past).step() != SQLITE_DONE)
                return failure("cannot be written");
        }
        Statement add(db_, "INSERT INTO files(folder_id, name, size, mtime, attr) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!add.ok())
            return failure("cannot be written");
        for (const auto& entry : entries) {
            if (entry.isFolder)
                continue;
            add.bind(1, folderId)
                .bind(2, entry.name)
                .bind(3, static_cast<std::int64_t>(entry.size))
                .bind(4, static_cast<double>(entry.lastWrite))
                .bind(5, static_cast<std::int64_t>(entry.attributes));
            if (add.step() != SQLITE_DONE)
                return failure("cannot be written");
            add.reset();
        }
        return Status::Ok();
    }

    std::string path_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
};

} // namespace

std::string DefaultIndexPath() { return DataFolderPath() + "/index.sqlite"; }

Status OpenSqliteIndex(const std::string& path, std::unique_ptr<IndexStore>& store,
                       int busyTimeoutMs) {
    store.reset();
    auto index = std::make_unique<SqliteIndex>(path, busyTimeoutMs);
    if (Status s = index->Open(); !s)
        return s;
    store = std::move(index);
    return Status::Ok();
}

} // namespace ferrisk
