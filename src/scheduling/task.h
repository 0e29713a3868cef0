// TTask: the task store. It keeps every search task in "tasks.tbl" (the CSV table layout, in the
// Database folder) and one TSchedule per task in memory, and its timer tick starts the tasks that
// are due as search runs of their own.
#pragma once

#include "base/status.h"
#include "catalogues/date_time.h"
#include "catalogues/stored_table.h"
#include "engine/run/dispatcher.h"
#include "engine/run/thread_manager.h"
#include "scheduling/schedule.h"
#include "scheduling/task_observer.h"
#include "scheduling/task_store.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ferrisk {

/// What one timer tick did.
enum class TickOutcome {
    Checked, ///< the due tasks were started (maybe none)
    Busy,    ///< another tick was still being handled; nothing was done
    Waiting, ///< the store is closing (ExitPending) and a task still runs
    Close,   ///< the store is closing and no task runs: the owner may close now
};

/// The task store. One per process: the main window (or `ferrisk-cli`) creates it after the data
/// folder, and it lives until the program ends. Main thread only.
class TTask : public TaskStore {
public:
    /// Gives the network services of each scheduled run (SMB, discovery, FTP); none: local only.
    using ServicesFactory = std::function<RunServices()>;

    /// Defines the task table and loads "tasks.tbl" from the Database folder when it exists.
    /// Runs hand their threads' work to `dispatcher`; `clock` is "now" for what is not given a
    /// time (the configuration objects of runs, a malformed schedule's fall-back).
    explicit TTask(Dispatcher& dispatcher, ServicesFactory services = {}, Clock clock = Now);
    /// Frees every task (a run still going is stopped without writing its results) and writes
    /// "tasks.tbl" when the table differs from the file as last read or written.
    ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    /// Empty when "tasks.tbl" was read or did not exist; otherwise what was wrong with it (the
    /// file was moved aside and the store started empty).
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Full path of "tasks.tbl".
    std::string FilePath() const;

    // --- the tasks ------------------------------------------------------------------------------
    /// Number of tasks.
    int Count() const { return static_cast<int>(schedules_.size()); }
    /// The task at `position` (0-based, table order); null past the end.
    TSchedule* Get(int position) const;
    /// The task with `id`; null when none has it.
    TSchedule* FindById(std::int32_t id) const;
    /// The task named exactly `name`; else the only task whose name equals it without regard to
    /// the case of a to z; else null.
    TSchedule* FindByName(std::string_view name) const;
    /// The tasks in table order.
    const std::vector<std::unique_ptr<TSchedule>>& Schedules() const { return schedules_; }
    /// The names of all tasks, in table order (for the duplicate-name check).
    std::vector<std::string> Names() const;

    /// A new task of this store: active, not running, not yet appended nor listed.
    std::unique_ptr<TSchedule> NewSchedule();
    /// Puts a task (from NewSchedule, usually after AppendRow) at the end of the list.
    TSchedule& Add(std::unique_ptr<TSchedule> task);
    /// Takes the task with `id` out of the list without freeing it; null when none has it.
    std::unique_ptr<TSchedule> Remove(std::int32_t id);
    /// Removes a task for good: deletes its results file, its row and the task. Refused while the
    /// task runs (or when no task has `id`).
    Status RemoveTask(std::int32_t id);

    // --- the timer ------------------------------------------------------------------------------
    /// One tick of the one-second timer, at `now` (local time). Starts every active task whose
    /// next run is this minute, and every recurring task whose next run has passed; a running
    /// task is never started twice. With ExitPending set, only reports whether a task still runs.
    TickOutcome Tick(TDateTime now);
    /// True when any task runs.
    bool AnyRunning() const;
    /// Set by BeginExit: the owner is closing once no task runs.
    bool ExitPending() const { return exitPending_; }
    /// Sets ExitPending and stops every running task; the following ticks report Waiting until
    /// the runs have ended and then Close.
    void BeginExit();

    /// Reloads "tasks.tbl" when another program (such as `ferrisk-cli task add`) has replaced it
    /// since this store last read or wrote it. Tasks keep their objects and run state by ID; new
    /// rows become new tasks; a task whose row is gone is dropped, or, while it runs, marked
    /// Removed and dropped when its run has ended. Returns true when the file was read again.
    bool ReloadIfChanged();

    /// Receives the store's events (null: none). Not owned.
    void SetObserver(TaskObserver* observer) { observer_ = observer; }
    TaskObserver* Observer() const override { return observer_; }

    // --- for the tasks (TSchedule) --------------------------------------------------------------
    /// The task table.
    StoredTable& Table() override { return table_; }
    /// Writes "tasks.tbl" and remembers what was written.
    Status SaveTable() override;
    Dispatcher& GetDispatcher() override { return dispatcher_; }
    /// The services of a new run.
    RunServices MakeServices() const override { return services_ ? services_() : RunServices{}; }
    const Clock& GetClock() const override { return clock_; }

private:
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        bool operator==(const FileStamp& other) const;
    };

    void loadTable();
    void rememberFile();
    FileStamp stampOfFile() const;
    void dropRemovedTasks();

    Dispatcher& dispatcher_;
    ServicesFactory services_;
    Clock clock_;
    StoredTable table_;
    std::string loadProblem_;
    std::string savedBytes_; // the table as last read from or written to the file
    FileStamp savedStamp_;   // the file as it was then
    std::vector<std::unique_ptr<TSchedule>> schedules_;
    TaskObserver* observer_ = nullptr;
    bool tickInProgress_ = false;
    bool exitPending_ = false;
};

} // namespace ferrisk
