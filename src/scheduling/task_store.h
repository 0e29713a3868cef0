// TaskStore: what a task (TSchedule) needs of the store it belongs to: the task table and its
// writing, the clock, the dispatcher and services of its runs, and who hears of its events.
// TTask is the store; the tasks see only this, so the two do not include each other.
#pragma once

#include "base/status.h"
#include "catalogues/date_time.h"
#include "catalogues/stored_table.h"
#include "engine/run/dispatcher.h"
#include "engine/run/thread_manager.h"
#include "scheduling/task_observer.h"

#include <functional>

namespace ferrisk {

class TaskStore {
public:
    using Clock = std::function<TDateTime()>;

    virtual ~TaskStore() = default;
    /// The task table.
    virtual StoredTable& Table() = 0;
    /// Writes "tasks.tbl" and remembers what was written.
    virtual Status SaveTable() = 0;
    virtual Dispatcher& GetDispatcher() = 0;
    /// The services of a new run.
    virtual RunServices MakeServices() const = 0;
    virtual const Clock& GetClock() const = 0;
    /// Receives the store's events (null: none).
    virtual TaskObserver* Observer() const = 0;
};

} // namespace ferrisk
