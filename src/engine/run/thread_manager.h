// TThreadManager: runs one search from its plan to its end. It queues the plan's targets, starts
// share workers up to the thread limit (the next when one ends), runs the FTP worker and network
// discovery when asked, keeps the totals, and tells the run's sink what happens: targets,
// progress, rows and the end. Its threads reach it only through RunLink.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/config.h"
#include "engine/plan/run_plan.h"
#include "engine/plan/search_request.h"
#include "engine/results/result_store.h"
#include "engine/run/dispatcher.h"
#include "engine/run/run_sink.h"
#include "engine/run/run_thread.h"
#include "engine/walk/entry_source.h"

#include <atomic>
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
    /// The FTP worker of a run: it reports to the link and searches what the plan says.
    std::function<std::unique_ptr<TRunThread>(RunLink&, const RunPlan&)> ftpWorker;
    /// The address discovery learned for a computer name that the system cannot resolve (for
    /// the address ranges of the excluding list); empty when none is known.
    std::function<std::string(const std::string& name)> knownAddress;
    /// Tries the SMB ports of these hosts at once before their walks start (a thread of the
    /// run; returns when every host answered or the wait ended, early when the token is set),
    /// so that the walks of hosts that did not answer end at once; a new probe (also one of no
    /// hosts) forgets what the last one learned. None: each walk tries its own host.
    std::function<void(const std::vector<std::string>& hosts, const CancelToken& cancel)>
        probeHosts;
};

class TThreadManager : public RunLink {
public:
    /// (coordinator, total size text) raised once at the end of each run.
    using FinishedHandler = std::function<void(TThreadManager&, const std::string&)>;

    explicit TThreadManager(Dispatcher& dispatcher, RunServices services = {});
    /// Stops a run that is still going and waits for its threads.
    ~TThreadManager() override;
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;

    // --- set on the main thread before Start ----------------------------------------------------
    FinishedHandler OnFinished;
    /// Set by the scheduler to find the coordinators of a task; not read here.
    int TaskId = -1;

    /// The configuration that a run started with a bare request is planned with.
    void SetConfig(TConfig* config) { config_ = config; }

    /// Starts a run of `plan` (main thread); the run reports to `sink`, which must outlive it.
    /// The plan does not change while the run goes on; its threads read it and nothing else.
    void Start(RunPlan plan, RunSink& sink);
    /// Starts a run whose rows go to the coordinator's own table, Results().
    void Start(RunPlan plan) { Start(std::move(plan), tableSink_); }
    /// Starts a run of `request` (built by MakeSearchRequest) planned with the configuration
    /// set by SetConfig.
    void Start(SearchRequest request, RunSink& sink) {
        Start(MakeRunPlan(config_, std::move(request)), sink);
    }
    void Start(SearchRequest request) { Start(std::move(request), tableSink_); }
    /// Asks every thread of the run to end; returns at once (main thread).
    void Stop();

    // --- state (main thread unless said otherwise) ------------------------------------------
    bool Running() const { return running_; }
    /// The plan of the current (or last) run.
    const RunPlan& Plan() const { return *plan_; }
    /// The request of the current (or last) run; it does not change while the run goes on.
    const SearchRequest& Request() const { return plan_->request; }
    /// First word of the run's log lines.
    const std::string& RunLabel() const { return plan_->request.runLabel; }
    bool Stopping() const { return stopping_.load(); }
    /// Any thread.
    std::int64_t TotalSize() const;
    /// Any thread.
    int FoundCount() const;
    int ActiveWorkers() const { return activeWorkers_; }
    int MaxThreads() const { return maxThreads_; }
    bool TargetsComplete() const { return targetsComplete_.load(); }
    /// The targets waiting for a worker.
    const std::deque<RunTarget>& Queue() const { return queue_; }
    /// How the targets of the current (or last) run ended; its Text() is the run's final status
    /// when something kept a target from being searched to its end.
    const RunOutcome& Outcome() const { return outcome_; }
    /// Number of threads of the run still registered.
    int ThreadCount() const;
    /// The coordinator's own results table, filled by runs started without a sink.
    ResultStore& Results() { return tableSink_.Table(); }
    TConfig* Config() const { return config_; }
    /// Whether the run's sink wants the workers' progress (fixed when the run starts).
    bool ReportsProgress() const { return reportsProgress_; }
    /// Whether the run's sink wants every folder the walkers read (fixed when the run starts).
    bool ReportsListings() const { return reportsListings_; }

    // --- RunLink: what the run's threads hand over ----------------------------------------------
    void HandOver(TRunThread& worker, const std::vector<ResultRow>& rows) override;
    void Progress(int target, TargetStage stage, const std::string& where) override;
    bool WantsListings() const override { return reportsListings_; }
    void Listed(const FolderListing& listing) override;
    void Discovered(const std::string& computer) override;
    void NotSearched(int target, const std::string& path, const std::string& why) override;
    bool BorrowWalker() override;
    void ReturnWalker() override;
    void Ended(TRunThread* thread) override;

private:
    void registerAndResume(std::unique_ptr<TRunThread> thread);
    /// Stops the run when the sink answered so (main thread).
    void obey(const SinkAnswer& answer);
    /// Starts workers for the front of the queue while the thread limit has room (main thread).
    void feed();
    void startWorker(const RunTarget& target);
    /// The targets are all known: workers start from now on.
    void targetsKnown(bool discovered);
    /// End of one thread (main thread).
    void threadFinished(TRunThread* thread);
    /// Ends the run when no thread of it is left (main thread).
    void endIfIdle();
    void finish(const std::string& sizeText);
    /// Numbers a new worker and tells the sink it started (main thread).
    void announce(TRunThread& worker, TargetKind kind, const std::string& name);
    bool excluded(const std::string& entry);
    void log(const std::string& message) const;
    void showActiveThreads();

    Dispatcher& dispatcher_;
    RunServices services_;
    std::unique_ptr<const RunPlan> plan_;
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

    std::deque<RunTarget> queue_;
    std::atomic<std::size_t> queueLength_{0};
    std::atomic<bool> targetsComplete_{false};
    std::atomic<bool> stopping_{false};
    // Numbers the runs, so that a sink's stop posted by a walker reaches only its own run.
    std::atomic<int> runNumber_{0};
    // A walker has posted the sink's stop of the current run.
    std::atomic<bool> sinkStopPosted_{false};
    bool running_ = false;
    int maxThreads_ = 0;
    int activeWorkers_ = 0;
    // An end of the run posted to the main thread and not yet handled (a run whose targets
    // started no thread ends after Start has returned, as any other run).
    int pendingEnds_ = 0;
    // The thread limit as a pool: running workers and the walkers they borrowed.
    std::atomic<int> poolBusy_{0};
    std::atomic<int> poolSize_{1};
    RunOutcome outcome_;
};

} // namespace ferrisk
