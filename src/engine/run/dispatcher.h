// Dispatcher: how engine threads reach the main thread. The desktop application implements it on
// its event loop; the command-line tool and the tests use EventLoopDispatcher.
#pragma once

#include <functional>

namespace ferrisk {

/// Runs work on the main thread (the thread that owns the windows, the results table and the
/// coordinator's queue).
class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    /// Runs `work` on the main thread and returns when it has run. Called on the main thread it
    /// runs `work` at once.
    virtual void RunAndWait(std::function<void()> work) = 0;
    /// Queues `work` for the main thread and returns at once. Work queued by one thread runs in
    /// the order it was queued, and before any later RunAndWait of that thread.
    virtual void Post(std::function<void()> work) = 0;
    /// Called on the main thread: handles queued work until `done()` is true.
    virtual void WaitUntil(const std::function<bool()>& done) = 0;
    /// True when called on the main thread.
    virtual bool OnMainThread() const = 0;
};

} // namespace ferrisk
