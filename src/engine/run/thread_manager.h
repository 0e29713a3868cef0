// TThreadManager: runs one search from its request to its end. It queues the targets, starts
// share workers up to the configured limit, runs the FTP worker and network discovery when asked,
// keeps the totals, and tells the run's sink what happens: targets, progress, rows and the end.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/config.h"
#include "engine/run/dispatcher.h"
#include "engine/walk/entry_source.h"
#include "engine/results/result_store.h"
#include "engine/run/run_sink.h"
#include "engine/run/run_thread.h"
#include "engine/plan/search_request.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ferrisk {

class ShareClient;
class NetworkEnumerator;

/// Creates what the coordinator needs for parts of the run that live outside the engine core:
/// SMB access for share targets, the network enumeration for discovery and the FTP worker. A
/// missing factory means the run has no such source (no share is listed, discovery finds no
/// computer, no FTP worker starts).
struct RunServices {
    std::function<std::unique_ptr<ShareClient>()> shareClient;
    std::function<std::unique_ptr<NetworkEnumerator>()> networkEnumerator;
    std::function<std::unique_ptr<TRunThread>(TThreadManager&)> ftpWorker;
    /// The address discovery learned for a computer name that the system cannot resolve (for
    /// the address ranges of the excluding list); empty when none is known.
    std::function<std::string(const std::string& name)> knownAddress;
};

class TThreadManager {
public:
    /// (coordinator, total size text) raised once at the end of each run.
    using FinishedHandler = std::function<void(TThreadManager&, const std::string&)>;

    explicit TThreadManager(Dispatcher& dispatcher, RunServices services = {});
    /// Stops a run that is still going and waits for its threads.
    ~TThreadManager();
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;

    // --- set on the main thread before Start ----------------------------------------------------
    FinishedHandler OnFinished;
    /// Set by the scheduler to find the coordinators of a task; not read here.
    int TaskId = -1;

    void SetConfig(TConfig* config) { config_ = config; }

    /// Starts a run of `request` (built by MakeSearchRequest) with the configuration set by
    /// SetConfig (main thread); the run reports to `sink`, which must outlive it. The run's
    /// threads read the request from Request().
    void Start(SearchRequest request, RunSink& sink);
    /// Starts a run whose rows go to the coordinator's own table, Results().
    void Start(SearchRequest request) { Start(std::move(request), tableSink_); }
    /// Asks every thread of the run to end; returns at once (main thread).
    void Stop();

    // --- state (main thread unless said otherwise) ------------------------------------------
    bool Running() const { return running_; }
    /// The request of the current (or last) run; it does not change while the run goes on.
    const SearchRequest& Request() const { return request_; }
    /// First word of the run's log lines.
    const std::string& RunLabel() const { return request_.runLabel; }
    bool Stopping() const { return stopping_.load(); }
    /// Any thread.
    std::int64_t TotalSize() const;
    /// Any thread.
    int FoundCount() const;
    int ActiveWorkers() const { return activeWorkers_; }
    int MaxThreads() const { return maxThreads_; }
    bool TargetsComplete() const { return targetsComplete_.load(); }
    const std::deque<std::string>& Queue() const { return queue_; }
    /// How the targets of the current (or last) run ended; its Text() is the run's final status
    /// when something kept a target from being searched to its end.
    const RunOutcome& Outcome() const { return outcome_; }
    /// Number of threads of the run still registered.
    int ThreadCount() const;
    /// The coordinator's own results table, filled by runs started without a sink.
    ResultStore& Results() { return tableSink_.Table(); }
    TConfig* Config() const { return config_; }
    Dispatcher& GetDispatcher() { return dispatcher_; }
    const RunServices& Services() const { return services_; }
    /// The sink of the current (or last) run.
    RunSink& Sink() const { return *sink_; }
    /// Whether the run's sink wants the workers' progress (fixed when the run starts).
    bool ReportsProgress() const { return reportsProgress_; }
    /// Whether the run's sink wants every folder the walkers read (fixed when the run starts).
    bool ReportsListings() const { return reportsListings_; }

    // --- called by the run's threads ----------------------------------------------------------
    /// Starts at most one worker for the front of the queue (main thread).
    void FeedQueue();
    /// Appends a discovered computer to the queue (main thread).
    void AppendToQueue(const std::string& target);
    /// Records a worker's found files as result rows (main thread).
    void AddResults(TRunThread& worker, const std::vector<ResultRow>& rows);
    /// Adds one found file to the totals (any thread; under the lock).
    void AddFound(std::int64_t size);
    /// A thread's body has ended (called on that thread); its end is handled on the main thread.
    void NotifyThreadEnded(TRunThread* thread);
    /// End notification of one thread (main thread).
    void ThreadFinished(TRunThread* thread);
    /// Another walker thread for a target that a worker is walking (any thread): true when the
    /// run's thread limit has room, no target waits in the queue and none will be queued. Each
    /// walker granted is given back with ReturnWalker.
    bool BorrowWalker();
    void ReturnWalker();
    /// Queue length, readable by the feeder.
    std::size_t QueueLength() const { return queueLength_.load(); }
    /// The feeder waits here until something may have changed (a worker ended, a target was
    /// queued, the run stops) or the time-out passes.
    void WaitForChange(std::chrono::milliseconds timeout);

private:
    void registerAndResume(std::unique_ptr<TRunThread> thread);
    void startFeeder();
    void startWorker(const std::string& target);
    void finish(const std::string& sizeText);
    /// Numbers a new worker and tells the sink it started (main thread).
    void announce(TRunThread& worker, TargetKind kind, const std::string& name);
    bool excluded(const std::string& entry);
    void setQueueLength();
    void signalChange();
    void log(const std::string& message) const;
    void showActiveThreads();

    Dispatcher& dispatcher_;
    RunServices services_;
    SearchRequest request_;
    TConfig* config_ = nullptr;
    TableSink tableSink_;
    RunSink* sink_ = &tableSink_;
    bool reportsProgress_ = false;
    bool reportsListings_ = false;
    int nextTarget_ = 0;

    mutable std::mutex lock_; // guards threads_, totalSize_, foundCount_
    std::vector<std::unique_ptr<TRunThread>> threads_;
    std::int64_t totalSize_ = 0;
    int foundCount_ = 0;

    std::deque<std::string> queue_;
    std::atomic<std::size_t> queueLength_{0};
    std::atomic<bool> targetsComplete_{false};
    std::atomic<bool> stopping_{false};
    bool running_ = false;
    int maxThreads_ = 0;
    int activeWorkers_ = 0;
    // The thread limit as a pool: running workers and the walkers they borrowed.
    std::atomic<int> poolBusy_{0};
    std::atomic<int> poolSize_{1};
    RunOutcome outcome_;

    std::mutex changeMutex_;
    std::condition_variable change_;
    std::uint64_t changeCount_ = 0;
};

} // namespace ferrisk
