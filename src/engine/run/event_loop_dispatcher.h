// EventLoopDispatcher: a plain queue of work for the main thread of the command-line tool and of
// the tests, run by WaitUntil.
#pragma once

#include "engine/run/dispatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ferrisk {

class EventLoopDispatcher : public Dispatcher {
public:
    /// The thread that creates the dispatcher is its main thread.
    EventLoopDispatcher();

    void RunAndWait(std::function<void()> work) override;
    void Post(std::function<void()> work) override;
    void WaitUntil(const std::function<bool()>& done) override;
    bool OnMainThread() const override;

    /// Runs whatever is queued now, without waiting; returns how many items ran.
    int RunPending();
    /// Wakes a WaitUntil so that it checks its condition again (callable from any thread).
    void Wake();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::thread::id main_;
    bool woken_ = false;
};

} // namespace ferrisk
