// TSearchThread: the share and local folder worker, and the walk it shares with the FTP worker.
#include "engine/run/search_thread.h"

#include "catalogues/network_passwords.h"
#include "engine/run/activity_log.h"
#include "engine/match/file_filter.h"
#include "engine/walk/folder_walk.h"
#include "engine/walk/local_entry_source.h"
#include "engine/match/mask_match.h"
#include "engine/walk/share_client.h"
#include "base/split_list.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
// Results and progress reach the main thread in batches at most this far apart, so a fast walk
// does not wait on the window for every file while rows still appear promptly.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr std::size_t kMaxBatch = 512;

/// Passes reads through to another source and calls `onRead` before each.
class WatchedSource : public ByteSource {
public:
    WatchedSource(ByteSource& inner, std::function<void()> onRead)
        : inner_(inner), onRead_(std::move(onRead)) {}
    ReadResult Read(std::span<char> buffer) override {
        onRead_();
        return inner_.Read(buffer);
    }
    std::optional<std::int64_t> Size() const override { return inner_.Size(); }
    std::optional<std::string> LocalPath() const override { return inner_.LocalPath(); }

private:
    ByteSource& inner_;
    std::function<void()> onRead_;
};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TSearchThread::TSearchThread(RunLink& link, const RunPlan& plan,
                             std::function<std::unique_ptr<ShareClient>()> shareClients,
                             std::string target)
    : TSearchThread(link, plan, std::move(shareClients), std::move(target), Kind::Search,
                    WalkRules{}) {}

TSearchThread::TSearchThread(RunLink& link, const RunPlan& plan,
                             std::function<std::unique_ptr<ShareClient>()> shareClients,
                             std::string target, Kind kind, WalkRules rules)
    : TRunThread(link, kind), rules_(std::move(rules)), masks_(plan.request.masks),
      masksInclusive_(plan.request.masksInclusive), target_(std::move(target)),
      runLabel_(plan.request.runLabel), rowDetails_(plan.request.rowDetails),
      shareClients_(std::move(shareClients)) {
    for (const auto& mask : masks_)
        compiledMasks_.emplace_back(mask,
                                    masksInclusive_ ? rules_.inclusiveFlavour : MaskFlavour::Plain);
    // A text of blanks tests no content.
    if (!TrimBlanks(plan.request.searchText).empty())
        content_.searchText = plan.request.searchText;
    content_.textInclusive = plan.request.textInclusive;
    content_.fuzzy = plan.request.fuzzy;
    content_.minSimilarity = plan.minSimilarity;
    documents_ = plan.documents;
    archives_ = plan.archives;
    for (const auto& line : plan.excluding.lines)
        listComputersUpper_.push_back(line.upper);
    if (plan.filter)
        filter_ = &*plan.filter;
}

TSearchThread::~TSearchThread() = default;

void TSearchThread::progress(TargetStage stage, const std::string& where) {
    Link.Progress(TargetIndex, stage, where);
}

void TSearchThread::Execute() {
    lastFlush_ = lastProgress_ = Clock::now();
    if (Terminated() || target_.empty())
        return;

    std::vector<std::string> locations;
    bool share = false;
    if (target_.rfind("\\\\", 0) == 0) {
        share = true;
        if (shareClients_)
            shareClient_ = shareClients_();
        if (shareClient_) {
            TNetworkPasswords passwords;
            if (const auto entry = passwords.FindByComputer(target_)) {
                logonResource_ = target_;
                logonUser_ = entry->user;
                logonPassword_ = entry->password;
            } else if (const auto slash = target_.find('\\', 2); slash != std::string::npos) {
                // A share or folder without credentials of its own is reached with those of
                // its computer; otherwise it would be walked as a guest and, on a protected
                // share, quietly yield nothing.
                const std::string computer = target_.substr(0, slash);
                if (const auto hostEntry = passwords.FindByComputer(computer)) {
                    logonResource_ = computer;
                    logonUser_ = hostEntry->user;
                    logonPassword_ = hostEntry->password;
                }
            }
            if (!logonResource_.empty())
                shareClient_->Connect(logonResource_, logonUser_, logonPassword_);
            source_ = shareClient_.get();
        }
        if (target_.find('\\', 2) != std::string::npos)
            locations.push_back(target_);
        EnumShares(target_, locations);
        if (locations.empty())
            locations.push_back(target_);
    } else {
        localSource_ = std::make_unique<LocalEntrySource>(target_);
        source_ = localSource_.get();
        locations.push_back(target_);
    }
    if (Terminated() || !source_)
        return;
    std::vector<std::string> roots;
    for (const auto& location : locations) {
        if (location.empty())
            break;
        roots.push_back(location.back() == source_->Separator() ? location
                                                                : location + source_->Separator());
    }

    FolderWalk::Hooks hooks = walkHooks();
    hooks.makeSource = [this] { return makeWalkerSource(); };
    hooks.lostReason = [this, &roots](EntrySource& source, const std::string& folder,
                                      const Status&) {
        auto* client = dynamic_cast<ShareClient*>(&source);
        std::string why = client ? client->FailureText() : std::string();
        noteFailure(client, folder, roots, why);
        if (TLogFile* log = ActivityLog(); log && !why.empty())
            log->Write(SkippedEntryMessage(runLabel_, ThreadId(), folder,
                                           why + "; the rest of the target is not searched"));
        return why;
    };
    hooks.maxExtraWalkers = share ? kMaxWalkersPerShareTarget - 1 : 255;
    // A host that stopped answering, or a helper that failed, cut the walk short: say so
    // instead of reporting a complete walk.
    const std::string lost = runWalk(std::move(hooks), *source_, roots);
    explainEnd(lost, locations);
    flushResults();
}

void TSearchThread::noteFailure(const ShareClient* client, const std::string& folder,
                                const std::vector<std::string>& roots, const std::string& lost) {
    if (!client)
        return;
    ShareFailure failure = client->LastFailure();
    std::lock_guard lock(endMutex_);
    if (!lost.empty()) {
        if (lostProblem_ == TargetProblem::None)
            lostProblem_ = failure.problem;
        return;
    }
    // A share (or the target's folder) that refused the user or does not exist: told apart
    // from one that is empty.
    const bool root = std::find(roots.begin(), roots.end(), folder) != roots.end();
    if (root && (failure.problem == TargetProblem::AccessDenied ||
                 failure.problem == TargetProblem::LogonRefused ||
                 failure.problem == TargetProblem::NotFound))
        refusedRoots_.emplace_back(folder.substr(0, folder.size() - 1), std::move(failure));
}

void TSearchThread::explainEnd(const std::string& lost, const std::vector<std::string>& locations) {
    if (!ErrorText.empty() || Terminated())
        return; // the share list said why already, or the run was stopped
    std::lock_guard lock(endMutex_);
    if (!lost.empty()) {
        ErrorText = lost;
        Problem = lostProblem_ == TargetProblem::None ? TargetProblem::Failed : lostProblem_;
        return;
    }
    if (shareClient_) {
        if (std::string failure = shareClient_->FailureText(); !failure.empty()) {
            ErrorText = std::move(failure);
            Problem = TargetProblem::Failed;
            return;
        }
    }
    if (refusedRoots_.empty())
        return;
    // Roots in walk order, so that the text does not depend on which walker met them.
    std::sort(refusedRoots_.begin(), refusedRoots_.end(), [&](const auto& a, const auto& b) {
        auto at = [&](const std::string& root) {
            return std::find_if(locations.begin(), locations.end(),
                                [&](const std::string& l) { return l.starts_with(root); }) -
                   locations.begin();
        };
        return at(a.first) < at(b.first);
    });
    Problem = refusedRoots_.front().second.problem;
    std::string refused;
    for (const auto& [root, failure] : refusedRoots_)
        refused += (refused.empty() ? "" : "; ") + root + ": " + failure.reason;
    // A share or folder target that refused the user has nothing to show; a computer whose
    // other shares were searched is complete but for the ones named.
    ErrorText = locations.size() == 1 ? refused : "Complete except " + refused;
}

FolderWalk::Hooks TSearchThread::walkHooks() {
    FolderWalk::Hooks hooks;
    hooks.selectFiles = [this](const std::string& folder, const std::vector<DirEntry>& files) {
        std::vector<std::size_t> selected = selectFiles(folder, files);
        addArchives(folder, files, selected);
        return selected;
    };
    hooks.testFile = [this](EntrySource& source, const std::string& folder, DirEntry& file,
                            const FolderWalk::Emit& emit, const CancelToken& cancel) {
        testFile(source, folder, file, emit, cancel);
    };
    // A content test reads each file: a few files per run let every walker share a big folder.
    hooks.filesPerTask = content_.searchText.empty() ? 256 : 2;
    hooks.borrowWalker = [this] { return Link.BorrowWalker(); };
    hooks.returnWalker = [this] { Link.ReturnWalker(); };
    hooks.ownerTick = [this](std::vector<ResultRow>& ready, const std::string& folder) {
        showWalk(ready, folder);
    };
    hooks.loopSkipped = [this](const std::string& folder) {
        logSkipped(folder, "a link back to a folder above it");
    };
    hooks.listingOrder = rules_.listingOrder;
    hooks.maxDepth = rules_.maxDepth;
    if (Link.WantsListings()) // the file index keeps every folder the walkers read
        hooks.folderListed = [this](const std::string& folder,
                                    const std::vector<DirEntry>& entries) {
            Link.Listed({rules_.rowPrefix.empty() ? target_ : rules_.rowPrefix,
                                         rules_.rowPrefix + folder, entries});
        };
    return hooks;
}

std::string TSearchThread::runWalk(FolderWalk::Hooks hooks, EntrySource& source,
                                   const std::vector<std::string>& roots) {
    FolderWalk walk(std::move(hooks), Token());
    walk_ = &walk;
    ownerThread_ = std::this_thread::get_id();
    const std::string lost = walk.Run(source, roots);
    walk_ = nullptr;
    return lost;
}

void TSearchThread::logSkipped(const std::string& path, const std::string& why) {
    if (TLogFile* log = ActivityLog())
        log->Write(SkippedEntryMessage(runLabel_, ThreadId(), path, why));
}

std::unique_ptr<EntrySource> TSearchThread::makeWalkerSource() {
    if (!shareClient_)
        return std::make_unique<LocalEntrySource>(target_);
    std::unique_ptr<ShareClient> client = shareClients_ ? shareClients_() : nullptr;
    if (client && !logonResource_.empty())
        client->Connect(logonResource_, logonUser_, logonPassword_);
    return client;
}

void TSearchThread::EnumShares(const std::string& target, std::vector<std::string>& list) {
    progress(TargetStage::ListingShares, target);
    Status listed = Status::Ok();
    std::vector<std::string> hidden;
    if (shareClient_) {
        listed = shareClient_->EnumShares(target, list, &Token()); // a failure keeps what was listed
        hidden = shareClient_->HiddenShares();
    }
    if (!list.empty() || Terminated())
        return; // a stopped worker's row says that it was stopped
    ErrorText = "Shared resources not found";
    // The words alone would say the same of a host that never answered and of one that
    // answered with no shares: the reason follows them.
    if (!listed && shareClient_) {
        const ShareFailure failure = shareClient_->LastFailure();
        if (failure.problem != TargetProblem::None) {
            ErrorText += ": " + failure.reason;
            Problem = failure.problem;
        }
    } else if (!hidden.empty()) {
        std::string names;
        for (const auto& share : hidden)
            names += (names.empty() ? "" : ", ") + share.substr(share.rfind('\\') + 1);
        ErrorText += ": hidden shares only (" + names + "), searched when named";
    }
}

bool TSearchThread::folderExcluded(const std::string& folder) const {
    if (listComputersUpper_.empty()) // only a run of all but the listed computers has one
        return false;
    const std::string folderUpper = upper(folder);
    for (const auto& line : listComputersUpper_)
        if (folderUpper.find(line) != std::string::npos)
            return true;
    return false;
}

std::vector<std::size_t> TSearchThread::selectFiles(const std::string& folder,
                                                    const std::vector<DirEntry>& files) {
    std::vector<std::size_t> selected;
    if (rules_.folderLines) {
        // Folders on the excluding list are walked but their files are not tested.
        if (folder.empty() || folderExcluded(folder))
            return selected;
        if (TLogFile* logFile = ActivityLog())
            logFile->Write(SearchInFolderMessage(runLabel_, ThreadId(), folder));
    }
    // A malformed mask (only plain masks can be) takes no file of the folder.
    for (const auto& mask : compiledMasks_)
        if (!mask.status())
            return selected;
    if (masksInclusive_ && !rules_.listingOrder) {
        // One pass per mask, in mask order; a file an earlier pass took is not tested again.
        std::vector<bool> taken(files.size(), false);
        for (const auto& mask : compiledMasks_)
            for (std::size_t i = 0; i < files.size(); ++i)
                if (!taken[i] && mask.Matches(files[i].name)) {
                    taken[i] = true;
                    selected.push_back(i);
                }
        return selected;
    }
    // Each file in listing order: taken when a mask matches it (inclusive), or when none does
    // (exclusive).
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool matchesAny =
            std::any_of(compiledMasks_.begin(), compiledMasks_.end(),
                        [&](const CompiledMask& m) { return m.Matches(files[i].name); });
        if (matchesAny == masksInclusive_)
            selected.push_back(i);
    }
    return selected;
}

void TSearchThread::testFile(EntrySource& source, const std::string& folder, DirEntry& entry,
                             const std::function<void(ResultRow)>& emit,
                             const CancelToken& cancel) {
    // Size, time and attributes cost a look-up per file (two on a local disk); they are read
    // only when the filter or the rows need them.
    if (entry.detailsPending && (rowDetails_ || filter_) && !source.FillDetails(folder, entry))
        return; // vanished since the folder was listed
    FileUnderTest file;
    file.path = rules_.rowPrefix + folder + entry.name;
    file.size = entry.size;
    if (rules_.listedDates) {
        file.date = entry.lastWrite;
        file.time = TimeOf(file.date);
    } else {
        file.date = TwoSecondResolution(entry.lastWrite);
        file.time = TimeOfDay(file.date);
    }
    if (archives_.enabled && ArchiveKindOf(entry.name) != ArchiveKind::None) {
        if (rules_.attributes)
            file.attrText = AttrText(entry.attributes);
        return testArchive(source, folder, entry, file, emit, cancel);
    }
    if (rules_.attributes) {
        file.attrText = AttrText(entry.attributes);
        if (!FilterPasses(filter_, {file.size, file.date, file.time, file.attrText}))
            return;
    } else if (!FtpFilterPasses(filter_, {file.size, file.date, file.time, {}})) {
        return;
    }
    if (!content_.searchText.empty()) {
        Status opened;
        auto bytes = source.OpenEntry(folder, entry, opened);
        // A file that cannot be read is skipped; the folder's other files are still tested.
        if (!bytes) {
            if (rules_.logUnreadable && !cancel.IsCancelled())
                logSkipped(file.path, opened.message());
            return;
        }
        WatchedSource watched(*bytes, [this] { keepWindowCurrent(); });
        const DocumentReading reading{entry.name, {}};
        const ContentTestResult result =
            ContentTestSource(watched, content_, &cancel, documents_ ? &reading : nullptr);
        if (!result.status && (rules_.logUnreadable || result.documentSkipped) &&
            !result.cancelled && !cancel.IsCancelled())
            logSkipped(file.path, result.status.message());
        if (!result.status || !result.passes)
            return;
        file.relevancy = result.relevancy;
    }
    ResultRow row;
    row.filename = std::move(file.path);
    row.size = file.size;
    row.lastWrite = file.date;
    row.attr = std::move(file.attrText);
    row.relevancy = std::move(file.relevancy);
    emit(std::move(row));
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
