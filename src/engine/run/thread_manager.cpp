// TThreadManager: the run coordinator.
#include "engine/run/thread_manager.h"

#include "base/ascii_case.h"
#include "engine/plan/host_names.h"
#include "engine/run/activity_log.h"
#include "engine/run/net_list_thread.h"
#include "engine/run/search_thread.h"

#include <algorithm>

namespace ferrisk {
namespace {

/// Tries the SMB ports of the hosts of a run's network targets at once, before any of them is
/// walked: a list of dead addresses then costs one wait instead of one per address and thread.
class HostProbeThread : public TRunThread {
public:
    // Copies the probe function out of the services, so the thread holds its own callable while it
    // runs.
    HostProbeThread(RunLink& link, const RunServices& services, std::vector<std::string> hosts)
        : TRunThread(link, Kind::Probe), probe_(services.probeHosts), hosts_(std::move(hosts)) {}

protected:
    // The probe gets this thread's cancel token, so Stop reaches it like any worker; when it
    // returns, threadFinished marks the targets complete and feeds the queue.
    void Execute() override { probe_(hosts_, Token()); }

private:
    std::function<void(const std::vector<std::string>&, const CancelToken&)> probe_;
    std::vector<std::string> hosts_;
};

/// The hosts of the network targets of a plan, each once, in queue order.
std::vector<std::string> hostsOf(const std::vector<RunTarget>& targets) {
    std::vector<std::string> hosts;
    for (const auto& target : targets) {
        // Only network targets written as "\\host..." are probed; a local folder or FTP location
        // has no SMB host.
        if (target.kind != RunTarget::Kind::Network || !target.location.starts_with("\\\\"))
            continue;
        // The host is the text between the leading backslashes and the next one: "\\srv\data" has
        // its next backslash at 5, so 3 characters, "srv"; "\\srv" alone has none, and npos minus
        // 2 is clamped by substr to the rest, "srv" again.
        const std::string host = target.location.substr(2, target.location.find('\\', 2) - 2);
        // Hosts are compared without ASCII case, so "\\SRV" and "\\srv\x" are probed once; an
        // empty host, as in "\\\x", is left out.
        if (!host.empty() && std::none_of(hosts.begin(), hosts.end(), [&](const auto& h) {
                return EqualsNoCaseAscii(h, host);
            }))
            hosts.push_back(host);
    }
    return hosts;
}

} // namespace

// plan_ starts as a default plan, so it is never null, even before the first Start.
TThreadManager::TThreadManager(Dispatcher& dispatcher, RunServices services)
    : dispatcher_(dispatcher), services_(std::move(services)),
      plan_(std::make_unique<const RunPlan>()) {}

TThreadManager::~TThreadManager() {
    // The posted callbacks capture this, so the destructor stops the run and waits until every
    // thread has reported its end and every posted end of an empty run has run.
    if (ThreadCount() > 0 || pendingEnds_ > 0) {
        Stop();
        dispatcher_.WaitUntil([this] { return ThreadCount() == 0 && pendingEnds_ == 0; });
    }
}

std::int64_t TThreadManager::TotalSize() const {
    // totalSize_ and foundCount_ are guarded by lock_, as HandOver writes them under it.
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

void TThreadManager::showActiveThreads() { sink_->ActiveWorkers(activeWorkers_); }

void TThreadManager::announce(TRunThread& worker, TargetKind kind, const std::string& name) {
    // Indices count up from 0 in start order and are set before the thread resumes, so every
    // report from it carries its index.
    worker.TargetIndex = nextTarget_++;
    sink_->TargetStarted(worker.TargetIndex, kind, name);
}

void TThreadManager::registerAndResume(std::unique_ptr<TRunThread> thread) {
    TRunThread* raw = thread.get();
    // The thread is listed before it resumes, so threadFinished always finds it, even if it ends
    // at once.
    threads_.push_back(std::move(thread)); // under lock_, held by the caller
    raw->Resume();
}

void TThreadManager::Start(RunPlan plan, RunSink& sink) {
    plan_ = std::make_unique<const RunPlan>(std::move(plan));
    const RunPlan& run = *plan_;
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
    // Posted Listed and NotSearched callbacks carry their run's number and are dropped once it has
    // changed.
    ++runNumber_;
    sinkStopPosted_ = false;
    outcome_.Reset();
    queue_.clear();
    queueLength_ = 0;
    running_ = true;
    // Only the manager's own table sink is cleared; another sink keeps its rows.
    if (sink_ == &tableSink_)
        tableSink_.Table().Clear();
    sink.RunStarted();

    maxThreads_ = run.threadLimit;
    // poolSize_ equals the thread limit and every worker takes one slot of poolBusy_: with a limit
    // of 8 and 3 workers, 5 walkers can be borrowed.
    poolSize_ = maxThreads_;
    if (run.configured && ActivityLog())
        log(ConfigurationBlockMessage(run.request.runLabel, run.configName, run.threadLimit,
                                      run.searchLocal, run.searchFtp));

    if (!run.request.onlySelected && run.searchFtp && services_.ftpWorker) {
        // The FTP worker starts before any queued target, so it takes target index 0, one active
        // worker and one pool slot.
        auto worker = services_.ftpWorker(*this, run);
        ++activeWorkers_;
        ++poolBusy_;
        announce(*worker, TargetKind::Ftp, "");
        std::lock_guard lock(lock_);
        registerAndResume(std::move(worker));
    }
    queue_.assign(run.targets.begin(), run.targets.end());
    queueLength_ = queue_.size();
    // What an earlier run's probe learned is forgotten; a run without a probe has every walk
    // try its own host.
    if (services_.probeHosts)
        services_.probeHosts({}, CancelToken());
    if (!run.discover) {
        sink.TargetsQueued(static_cast<int>(queue_.size()), false);
        // The SMB ports of the hosts are tried at once first, and the workers start when the
        // probe has ended.
        if (std::vector<std::string> hosts = hostsOf(run.targets);
            !hosts.empty() && services_.probeHosts) {
            // targetsComplete_ stays false until the probe thread ends, which keeps feed and
            // BorrowWalker idle meanwhile.
            targetsComplete_ = false;
            auto probe = std::make_unique<HostProbeThread>(*this, services_, std::move(hosts));
            std::lock_guard lock(lock_);
            registerAndResume(std::move(probe));
            return;
        }
        targetsComplete_ = true;
        // feed may start nothing: an empty queue, or every target excluded.
        feed();
        if (ThreadCount() == 0) {
            // Nothing to search: the run still ends after Start has returned, as every run does.
            ++pendingEnds_;
            // pendingEnds_ keeps the destructor waiting for this post; ThreadCount and running_
            // are checked again when it runs.
            dispatcher_.Post([this] {
                --pendingEnds_;
                showActiveThreads();
                if (ThreadCount() == 0 && running_)
                    finish(SizeText(TotalSize()));
            });
        }
        return;
    }
    // Workers start once discovery has found every computer.
    targetsComplete_ = false;
    // The enumerator may be missing, in which case the discovery thread is given null.
    auto discovery = std::make_unique<TNetListThread>(
        *this, services_.networkEnumerator ? services_.networkEnumerator() : nullptr);
    std::lock_guard lock(lock_);
    registerAndResume(std::move(discovery));
}

bool TThreadManager::BorrowWalker() {
    // Only when no target waits and none will come: a queued target gets a worker of its own.
    if (!targetsComplete_ || queueLength_ != 0 || stopping_)
        return false;
    // On a failed exchange, busy is reloaded with the current value and the limit is checked
    // again: with poolSize_ 4, a caller that sees 3 moves it to 4, and the next sees 4 and gets
    // false.
    int busy = poolBusy_.load();
    do {
        if (busy >= poolSize_.load())
            return false;
    } while (!poolBusy_.compare_exchange_weak(busy, busy + 1));
    return true;
}

// Pairs with each BorrowWalker that returned true.
void TThreadManager::ReturnWalker() { --poolBusy_; }

void TThreadManager::obey(const SinkAnswer& answer) {
    // Only the first stopping answer of a running run counts; the reason is stored before Stop
    // marks the outcome stopped.
    if (!answer.Stops() || !running_ || stopping_)
        return;
    outcome_.SetStoppedBecause(answer.Why());
    Stop();
}

void TThreadManager::Stop() {
    // stopping_ is set before the threads are terminated, so feed and Discovered queue nothing
    // more.
    stopping_ = true;
    outcome_.SetStopped();
    std::lock_guard lock(lock_);
    for (auto& thread : threads_)
        thread->Terminate();
}

bool TThreadManager::excluded(const std::string& entry) {
    if (entry.empty())
        return false;
    std::optional<std::string> address; // looked up once, for the first range of the list
    for (const auto& line : plan_->excluding.lines) {
        if (line.range) {
            // Address ranges apply only to "\\..." entries; a range line without addresses is
            // passed over.
            if (line.addresses.empty() || entry.rfind("\\\\", 0) != 0)
                continue;
            // Name look-up on the main thread, as the excluding list compares addresses; a
            // computer that only discovery could name has the address discovery learned.
            if (!address) {
                // The address is found at most once per call, at the first range line that needs
                // it.
                address = SplitResource(entry).Address;
                if (address->empty() && services_.knownAddress)
                    address = services_.knownAddress(entry.substr(2, entry.find('\\', 2) - 2));
            }
            for (const auto& a : line.addresses) {
                // An entry whose address stays empty never matches a range.
                if (!address->empty() && EqualsNoCaseAscii(a, *address)) {
                    log(ExcludedResourceMessage(RunLabel(), *address));
                    return true;
                }
            }
        } else if (line.upper == AsciiUpper(entry)) {
            log(ExcludedResourceMessage(RunLabel(), line.text));
            return true;
        }
    }
    return false;
}

void TThreadManager::feed() {
    while (!stopping_ && targetsComplete_ && !queue_.empty() &&
           (activeWorkers_ == 0 || activeWorkers_ < maxThreads_)) {
        // A copy, as pop_front destroys the front element.
        const RunTarget target = queue_.front();
        queue_.pop_front();
        queueLength_ = queue_.size();
        // An excluded target takes no worker slot, and the loop goes on to the next.
        if (!excluded(target.location))
            startWorker(target);
        showActiveThreads();
    }
}

void TThreadManager::startWorker(const RunTarget& target) {
    auto worker =
        std::make_unique<TSearchThread>(*this, *plan_, services_.shareClient, target.location);
    ++activeWorkers_;
    ++poolBusy_;
    announce(*worker, TargetKind::Folder, target.location);
    std::lock_guard lock(lock_);
    registerAndResume(std::move(worker));
}

void TThreadManager::Discovered(const std::string& computer) {
    // Discovery calls this from its own thread; the queue is changed only inside the dispatcher
    // call, and targets wait there until discovery has ended.
    dispatcher_.RunAndWait([this, &computer] {
        // A computer handed over while Stop was on its way is not queued: the run is ending.
        if (stopping_)
            return;
        queue_.push_back(TargetOf(computer));
        queueLength_ = queue_.size();
    });
}

void TThreadManager::HandOver(TRunThread& worker, const std::vector<ResultRow>& rows) {
    // RunAndWait blocks the worker, so rows stays valid and the worker clears its batch only after
    // the sink has taken it.
    dispatcher_.RunAndWait([this, &worker, &rows] {
        {
            std::lock_guard lock(lock_);
            for (const auto& row : rows) {
                totalSize_ += row.size;
                ++foundCount_;
            }
        }
        worker.FoundCount += static_cast<int>(rows.size());
        // The sink's answer may stop the run.
        obey(sink_->RowsFound(worker.TargetIndex, rows));
    });
}

void TThreadManager::Progress(int target, TargetStage stage, const std::string& where) {
    if (!reportsProgress_ || target < 0)
        return;
    // Progress is dropped when the sink does not want it or the thread has no target index; where
    // is captured by value for the post.
    dispatcher_.Post([this, target, stage, where] { sink_->TargetProgress(target, stage, where); });
}

void TThreadManager::Listed(const FolderListing& listing) {
    // Called on walker threads and asked of the sink directly; only the first stopping answer of a
    // run posts, as exchange returns true for every later one.
    SinkAnswer answer = sink_->FolderListed(listing);
    if (!answer.Stops() || sinkStopPosted_.exchange(true))
        return;
    dispatcher_.Post([this, run = runNumber_.load(), answer = std::move(answer)] {
        // An answer from an earlier run is not obeyed.
        if (run == runNumber_)
            obey(answer);
    });
}

void TThreadManager::NotSearched(int target, const std::string& path, const std::string& why) {
    dispatcher_.Post([this, run = runNumber_.load(), target, path, why] {
        if (run == runNumber_ && running_)
            sink_->FileNotSearched(target, path, why);
    });
}

void TThreadManager::Ended(TRunThread* thread) {
    // The thread's last step: the rest runs on the dispatcher, after which the thread can be
    // joined.
    dispatcher_.Post([this, thread] { threadFinished(thread); });
}

void TThreadManager::threadFinished(TRunThread* thread) {
    std::unique_ptr<TRunThread> owned;
    {
        std::unique_lock lock(lock_);
        const auto kind = thread->GetKind();
        if (kind == TRunThread::Kind::Search || kind == TRunThread::Kind::Ftp) {
            // A worker that Stop ended was not searched to its end: its row says so.
            if (thread->EndedByStop() && thread->ErrorText.empty()) {
                thread->ErrorText = outcome_.StoppedBecause().empty() ? kStoppedByUserText
                                                                      : outcome_.StoppedBecause();
                thread->Problem = TargetProblem::StoppedByUser;
            }
            outcome_.Count(thread->Problem);
            outcome_.CountNotSearched(thread->NotSearchedCount);
            if (!thread->ErrorText.empty())
                log(TargetStoppedMessage(RunLabel(), thread->TargetName(), thread->ErrorText));
            --activeWorkers_;
            --poolBusy_;
            sink_->TargetEnded(thread->TargetIndex,
                               TargetEnd{thread->Problem, thread->ErrorText, thread->FoundCount,
                                         thread->NotSearchedCount, thread->TargetName()});
        } else if (kind == TRunThread::Kind::NetList && !stopping_) {
            targetsComplete_ = true;
            sink_->TargetsQueued(static_cast<int>(queue_.size()), true);
        } else if (kind == TRunThread::Kind::Probe) {
            // The probe completes the targets even when stopping; feed then checks stopping_
            // itself.
            targetsComplete_ = true;
        }
        auto it = std::find_if(threads_.begin(), threads_.end(),
                               [thread](const auto& t) { return t.get() == thread; });
        if (it != threads_.end()) {
            // The thread is moved out of threads_ so that Join and destruction happen outside
            // lock_.
            owned = std::move(*it);
            threads_.erase(it);
        }
        showActiveThreads();
    }
    if (owned)
        owned->Join(); // the thread's last step was to post this notification
    owned.reset();
    feed(); // the next target takes the place of the worker that ended
    // With no thread left, targets still queued, as after a stop, are dropped and the run ends.
    if (ThreadCount() == 0) {
        queue_.clear();
        queueLength_ = 0;
        finish(SizeText(TotalSize()));
    }
}

void TThreadManager::finish(const std::string& sizeText) {
    // running_ goes false first, so posted NotSearched and empty-run callbacks that arrive later
    // do nothing.
    running_ = false;
    if (const std::string outcome = outcome_.Text(); !outcome.empty())
        log(RunOutcomeMessage(RunLabel(), outcome));
    RunTotals totals;
    totals.files = FoundCount();
    totals.bytes = TotalSize();
    totals.stopped = stopping_;
    totals.stoppedBecause = outcome_.StoppedBecause();
    totals.outcome = outcome_;
    sink_->RunFinished(totals);
    // OnFinished runs after the sink has its totals.
    if (OnFinished)
        OnFinished(*this, sizeText);
}

} // namespace ferrisk
