// FileIndex: the names and details of the files that runs listed, kept between runs so that a
// name search is answered at once from what was already crawled. A folder seen again replaces
// what the index held of it, whole or not at all: a run stopped halfway or a killed process
// loses at most the folders of the transaction being written, and a full disk only the folder
// that did not fit. The index holds names, sizes, times and
// attributes, never contents and never credentials.
//
// The answer of a search is the walk's answer for what the index holds: the store narrows the
// candidates by the literal parts of the masks, and the engine's mask matcher and filter test
// decide, with the rules of the source each folder came from (shares and local folders, or FTP).
#pragma once

#include "base/status.h"
#include "catalogues/date_time.h"
#include "catalogues/search_filter_values.h"
#include "engine/run/run_sink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ferrisk {

/// One indexed file as the store gives it back.
struct IndexedFile {
    std::string folder;        ///< as result rows name it, with its trailing separator
    std::string name;
    std::int64_t size = 0;
    TDateTime lastWrite = 0;   ///< as the listing gave it
    std::uint32_t attributes = 0;
    std::int64_t lastSeen = 0; ///< when its folder was last listed, seconds since 1970 (UTC)
};

/// Counts of what the index holds.
struct IndexStats {
    std::int64_t targets = 0;
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::int64_t diskBytes = 0;  ///< the database file with its write-ahead log
    std::int64_t oldestSeen = 0; ///< seconds since 1970; 0 when the index is empty
    std::int64_t newestSeen = 0;
    int schemaVersion = 0;
};

/// Where the index is kept: an embedded database (the default) or a shared server.
class IndexStore {
public:
    virtual ~IndexStore() = default;

    /// Replaces what the index holds of `listing.folder` by the listing (its files, and the
    /// subfolders it no longer lists with everything below them), marked seen at `seenAt`.
    /// One transaction: on failure the folder keeps its former rows.
    virtual Status ReplaceFolder(const FolderListing& listing, std::int64_t seenAt) = 0;

    /// One folder of ReplaceFolders.
    struct FolderUpdate {
        const FolderListing* listing = nullptr;
        std::int64_t seenAt = 0;
    };
    /// Replaces several folders, each as ReplaceFolder does, and says for each whether it was
    /// written. Each folder stays whole: one that fails keeps its former rows, and a failure of
    /// one never loses another. A store may write them in fewer transactions, which is what
    /// makes filling the index fast; this one writes them one by one.
    virtual std::vector<Status> ReplaceFolders(std::span<const FolderUpdate> folders);

    /// Calls `each` for every indexed file whose name contains at least one of `literals`
    /// (ignoring the case of ASCII letters), or for every file when `literals` is empty; the
    /// caller tests the names. `each` returns false to stop.
    virtual Status Candidates(const std::vector<std::string>& literals,
                              const std::function<bool(const IndexedFile&)>& each) = 0;

    virtual Status Stats(IndexStats& stats) = 0;
    /// Forgets the folders (and their files) last seen before `seenBefore`.
    virtual Status Prune(std::int64_t seenBefore, std::int64_t& foldersRemoved) = 0;
    /// Compacts the store and rebuilds its name index.
    virtual Status Rebuild() = 0;
    /// Checks the store for damage.
    virtual Status Check() = 0;
};

/// "index.sqlite" in the data folder.
std::string DefaultIndexPath();

/// Opens (and creates, or brings up to the current schema) the embedded index at `path`. A
/// damaged, locked or newer database fails with a message that says so; `store` is then null.
/// A writer that finds the index locked waits up to `busyTimeoutMs` for it.
Status OpenSqliteIndex(const std::string& path, std::unique_ptr<IndexStore>& store,
                       int busyTimeoutMs = 10000);

/// A name search in the index.
struct IndexQuery {
    std::vector<std::string> masks{"*.*"};
    bool masksInclusive = true;
    /// The active filter, or null for none.
    const SearchFilterValues* filter = nullptr;
    /// Only files below these folders (each with its trailing separator); empty: every file.
    std::vector<std::string> within;
};

/// One answer: the result row a walk would give for the file (no relevancy) and the file's
/// folder, name and last-seen time.
struct IndexAnswer {
    ResultRow row;
    const IndexedFile* file = nullptr;
};

/// The longest plain part of `mask` that every name it takes contains, by the enumeration rule
/// and by the plain rule (ASCII only, at least three characters, without "%" or "_"): what the
/// store narrows by. Empty when it has none.
std::string MaskLiteral(const std::string& mask);

/// Answers `query` from `store`, streaming each file that passes the masks and the filter, with
/// the rules of its source, to `each` (which returns false to stop). Rows are checked again as
/// they are read: a folder or a name the index would not take (index_rows.h) is never answered,
/// whoever wrote it.
Status SearchIndex(IndexStore& store, const IndexQuery& query,
                   const std::function<bool(const IndexAnswer&)>& each);

/// Whether a folder of the index came from an FTP server (its own mask and date rules).
bool IsFtpFolder(const std::string& folder);

/// The text with any "user:password@" of a URL taken out: the index never keeps credentials.
std::string WithoutCredentials(const std::string& text);

/// Seconds since 1970, now.
std::int64_t NowSeconds();

} // namespace ferrisk
