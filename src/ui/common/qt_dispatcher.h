// QtDispatcher: how the engine's threads reach the Qt main thread. Work is delivered as queued
// calls on an object of the main thread, so it runs in the Qt event loop in the order it was sent.
#pragma once

#include "engine/run/dispatcher.h"

#include <QObject>

namespace ferrisk {

/// The Dispatcher of the desktop application. Create it on the main thread and keep it alive
/// until every coordinator that uses it has been destroyed.
class QtDispatcher : public QObject, public Dispatcher {
    Q_OBJECT
public:
    explicit QtDispatcher(QObject* parent = nullptr);

    /// Runs `work` on the main thread as a blocking queued call; on the main thread at once.
    void RunAndWait(std::function<void()> work) override;
    /// Queues `work` for the main thread.
    void Post(std::function<void()> work) override;
    /// Runs a local event loop until `done()` holds. Meant for shutdown only, when a coordinator
    /// waits for its threads: the window is closing and no user input matters any more.
    void WaitUntil(const std::function<bool()>& done) override;
    bool OnMainThread() const override;

signals:
    /// Emitted on the main thread after each piece of delivered work has run.
    void workDone();

private:
    void run(const std::function<void()>& work);
};

} // namespace ferrisk
