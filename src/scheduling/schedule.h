// TSchedule: one search task of the task store: its stored columns, its schedule, and the search
// runs it starts, stops and ends.
#pragma once

#include "catalogues/date_time.h"
#include "catalogues/row_change.h"
#include "scheduling/schedule_setting.h"
#include "scheduling/scheduled_run.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ferrisk {

class TaskStore;

/// One task. The public columns are the task's row of "tasks.tbl"; they reach the file only
/// through AppendRow and UpdateRow. A task belongs to one task store (TTask) and is used on the
/// main thread only.
class TSchedule {
public:
    /// A new task of `store`: active, not running, not yet in the table nor in the store's list.
    explicit TSchedule(TaskStore& store);
    /// Stops any run still going (without handling its end) and frees it.
    ~TSchedule();
    TSchedule(const TSchedule&) = delete;
    TSchedule& operator=(const TSchedule&) = delete;

    // --- the columns of the task table ------------------------------------------------------
    /// Assigned by the table when the row is appended; -1 before.
    std::int32_t ID = -1;
    /// At most 50 characters; also the name of the results file.
    std::string Name;
    /// The configuration to search with; -1 (or an ID no longer stored) means the first stored
    /// configuration in ID order.
    std::int32_t ConfigId = -1;
    /// File masks separated by ";" or ","; empty means "*.*".
    std::string WildCard;
    bool WildcardInclusive = true;
    /// Text searched inside the files; empty for none.
    std::string SearchString;
    bool SearchStringInclusive = true;
    bool FuzzySearch = false;
    /// The run only feeds the file index: no results file is written.
    bool IndexOnly = false;
    /// When the schedule was last set (milliseconds dropped); the base of the first next run.
    TDateTime CreateDateTime = 0;
    /// Start of the last scheduled run, to the minute; zero when it never ran.
    TDateTime LastRunDateTime = 0;
    /// Next scheduled start; zero when there is none.
    TDateTime NextRunDateTime = 0;
    ScheduleKind ScheduleType = ScheduleKind::Once;
    /// The schedule's text form.
    std::string Periodicity;
    /// True: active; false: paused (the timer skips it).
    bool Status = true;

    // --- run-time state ---------------------------------------------------------------------
    /// The schedule's lists, filled from ScheduleType and Periodicity when they are needed.
    TScheduleSetting Setting;
    /// The run of this task that is going, if any (never more than one).
    std::vector<std::unique_ptr<ScheduledRun>> RunningSearches;
    /// Set just before StartRun, cleared when the run's end has been handled.
    bool IsRunning = false;
    /// The task's row was deleted from "tasks.tbl" by another program while it ran; the store
    /// drops the task once the run has ended, and no results file is written for it.
    bool Removed = false;
    /// Why the last run of this program searched nothing at all (empty when it searched
    /// something, was stopped, or has not run here); shown beside the task in the tasks window.
    std::string LastRunReachedNothing;

    // --- the table ----------------------------------------------------------------------------
    /// Appends the task as a new row (every column but ID), reads the new ID back and writes the
    /// file.
    RowChange AppendRow();
    /// Rewrites the task's row and writes the file. When no row has the task's ID nothing is
    /// changed (`found` false), but the file is still written.
    RowChange UpdateRow();
    /// Deletes the task's row and writes the file; `found` false when no row had its ID.
    RowChange DeleteRow();

    // --- schedule -----------------------------------------------------------------------------
    /// The next run after a run at `t`: the stored kind and text are parsed into Setting (a
    /// malformed text falls back to a single run now, and that schedule is taken into
    /// ScheduleType and Periodicity so that the next UpdateRow stores it), the last run is `t`.
    TDateTime NextRunAfter(TDateTime t);
    /// Parses ScheduleType and Periodicity into Setting, for showing the schedule.
    void ParseSetting();
    /// Takes a schedule the user has just made (schedule dialog, ferrisk-cli): its kind and text
    /// become ScheduleType and Periodicity, CreateDateTime becomes `now` without milliseconds,
    /// and NextRunDateTime the next run after it (or after LastRunDateTime when the task ran).
    void ApplyEditedSchedule(TScheduleSetting edited, TDateTime now);

    // --- runs -----------------------------------------------------------------------------------
    /// Starts a search run for the task unless one is going: its own configuration (ConfigId, or
    /// the first stored one), masks (empty becomes "*.*", "*.*" exclusive becomes inclusive; both
    /// changes stay in the task), search text and switches, label "Sheduled", not interactive.
    void StartRun();
    /// Asks the task's run to stop; its end is then handled as for a finished run, so the results
    /// found so far are written.
    void StopRun();
    /// End of a run (main thread, from the coordinator's OnFinished): writes the run's results to
    /// the task results file, logs the count, clears IsRunning and frees the run. Always
    /// completes: a results file that cannot be written is logged and reported to the observer.
    void OnRunEnd(TThreadManager& coordinator);
    /// Start by hand (tasks window, `ferrisk-cli run-task`): when the task is not running, sets
    /// IsRunning, StartRun and UpdateRow; the last and next run are not changed. False when the
    /// task was running already.
    bool StartByHand();

    /// Path of the task's results file (see TaskResultsFilePath).
    std::string ResultsFilePath() const;

private:
    friend class TTask;

    /// Reads every column of the table's current row into the task.
    void readColumns(const CatalogTable& table);
    /// Writes every column but ID into the table's current row (in edit or insert state).
    void writeColumns(CatalogTable& table) const;

    TaskStore& store_;
};

} // namespace ferrisk
