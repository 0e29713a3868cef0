// TSearchThread: the worker of one target, its walks one after the other and the hand-over of rows.
#include "engine/run/search_thread.h"

#include "base/split_list.h"
#include "engine/run/activity_log.h"

#include <optional>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
// Results and progress reach the main thread in batches at most this far apart, so a fast walk
// does not wait on the window for every file while rows still appear promptly.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr std::size_t kMaxBatch = 512;

} // namespace

TSearchThread::TSearchThread(RunLink& link, const RunPlan& plan,
                             std::function<std::unique_ptr<ShareClient>()> shareClients,
                             std::string target)
    : TSearchThread(link, plan, Kind::Search, target,
                    [target, shareClients = std::move(shareClients)](const WalkContext& context) {
                        return MakeFolderWalks(target, shareClients, context);
                    }) {}

TSearchThread::TSearchThread(RunLink& link, const RunPlan& plan, Kind kind, std::string target,
                             TargetWalksFactory makeWalks)
    : TRunThread(link, kind), target_(std::move(target)), makeWalks_(std::move(makeWalks)),
      runLabel_(plan.request.runLabel) {
    // What the files are tested for; each tree's walks add the rules of its source.
    const SearchRequest& request = plan.request;
    match_.masks = request.masks;
    match_.masksInclusive = request.masksInclusive;
    // A text of blanks tests no content.
    if (!TrimBlanks(request.searchText).empty())
        match_.content.searchText = request.searchText;
    match_.content.textInclusive = request.textInclusive;
    match_.content.fuzzy = request.fuzzy;
    match_.rowDetails = request.rowDetails;
    match_.content.minSimilarity = plan.minSimilarity;
    match_.documents = plan.documents;
    match_.archives = plan.archives;
    // Only a run of all but the listed computers has an excluding list.
    for (const auto& line : plan.excluding.lines)
        match_.excludedFolders.push_back(line.upper);
    if (plan.filter)
        match_.filter = &*plan.filter;
}

TSearchThread::~TSearchThread() = default;

std::string TSearchThread::TargetName() const {
    // The FTP worker's log lines name its servers as a whole.
    return GetKind() == Kind::Ftp ? TRunThread::TargetName() : target_;
}

void TSearchThread::progress(TargetStage stage, const std::string& where) {
    Link.Progress(TargetIndex, stage, where);
}

void TSearchThread::logSkipped(const std::string& path, const std::string& why) {
    if (TLogFile* log = ActivityLog())
        log->Write(SkippedEntryMessage(runLabel_, ThreadId(), path, why));
}

void TSearchThread::Execute() {
    lastFlush_ = lastProgress_ = Clock::now();
    if (Terminated() || (GetKind() == Kind::Search && target_.empty()))
        return;
    WalkContext context;
    context.cancel = &Token();
    context.progress = [this](TargetStage stage, const std::string& where) {
        progress(stage, where);
    };
    context.skipped = [this](const std::string& path, const std::string& why) {
        logSkipped(path, why);
    };
    // The walks live as long as the worker: a share connection's helper ends with it.
    walks_ = makeWalks_(context);
    WalkSite site;
    while (walks_->Next(site)) {
        const std::string lost = walkSite(site);
        flushResults();
        walks_->Walked(lost);
        site = WalkSite();
    }
    walks_->Explain(ErrorText, Problem);
    flushResults();
}

std::string TSearchThread::walkSite(const WalkSite& site) {
    MatchOptions options = match_;
    options.rules = site.rules;
    if (site.filter)
        options.filter = *site.filter;
    MatchReports reports;
    reports.searching = [this](const std::string& folder) {
        if (TLogFile* log = ActivityLog())
            log->Write(SearchInFolderMessage(runLabel_, ThreadId(), folder));
    };
    reports.skipped = [this](const std::string& path, const std::string& why) {
        logSkipped(path, why);
        ++NotSearchedCount;
        Link.NotSearched(TargetIndex, path, why);
    };
    reports.reading = [this] { keepWindowCurrent(); };
    const FileMatcher matcher(std::move(options), std::move(reports));

    FolderWalk::Hooks hooks;
    hooks.selectFiles = [&matcher](const std::string& folder, const std::vector<DirEntry>& files) {
        return matcher.Select(folder, files);
    };
    hooks.testFile = [&matcher](EntrySource& source, const std::string& folder, DirEntry& file,
                                const FolderWalk::Emit& emit, const CancelToken& cancel) {
        if (std::optional<ResultRow> row = matcher.Test(source, folder, file, cancel, emit))
            emit(std::move(*row));
    };
    // A content test reads each file: a few files per run let every walker share a big folder.
    hooks.filesPerTask = matcher.ReadsFiles() ? 2 : 256;
    hooks.makeSource = site.makeSource;
    hooks.borrowWalker = [this] { return Link.BorrowWalker(); };
    hooks.returnWalker = [this] { Link.ReturnWalker(); };
    hooks.lostReason = site.lostReason;
    hooks.ownerTick = [this](std::vector<ResultRow>& ready, const std::string& folder) {
        showWalk(ready, folder);
    };
    hooks.loopSkipped = [this](const std::string& folder) {
        logSkipped(folder, "a link back to a folder above it");
    };
    hooks.maxExtraWalkers = site.maxExtraWalkers;
    hooks.listingOrder = site.rules.listingOrder;
    hooks.maxDepth = site.maxDepth;
    if (Link.WantsListings()) { // the file index keeps every folder the walkers read
        const std::string prefix = site.rules.rowPrefix;
        hooks.folderListed = [this, prefix](const std::string& folder,
                                            const std::vector<DirEntry>& entries) {
            Link.Listed({prefix.empty() ? target_ : prefix, prefix + folder, entries, &Token()});
        };
    }

    FolderWalk walk(std::move(hooks), Token());
    walk_ = &walk;
    ownerThread_ = std::this_thread::get_id();
    const std::string lost = walk.Run(*site.source, site.roots);
    walk_ = nullptr;
    return lost;
}

void TSearchThread::showWalk(std::vector<ResultRow>& ready, const std::string& folder) {
    for (auto& row : ready) {
        pending_.push_back(std::move(row));
        if (pending_.size() >= kMaxBatch)
            flushResults();
    }
    maybeFlush();
    if (!folder.empty() && folder != progressFolder_)
        showProgress(folder);
    else
        showPendingProgress();
}

void TSearchThread::maybeFlush() {
    if (!pending_.empty() && Clock::now() - lastFlush_ >= kFlushInterval)
        flushResults();
}

void TSearchThread::flushResults() {
    lastFlush_ = Clock::now();
    if (pending_.empty())
        return;
    Link.HandOver(*this, pending_);
    pending_.clear();
}

void TSearchThread::showProgress(const std::string& folder) {
    progressFolder_ = folder;
    progressShown_ = false;
    showPendingProgress();
}

void TSearchThread::showPendingProgress() {
    if (progressShown_)
        return;
    const auto now = Clock::now();
    if (now - lastProgress_ < kProgressInterval)
        return;
    lastProgress_ = now;
    progressShown_ = true;
    progress(TargetStage::Folder, progressFolder_);
}

void TSearchThread::keepWindowCurrent() {
    // Only the worker's own thread hands rows over; other walkers' reads go on undisturbed.
    if (std::this_thread::get_id() != ownerThread_)
        return;
    if (!walk_)
        return;
    std::vector<ResultRow> ready;
    std::string folder;
    walk_->TakeReady(ready, folder);
    showWalk(ready, folder);
}

} // namespace ferrisk
