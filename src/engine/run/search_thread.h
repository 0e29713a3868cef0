// TSearchThread: the worker that searches one target of a run: a computer (all its disk shares),
// a share or a folder below one, or a local folder. It walks every folder in post-order (with
// more walker threads when the run's thread limit has room, see FolderWalk), tests each file
// with the matching rules and hands the matches to the coordinator on the main thread. The FTP
// worker walks its servers with the same walk, rules and hand-over (TSearchFTPThread).
#pragma once

#include "catalogues/search_filter_values.h"
#include "engine/walk/archive_search.h"
#include "engine/match/content_test.h"
#include "engine/walk/entry_source.h"
#include "engine/walk/folder_walk.h"
#include "engine/match/mask_match.h"
#include "engine/plan/run_plan.h"
#include "engine/results/results_table.h"
#include "engine/run/run_sink.h"
#include "engine/run/run_thread.h"
#include "engine/walk/share_client.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace ferrisk {

class ShareClient;

class TSearchThread : public TRunThread {
public:
    /// The file under test.
    struct FileUnderTest {
        std::string path;
        std::int64_t size = 0;
        TDateTime date = 0;      ///< last-write date and time (two-second resolution)
        TDateTime time = 0;      ///< its time of day
        std::string attrText;
        std::string relevancy;
    };

    /// A worker of the run of `plan` (which outlives it) for `target`; its share connections
    /// come from `shareClients` (none: a share target cannot be reached).
    TSearchThread(RunLink& link, const RunPlan& plan,
                  std::function<std::unique_ptr<ShareClient>()> shareClients, std::string target);
    ~TSearchThread() override;

    const std::string& Target() const { return target_; }
    std::string TargetName() const override { return target_; }

    /// Appends the visible disk shares of a computer; when there are none, sets ErrorText to
    /// "Shared resources not found" and, after it, why (the host's failure, or that it has
    /// hidden shares only).
    void EnumShares(const std::string& target, std::vector<std::string>& list);

    /// Share connections (walkers) at most per share target, so that no server is flooded.
    static constexpr int kMaxWalkersPerShareTarget = 4;

protected:
    /// How a walk treats the files of its source: shares and local folders (the defaults) on
    /// one side, FTP servers on the other.
    struct WalkRules {
        /// The flavour of inclusive masks; exclusive masks always follow the plain rule.
        MaskFlavour inclusiveFlavour = MaskFlavour::Enumeration;
        /// Rows in listing order, a subfolder's rows where it is listed, and inclusive masks
        /// tried one after the other on each file in listing order. Otherwise rows in
        /// post-order, inclusive masks one pass each over the folder's files.
        bool listingOrder = false;
        /// Folders this many levels below a root are not walked; 0: no limit.
        int maxDepth = 0;
        /// Put in front of a file's path in its row ("ftp://host").
        std::string rowPrefix;
        /// Dates as the listing gives them; otherwise to two-second resolution.
        bool listedDates = false;
        /// The filter's attribute criterion applies (FTP files have no attributes).
        bool attributes = true;
        /// The excluding list applies to folders, and each folder whose files are tested gets
        /// its "Search in" log line.
        bool folderLines = true;
        /// A file that cannot be read gets a "Skipped" log line.
        bool logUnreadable = false;
    };

    /// A worker of `kind` whose targets are walked by `rules` (the FTP worker).
    TSearchThread(RunLink& link, const RunPlan& plan,
                  std::function<std::unique_ptr<ShareClient>()> shareClients, std::string target,
                  Kind kind, WalkRules rules);

    void Execute() override;

    /// The hooks of every walk of this worker: masks, filter and content tests, the hand-over
    /// of rows, walker threads from the run's pool. The caller adds the source's own hooks.
    FolderWalk::Hooks walkHooks();
    /// Walks `roots` of `source` (given with their trailing separator) until done or stopped;
    /// the rows go to the coordinator. Returns why the walk was given up, or an empty text.
    std::string runWalk(FolderWalk::Hooks hooks, EntrySource& source,
                        const std::vector<std::string>& roots);
    /// Tells the run's sink where this worker is (when the sink wants progress).
    void progress(TargetStage stage, const std::string& where);
    void flushResults();
    /// Writes the "Skipped" log line of a file or folder that is left out on its own.
    void logSkipped(const std::string& path, const std::string& why);

    WalkRules rules_;
    const SearchFilterValues* filter_ = nullptr;

private:
    /// The files of a listed folder that the masks take, as positions in `files`, in the
    /// order their rows must have (any walker's thread).
    std::vector<std::size_t> selectFiles(const std::string& folder,
                                         const std::vector<DirEntry>& files);
    bool folderExcluded(const std::string& folder) const;
    /// Filter and content test of one file (any walker's thread); a match goes to `emit`.
    void testFile(EntrySource& source, const std::string& folder, DirEntry& entry,
                  const std::function<void(ResultRow)>& emit, const CancelToken& cancel);
    /// The source of another walker of this target: its own share connection with the same
    /// credentials, or its own local folder source.
    std::unique_ptr<EntrySource> makeWalkerSource();
    /// On the worker's own thread: hands over the rows the walk released and shows the folder
    /// being searched.
    void showWalk(std::vector<ResultRow>& ready, const std::string& folder);
    void maybeFlush();
    void showProgress(const std::string& folder);
    void showPendingProgress();
    /// Called for every block a content test reads: a long file must not hold back the rows
    /// found before it, nor the folder shown in the threads view.
    void keepWindowCurrent();
    /// After the walk: the reason of a target that did not end complete, from what the walk
    /// met (a lost host, roots that refused the user or do not exist).
    void explainEnd(const std::string& lost, const std::vector<std::string>& locations);
    /// A walker's listing of `folder` failed (any walker's thread): keeps what the target's
    /// reason needs, the kind of a lost host or a root that refused the user.
    void noteFailure(const ShareClient* client, const std::string& folder,
                     const std::vector<std::string>& roots, const std::string& lost);

    // Archives searched as folders (search_thread_archives.cpp): whether the masks take a name,
    // the archives of a folder that are walked though the masks did not take them, and the test
    // of an archive (its own row when found by name, then its entries).
    bool masksTake(std::string_view name) const;
    void addArchives(const std::string& folder, const std::vector<DirEntry>& files,
                     std::vector<std::size_t>& selected) const;
    void testArchive(EntrySource& source, const std::string& folder, DirEntry& entry,
                     FileUnderTest& file, const std::function<void(ResultRow)>& emit,
                     const CancelToken& cancel);
    ArchiveSearchOptions archives_;

    std::vector<std::string> masks_;
    std::vector<CompiledMask> compiledMasks_; // rules_.inclusiveFlavour when inclusive, else Plain
    bool masksInclusive_;
    ContentCriteria content_;
    bool documents_ = false; // SEARCHDOCUMENTS: documents are tested on their text
    std::string target_;
    std::vector<std::string> listComputersUpper_; // the excluding list, in upper case
    std::string runLabel_;
    bool rowDetails_ = true;

    std::function<std::unique_ptr<ShareClient>()> shareClients_;
    std::unique_ptr<ShareClient> shareClient_;
    std::unique_ptr<EntrySource> localSource_;
    EntrySource* source_ = nullptr;
    // The credentials the worker's share connection was given, for the walkers that join it.
    std::string logonResource_, logonUser_, logonPassword_;

    FolderWalk* walk_ = nullptr; // while Execute walks
    std::thread::id ownerThread_;
    std::vector<ResultRow> pending_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::chrono::steady_clock::time_point lastProgress_;
    std::string progressFolder_; // the folder being searched
    bool progressShown_ = true;  // whether the threads view shows progressFolder_ yet

    // What the walkers met, for the reason of the target's end (any walker's thread).
    std::mutex endMutex_;
    TargetProblem lostProblem_ = TargetProblem::None;
    std::vector<std::pair<std::string, ShareFailure>> refusedRoots_;
};

} // namespace ferrisk
