// AnswerFromIndex: a search answered from the file index instead of a walk, told to a run sink
// as a run would tell it, so the window and ferrisk-cli show and print it as they do a walk's.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "engine/plan/search_request.h"
#include "index/file_index.h"

#include <functional>
#include <memory>
#include <optional>

namespace ferrisk {

class TConfig;

/// What an answer from the index leaves to say.
struct IndexAnswerSummary {
    int files = 0;
    std::int64_t bytes = 0;
    /// The oldest last-seen time of the files answered (seconds since 1970); 0 for none.
    std::int64_t oldestSeen = 0;
    /// Files that passed the masks and the filter but whose content was not tested: files of
    /// shares and FTP servers when the answer has no way to open them.
    int contentNotTested = 0;
    /// Files that passed the masks and the filter but could not be opened or read for the
    /// content test now (gone, unreadable, their server unreachable); they are not answered.
    int contentUnreadable = 0;
};

/// Opens a file of a share ("\\PC\docs\a\") or of an FTP server ("ftp://host/a/") for the
/// content test, as the listing of `folder` gave `entry`; null with `status` set when it cannot.
/// Called on the answering thread only.
using IndexedFileOpener = std::function<std::unique_ptr<ByteSource>(
    const std::string& folder, const DirEntry& entry, Status& status, const CancelToken* cancel)>;

/// What an answer from the index is asked, and where it may come from: what a walk with the
/// same request and configuration would search.
struct IndexAnswerRequest {
    /// The masks, the search text and its switches (MakeSearchRequest).
    SearchRequest search;
    /// The active filter, or none.
    std::optional<SearchFilterValues> filter;
    /// MINSIMILARITY of the configuration.
    int minSimilarity = 0;
    /// "Search inside documents": documents are tested on their text, as a walk tests them.
    bool documents = false;
    /// Only files below these resources (the selected resources, ferrisk-cli's targets): a
    /// computer "\\PC", a share or a folder below one, a local folder or an FTP server's address;
    /// empty: every file. Paths of shares are compared without regard to case.
    std::vector<std::string> within;
    /// The excluding list of the configuration, when it is in force (SEARCHOPTION 2): files of
    /// a folder whose path holds one of its lines (without regard to case) and files of
    /// computers whose address lies in one of its address ranges ("a.b.c.first;last") are left
    /// out, as a walk leaves them out.
    std::vector<std::string> excluding;
    /// The list of the configuration when only its resources are searched (SEARCHOPTION 1) and
    /// `within` is empty: files of shares are answered only below one of its computers, shares
    /// or folders ("\\PC1" takes "\\PC1\docs\", not "\\PC10\docs\") or of a computer whose
    /// address lies in one of its ranges; files of local folders below one of its local folders
    /// are answered too.
    std::vector<std::string> only;
    /// When `within` is empty: whether every local file is answered, as a walk of the local
    /// drives would find it (SEARCHONLOCAL). Off: only local files below a folder of `only`.
    bool localDrives = true;
    /// When `within` is empty and this is set: files of FTP, FTPS and SFTP servers are answered
    /// only from these servers ("ftp://host:2121", as their rows begin), the servers a walk with
    /// the configuration visits (its FTP servers when it searches them, SEARCHONFTP; none when
    /// it does not). Unset: from every server.
    std::optional<std::vector<std::string>> ftpServers;
    /// Opens files of shares and FTP servers for the content test; unset: they are counted in
    /// `contentNotTested` and not answered.
    IndexedFileOpener openRemote;
};

/// The answer to `search` as a walk with `config` would give it: its filter, similarity,
/// documents switch, its list of resources (SEARCHOPTION 1 or 2) and whether it searches the
/// local drives and its FTP servers. `within` and `openRemote` are left to the caller.
IndexAnswerRequest IndexAnswerRequestFor(const SearchRequest& search, const TConfig& config);

/// What `within` becomes for AnswerFromIndex: each resource as the prefix of the folders below
/// it, ending in its separator ("\\PC\docs\", "/home/ann/", "ftp://host/").
std::vector<std::string> IndexRoots(const std::vector<std::string>& resources);

/// Answers `request` from `store` into `sink`: RunStarted, the rows in batches (target 0, at
/// most 50 ms apart while rows come), RunFinished. Masks and the filter are tested on what the
/// index holds; a search text is then tested on each file that passes, read now: local files
/// from the disk, beneath the local folder of `within` that holds them (neither ".." nor a
/// symbolic link leads the read out of it: OpenBeneath), files of shares and FTP servers through
/// `request.openRemote`. Rows whose folder or name the index would not take (index_rows.h) are
/// never answered, and a folder lies below a resource by whole components. `onAnswer`,
/// when set, sees every row answered with its folder's last-seen time, before the batch that
/// holds it reaches the sink.
Status AnswerFromIndex(IndexStore& store, const IndexAnswerRequest& request, RunSink& sink,
                       IndexAnswerSummary& summary, const CancelToken* cancel = nullptr,
                       const std::function<void(const ResultRow&, std::int64_t lastSeen)>&
                           onAnswer = {});

/// How old `seenAt` is at `now`, in words: "12 seconds", "5 minutes", "3 hours", "2 days".
std::string AgeText(std::int64_t seenAt, std::int64_t now);

} // namespace ferrisk
