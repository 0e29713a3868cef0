// TRunThread: what every thread of a search run shares: its kind, its terminate flag, its target's
// number in the run, and the hand-over of its end to the coordinator on the main thread.
// RunLink: the little a thread of a run hands to its coordinator. What to search comes with the
// run's plan when the thread is made; a thread never asks the coordinator for it.
#pragma once

#include "base/cancel_token.h"
#include "engine/run/run_outcome.h"
#include "engine/run/run_sink.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace ferrisk {

class TRunThread;

class RunLink {
public:
    virtual ~RunLink() = default;
    /// Hands a worker's found rows to the run (the worker's thread; returns once the main
    /// thread has taken them).
    virtual void HandOver(TRunThread& worker, const std::vector<ResultRow>& rows) = 0;
    /// Where a worker is in its target (any thread; posted to the main thread, dropped when the
    /// run's sink wants no progress).
    virtual void Progress(int target, TargetStage stage, const std::string& where) = 0;
    /// Whether the run's sink wants every folder the walkers read (fixed for the run).
    virtual bool WantsListings() const = 0;
    /// A folder read to its end (the walker's own thread).
    virtual void Listed(const FolderListing& listing) = 0;
    /// A computer that discovery found (the discovery thread; returns once it is queued).
    virtual void Discovered(const std::string& computer) = 0;
    /// Another walker thread for a target that a worker is walking (any thread): true when the
    /// run's thread limit has room, no target waits in the queue and none will be queued. Each
    /// walker granted is given back with ReturnWalker.
    virtual bool BorrowWalker() = 0;
    virtual void ReturnWalker() = 0;
    /// A file the worker could not search (unreadable, a document over a limit or encrypted, an
    /// archive too deep or too large); any walker thread, posted to the main thread.
    virtual void NotSearched(int target, const std::string& path, const std::string& why) = 0;
    /// The thread's body has ended (called on that thread, as its last step).
    virtual void Ended(TRunThread* thread) = 0;
};

class TRunThread {
public:
    enum class Kind {
        Search,  ///< a share or local worker (TSearchThread)
        Ftp,     ///< the FTP worker
        NetList, ///< network discovery (TNetListThread)
        Probe,   ///< the SMB ports of the queued hosts tried at once before their walks
    };

    TRunThread(RunLink& link, Kind kind);
    virtual ~TRunThread();
    TRunThread(const TRunThread&) = delete;
    TRunThread& operator=(const TRunThread&) = delete;

    Kind GetKind() const { return kind_; }
    /// Asks the thread to end soon; it checks the flag in every inner loop.
    void Terminate() { terminated_.Cancel(); }
    bool Terminated() const { return terminated_.IsCancelled(); }
    const CancelToken& Token() const { return terminated_; }

    /// Starts the thread (threads are created and registered first, then resumed).
    void Resume();
    /// Waits for the thread to end; called by the coordinator after the end notification.
    void Join();
    /// What the thread searches, as its log lines name it.
    virtual std::string TargetName() const { return "FTP servers"; }
    /// The system's identifier of the thread (as in the activity log); 0 before it started.
    std::uint64_t ThreadId() const { return threadId_.load(); }

    /// The number of this worker's target within its run (RunSink events), -1 for threads
    /// that search no target.
    int TargetIndex = -1;
    /// Files this worker has found.
    int FoundCount = 0;
    /// Why the thread ended early; shown as "Stopped (ErrorText)". Empty: "Stopped (Complete)".
    std::string ErrorText;
    /// What kept the target from being searched to its end, for the run's final status.
    TargetProblem Problem = TargetProblem::None;
    /// Files of the target that could not be searched (any thread).
    std::atomic<int> NotSearchedCount{0};
    /// True when the thread's body ended after Stop had reached it.
    bool EndedByStop() const { return endedByStop_.load(); }

protected:
    /// The thread body.
    virtual void Execute() = 0;

    RunLink& Link;

private:
    void run();

    Kind kind_;
    CancelToken terminated_;
    std::thread thread_;
    std::atomic<std::uint64_t> threadId_{0};
    std::atomic<bool> endedByStop_{false};
};

} // namespace ferrisk
