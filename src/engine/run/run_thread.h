// TRunThread: what every thread of a search run shares: its kind, its terminate flag, its target's
// number in the run, and the hand-over of its end to the coordinator on the main thread.
#pragma once

#include "base/cancel_token.h"
#include "engine/run/run_outcome.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace ferrisk {

class TThreadManager;

class TRunThread {
public:
    enum class Kind {
        Search,  ///< a share or local worker (TSearchThread)
        Ftp,     ///< the FTP worker
        NetList, ///< network discovery (TNetListThread)
        Queue,   ///< the feeder (TQueueThread)
    };

    TRunThread(TThreadManager& manager, Kind kind);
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
    /// True when the thread's body ended after Stop had reached it.
    bool EndedByStop() const { return endedByStop_.load(); }

protected:
    /// The thread body.
    virtual void Execute() = 0;

    TThreadManager& Manager;

private:
    void run();

    Kind kind_;
    CancelToken terminated_;
    std::thread thread_;
    std::atomic<std::uint64_t> threadId_{0};
    std::atomic<bool> endedByStop_{false};
};

} // namespace ferrisk
