// TThreadManager: the run coordinator.
#include "engine/run/thread_manager.h"

#include "base/ascii_case.h"
#include "engine/run/activity_log.h"
#include "engine/plan/host_names.h"
#include "engine/walk/local_drives.h"
#include "engine/run/net_list_thread.h"
#include "engine/run/queue_thread.h"
#include "engine/run/search_thread.h"
#include "base/split_list.h"

#include <algorithm>

namespace ferrisk {
namespace {

bool equalsNoCase(const std::string& a, const std::string& b) { return EqualsNoCaseAscii(a, b); }

/// An address range line "o1;o2;o3;first;last", expanded to dotted addresses. A line that is
/// no valid range (a value above 255, the first above the last) gives none: such an address
/// would be looked up by name, and a table could hold a range of a billion addresses.
bool expandRange(const std::string& line, std::vector<std::string>& addresses) {
    const auto range = ParseAddressRange(line);
    if (!range)
        return false;
    for (int n = range->first; n <= range->last; ++n)
        addresses.push_back(range->Address(n));
    return true;
}

} // namespace

TThreadManager::TThreadManager(Dispatcher& dispatcher, RunServices services)
    : dispatcher_(dispatcher), services_(std::move(services)) {
}

TThreadManager::~TThreadManager() {
    if (ThreadCount() > 0) {
        Stop();
        dispatcher_.WaitUntil([this] { return ThreadCount() == 0; });
    }
}

std::int64_t TThreadManager::TotalSize() const {
    std::lock_guard lock(lock_);
    return totalSize_;
}

int TThreadManager::FoundCount() const {
    std::lock_guard lock(lock_);
    return foundCount_;
}

int TThreadManager::ThreadCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(threads_.size());
}

void TThreadManager::log(const std::string& message) const {
    if (TLogFile* logFile = ActivityLog())
        logFile->Write(message);
}

void TThreadManager::setQueueLength() { queueLength_ = queue_.size(); }

void TThreadManager::signalChange() {
    {
        std::lock_guard lock(changeMutex_);
        ++changeCount_;
    }
    change_.notify_all();
}

void TThreadManager::WaitForChange(std::chrono::milliseconds timeout) {
    std::unique_lock lock(changeMutex_);
    const std::uint64_t seen = changeCount_;
    change_.wait_for(lock, timeout, [&] { return changeCount_ != seen; });
}

void TThreadManager::showActiveThreads() { sink_->ActiveWorkers(activeWorkers_); }

void TThreadManager::announce(TRunThread& worker, TargetKind kind, const std::string& name) {
    worker.TargetIndex = nextTarget_++;
    sink_->TargetStarted(worker.TargetIndex, kind, name);
}

void TThreadManager::registerAndResume(std::unique_ptr<TRunThread> thread) {
    TRunThread* raw = thread.get();
    threads_.push_back(std::move(thread)); // under lock_, held by the caller
    raw->Resume();
}

void TThreadManager::startFeeder() {
    registerAndResume(std::make_unique<TQueueThread>(*this));
}

void TThreadManager::Start(SearchRequest request, RunSink& sink) {
    request_ = std::move(request);
    sink_ = &sink;
    reportsProgress_ = sink.WantsProgress();
    reportsListings_ = sink.WantsListings();
    nextTarget_ = 0;
    activeWorkers_ = 0;
    poolBusy_ = 0;
    {
        std::lock_guard lock(lock_);
        totalSize_ = 0;
        foundCount_ = 0;
    }
    stopping_ = false;
    outcome_.Reset();
    queue_.clear();
    setQueueLength();
    running_ = true;
    if (sink_ == &tableSink_)
        tableSink_.Table().Clear();
    sink.RunStarted();

    std::lock_guard lock(lock_);
    maxThreads_ = config_ ? config_->THREADSCOUNT : 1;
    poolSize_ = maxThreads_;
    if (config_ && ActivityLog())
        log(ConfigurationBlockMessage(request_.runLabel, config_->NAME, config_->THREADSCOUNT,
                                      config_->SEARCHONLOCAL, config_->SEARCHONFTP));

    auto targetsQueued = [&] {
        targetsComplete_ = true;
        setQueueLength();
        sink.TargetsQueued(static_cast<int>(queue_.size()), false);
        startFeeder();
    };

    if (request_.onlySelected) {
        queue_.assign(request_.selectedResources.begin(), request_.selectedResources.end());
        targetsQueued();
        return;
    }
    if (config_ && config_->SEARCHONFTP && services_.ftpWorker) {
        auto worker = services_.ftpWorker(*this);
        ++activeWorkers_;
        ++poolBusy_;
        announce(*worker, TargetKind::Ftp, "");
        registerAndResume(std::move(worker));
    }
    if (config_ && config_->SEARCHONLOCAL)
        for (const auto& root : LocalDrives())
            queue_.push_back(root);
    const int option = config_ ? config_->SEARCHOPTION : 1;
    if (option == 1) {
        if (config_) {
            for (const auto& line : config_->ListComputers) {
                std::vector<std::string> addresses;
                if (line.find(';') != std::string::npos) {
                    if (expandRange(line, addresses))
                        for (const auto& address : addresses)
                            queue_.push_back("\\\\" + address);
                } else {
                    queue_.push_back(line);
                }
            }
        }
        targetsQueued();
        return;
    }
    targetsComplete_ = false;
    setQueueLength();
    registerAndResume(std::make_unique<TNetListThread>(*this));
}

bool TThreadManager::BorrowWalker() {
    // Only when no target waits and none will come: a queued target gets a worker of its own.
    if (!targetsComplete_ || queueLength_ != 0 || stopping_)
        return false;
    int busy = poolBusy_.load();
    do {
        if (busy >= poolSize_.load())
            return false;
    } while (!poolBusy_.compare_exchange_weak(busy, busy + 1));
    return true;
}

void TThreadManager::ReturnWalker() {
    --poolBusy_;
    signalChange();
}

void TThreadManager::Stop() {
    stopping_ = true;
    outcome_.SetStopped();
    {
        std::lock_guard lock(lock_);
        for (auto& thread : threads_)
            thread->Terminate();
    }
    signalChange();
}

bool TThreadManager::excluded(const std::string& entry) {
    if (entry.empty() || !config_ || config_->SEARCHOPTION != 2 || config_->ListComputers.empty())
        return false;
    for (const auto& line : config_->ListComputers) {
        if (line.find(';') != std::string::npos) {
            std::vector<std::string> addresses;
            if (!expandRange(line, addresses) || entry.rfind("\\\\", 0) != 0)
                continue;
            // Name look-up on the main thread, as the excluding list compares addresses; a
            // computer that only discovery could name has the address discovery learned.
            std::string address = SplitResource(entry).Address;
            if (address.empty() && services_.knownAddress)
                address = services_.knownAddress(entry.substr(2, entry.find('\\', 2) - 2));
            for (const auto& a : addresses) {
                if (!address.empty() && equalsNoCase(a, address)) {
                    log(ExcludedResourceMessage(request_.runLabel, address));
                    return true;
                }
            }
        } else if (AsciiUpper(line) == AsciiUpper(entry)) {
            log(ExcludedResourceMessage(request_.runLabel, line));
            return true;
        }
    }
    return false;
}

void TThreadManager::FeedQueue() {
    if (stopping_)
        return;
    std::string entry;
    bool taken = false;
    {
        std::lock_guard lock(lock_);
        if ((activeWorkers_ == 0 || activeWorkers_ < maxThreads_) && !queue_.empty()) {
            entry = queue_.front();
            queue_.pop_front();
            setQueueLength();
            taken = true;
        }
    }
    if (taken && !excluded(entry))
        startWorker(entry);
    showActiveThreads();
}

void TThreadManager::startWorker(const std::string& target) {
    auto worker = std::make_unique<TSearchThread>(*this, target);
    ++activeWorkers_;
    ++poolBusy_;
    announce(*worker, TargetKind::Folder, target);
    std::lock_guard lock(lock_);
    registerAndResume(std::move(worker));
}

void TThreadManager::AppendToQueue(const std::string& target) {
    // A computer handed over while Stop was on its way is not queued: the run is ending.
    if (stopping_)
        return;
    queue_.push_back(target);
    setQueueLength();
    signalChange();
}

void TThreadManager::AddFound(std::int64_t size) {
    std::lock_guard lock(lock_);
    totalSize_ += size;
    ++foundCount_;
}

void TThreadManager::AddResults(TRunThread& worker, const std::vector<ResultRow>& rows) {
    for (const auto& row : rows) {
        AddFound(row.size);
        ++worker.FoundCount;
    }
    sink_->RowsFound(worker.TargetIndex, rows);
}

void TThreadManager::NotifyThreadEnded(TRunThread* thread) {
    dispatcher_.Post([this, thread] { ThreadFinished(thread); });
}

void TThreadManager::ThreadFinished(TRunThread* thread) {
    std::unique_ptr<TRunThread> owned;
    bool last = false;
    {
        std::unique_lock lock(lock_);
        const auto kind = thread->GetKind();
        if (kind == TRunThread::Kind::Search || kind == TRunThread::Kind::Ftp) {
            // A worker that Stop ended was not searched to its end: its row says so.
            if (thread->EndedByStop() && thread->ErrorText.empty()) {
                thread->ErrorText = kStoppedByUserText;
                thread->Problem = TargetProblem::StoppedByUser;
            }
            outcome_.Count(thread->Problem);
            if (!thread->ErrorText.empty())
                log(TargetStoppedMessage(request_.runLabel, thread->TargetName(),
                                         thread->ErrorText));
            --activeWorkers_;
            --poolBusy_;
            sink_->TargetEnded(thread->TargetIndex,
                               TargetEnd{thread->Problem, thread->ErrorText, thread->FoundCount});
        } else if (kind == TRunThread::Kind::NetList && !stopping_) {
            targetsComplete_ = true;
            sink_->TargetsQueued(static_cast<int>(queue_.size()), true);
            startFeeder();
        }
        auto it = std::find_if(threads_.begin(), threads_.end(),
                               [thread](const auto& t) { return t.get() == thread; });
        if (it != threads_.end()) {
            owned = std::move(*it);
            threads_.erase(it);
        }
        showActiveThreads();
        last = threads_.empty();
    }
    if (owned)
        owned->Join(); // the thread's last step was to post this notification
    owned.reset();
    signalChange();
    if (last) {
        queue_.clear();
        setQueueLength();
        finish(SizeText(TotalSize()));
    }
}

void TThreadManager::finish(const std::string& sizeText) {
    running_ = false;
    if (const std::string outcome = outcome_.Text(); !outcome.empty())
        log(RunOutcomeMessage(request_.runLabel, outcome));
    RunTotals totals;
    totals.files = FoundCount();
    totals.bytes = TotalSize();
    totals.stopped = stopping_;
    totals.outcome = outcome_;
    sink_->RunFinished(totals);
    if (OnFinished)
        OnFinished(*this, sizeText);
}

} // namespace ferrisk
