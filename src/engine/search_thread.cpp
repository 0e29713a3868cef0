// TSearchThread: the share and local folder walker.
#include "engine/search_thread.h"

#include "catalogues/network_passwords.h"
#include "engine/activity_log.h"
#include "engine/file_filter.h"
#include "engine/local_entry_source.h"
#include "engine/mask_match.h"
#include "engine/share_client.h"
#include "engine/thread_manager.h"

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

private:
    ByteSource& inner_;
    std::function<void()> onRead_;
};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// File dates have a two-second resolution: the seconds are rounded down to an even number.
TDateTime twoSecondResolution(TDateTime value) {
    DateParts d = DecodeDate(value);
    TimeParts t = DecodeTime(value);
    t.second -= t.second % 2;
    t.millisecond = 0;
    return EncodeDateTime(d, t);
}

} // namespace

TSearchThread::TSearchThread(TThreadManager& manager, std::string target)
    : TRunThread(manager, Kind::Search), masks_(manager.Request().masks),
      masksInclusive_(manager.Request().masksInclusive), target_(std::move(target)),
      runLabel_(manager.RunLabel()), interactive_(manager.Interactive()) {
    for (const auto& mask : masks_)
        compiledMasks_.emplace_back(mask, masksInclusive_ ? MaskFlavour::Enumeration
                                                          : MaskFlavour::Plain);
    content_.searchText = manager.Request().searchText;
    content_.textInclusive = manager.Request().textInclusive;
    content_.fuzzy = manager.Request().fuzzy;
    if (const TConfig* config = manager.Config()) {
        content_.minSimilarity = config->MINSIMILARITY;
        searchOption_ = config->SEARCHOPTION;
        for (const auto& line : config->ListComputers)
            listComputersUpper_.push_back(upper(line));
        if (config->RunFilterId() != -1)
            filter_ = &config->Filters;
    }
}

TSearchThread::~TSearchThread() = default;

void TSearchThread::setRow(int column, const std::string& text) {
    if (!interactive_ || RowIndex < 0)
        return;
    const int row = RowIndex;
    TThreadManager& manager = Manager;
    Manager.GetDispatcher().Post([&manager, row, column, text] {
        if (RunObserver* o = manager.Observer())
            o->SetThreadRow(row, static_cast<ThreadColumn>(column), text);
    });
}

void TSearchThread::Execute() {
    lastFlush_ = lastProgress_ = Clock::now();
    if (Terminated() || target_.empty())
        return;
    setRow(static_cast<int>(ThreadColumn::Resource), target_);

    std::vector<std::string> locations;
    if (target_.rfind("\\\\", 0) == 0) {
        if (Manager.Services().shareClient)
            shareClient_ = Manager.Services().shareClient();
        if (shareClient_) {
            TNetworkPasswords passwords;
            if (const auto entry = passwords.FindByComputer(target_)) {
                shareClient_->Connect(target_, entry->user, entry->password);
            } else if (const auto slash = target_.find('\\', 2); slash != std::string::npos) {
                // A share or folder without credentials of its own is reached with those of
                // its computer; otherwise it would be walked as a guest and, on a protected
                // share, quietly yield nothing.
                const std::string computer = target_.substr(0, slash);
                if (const auto hostEntry = passwords.FindByComputer(computer))
                    shareClient_->Connect(computer, hostEntry->user, hostEntry->password);
            }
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
    if (Terminated())
        return;
    for (const auto& location : locations) {
        if (Terminated() || location.empty())
            break;
        std::string folder = location;
        if (source_ && folder.back() != source_->Separator())
            folder += source_->Separator();
        WalkFolder(folder);
    }
    // A host that stopped answering, or a helper that failed, cut the walk short: say so
    // instead of reporting a complete walk.
    if (shareClient_ && ErrorText.empty())
        ErrorText = shareClient_->FailureText();
    flushResults();
}

void TSearchThread::EnumShares(const std::string& target, std::vector<std::string>& list) {
    setRow(static_cast<int>(ThreadColumn::SearchProgress), "Get Resources");
    if (shareClient_)
        shareClient_->EnumShares(target, list, &Token()); // a failure keeps what was listed
    if (list.empty())
        ErrorText = "Shared resources not found";
}

void TSearchThread::WalkFolder(const std::string& folder) {
    if (Terminated() || !source_)
        return;
    std::vector<DirEntry> entries;
    source_->List(folder, entries, &Token()); // an unreadable folder has no entries
    std::vector<DirEntry> files;
    for (auto& entry : entries) {
        if (Terminated())
            return;
        if (entry.isFolder)
            WalkFolder(folder + entry.name + source_->Separator());
        else
            files.push_back(std::move(entry));
    }
    searchFiles(folder, files);
}

bool TSearchThread::folderExcluded(const std::string& folder) const {
    if (searchOption_ != 2 || listComputersUpper_.empty())
        return false;
    const std::string folderUpper = upper(folder);
    for (const auto& line : listComputersUpper_)
        if (folderUpper.find(line) != std::string::npos)
            return true;
    return false;
}

void TSearchThread::searchFiles(const std::string& folder, const std::vector<DirEntry>& files) {
    if (Terminated())
        return;
    // Folders on the excluding list are walked but their files are not tested.
    if (folderExcluded(folder))
        return;
    if (TLogFile* logFile = ActivityLog())
        logFile->Write(SearchInFolderMessage(runLabel_, ThreadId(), folder));
    showProgress(folder);
    maybeFlush();
    if (folder.empty() || Terminated())
        return;

    if (masksInclusive_) {
        // One pass per mask, in mask order; a file an earlier pass took is not tested again.
        std::vector<bool> tested(files.size(), false);
        for (const auto& mask : compiledMasks_) {
            if (Terminated())
                return;
            for (std::size_t i = 0; i < files.size() && !Terminated(); ++i) {
                if (tested[i] || !mask.Matches(files[i].name))
                    continue;
                tested[i] = true;
                testFile(folder, files[i]);
            }
        }
        return;
    }
    // Exclusive masks: one pass; a malformed mask ends the pass over this folder.
    for (const auto& mask : compiledMasks_)
        if (!mask.status())
            return;
    for (const auto& file : files) {
        if (Terminated())
            return;
        const bool matchesAny =
            std::any_of(compiledMasks_.begin(), compiledMasks_.end(),
                        [&](const CompiledMask& m) { return m.Matches(file.name); });
        if (!matchesAny)
            testFile(folder, file);
    }
}

void TSearchThread::testFile(const std::string& folder, DirEntry entry) {
    if (entry.detailsPending && !source_->FillDetails(folder, entry))
        return; // vanished since the folder was listed
    current_.path = folder + entry.name;
    current_.size = entry.size;
    current_.date = twoSecondResolution(entry.lastWrite);
    current_.time = TimeOfDay(current_.date);
    current_.attrText = AttrText(entry.attributes);
    current_.relevancy.clear();
    if (!FilterPasses(filter_, {current_.size, current_.date, current_.time, current_.attrText}))
        return;
    if (!content_.searchText.empty()) {
        Status opened;
        auto bytes = source_->Open(current_.path, opened);
        // A file that cannot be read is skipped; the folder's other files are still tested.
        if (!bytes)
            return;
        WatchedSource watched(*bytes, [this] { keepWindowCurrent(); });
        const ContentTestResult result = ContentTestSource(watched, content_, &Token());
        if (!result.status || !result.passes)
            return;
        current_.relevancy = result.relevancy;
    }
    addResult();
}

void TSearchThread::addResult() {
    ResultRow row;
    row.filename = current_.path;
    row.size = current_.size;
    row.lastWrite = current_.date;
    row.attr = current_.attrText;
    row.relevancy = current_.relevancy;
    pending_.push_back(std::move(row));
    if (pending_.size() >= kMaxBatch)
        flushResults();
    else
        maybeFlush();
}

void TSearchThread::maybeFlush() {
    if (!pending_.empty() && Clock::now() - lastFlush_ >= kFlushInterval)
        flushResults();
}

void TSearchThread::flushResults() {
    lastFlush_ = Clock::now();
    if (pending_.empty())
        return;
    Manager.GetDispatcher().RunAndWait([this] { Manager.AddResults(*this, pending_); });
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
    setRow(static_cast<int>(ThreadColumn::SearchProgress), progressFolder_);
}

void TSearchThread::keepWindowCurrent() {
    maybeFlush();
    showPendingProgress();
}

} // namespace ferrisk
