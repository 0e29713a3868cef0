// TfrmTasks: the tasks window ("Tasks and Schedules"): every search task with its status, next
// run and periodicity; tasks are added and edited through the schedule dialog, deleted, started,
// stopped, activated and deactivated. While it is open the scheduler refreshes the line of every
// task it starts.
#pragma once

#include "scheduling/task_observer.h"
#include "ui/common/dialog_context.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ferrisk {

class DialogHeader;
class TSchedule;
class TScheduleForm;
class TTask;

class TfrmTasks : public QDialog, public TaskObserver {
    Q_OBJECT
public:
    /// Columns of the list; the fifth (hidden) holds the task's ID.
    enum Column { NameColumn, StatusColumn, NextRunColumn, PeriodicityColumn, IdColumn };

    /// Lists the tasks of `store` and receives its events while open (passing them on to the
    /// observer it had).
    TfrmTasks(TTask& store, const DialogContext& context, QWidget* parent = nullptr);
    ~TfrmTasks() override;

    QTreeWidget* List() const { return lvTasks_; }
    QStatusBar* StatusBar() const { return StatusBar1_; }
    QTimer* Timer() const { return Timer1_; }
    /// Set only between the start and the end of an Edit.
    bool EditingTask() const { return editingTask_; }
    /// Where the window learns why scheduled runs are not started here (another scheduler
    /// holds the data folder's scheduler lock); the text is shown above the list while it is
    /// not empty and read again every second.
    void SetSchedulerNotice(std::function<QString()> notice);
    /// The notice shown now (empty when none).
    QString SchedulerNotice() const;
    /// Whether the schedule dialog offers the stored mask and search-text histories (the active
    /// configuration's "Store search history"); without them it offers the default masks only.
    void SetHistoriesOffered(bool offered);

    /// A line for every task, in order; lines of tasks that no longer exist are deleted.
    void FillTaskList();
    /// Refreshes the task's line, or appends one.
    void AddOrUpdateLine(TSchedule& task);
    /// Fills the line at `position` (a negative position: the task's own line, found by ID).
    void UpdateLine(TSchedule& task, int position);
    /// Deletes the line of task `id` and selects the line now at its place (or the last).
    void RemoveLine(std::int32_t id);
    /// "After removing selected schedule all dependant data will be deleted!..." with OK and
    /// Cancel; true for OK.
    bool ConfirmRemoval();
    /// "Task <name>  is executed" when the selected task runs, else empty.
    void UpdateStatusBar();

    void AddTask();
    void EditTask();
    void DeleteTask();
    void StartTask();
    void StopTask();
    void ActivateTask();
    void DeactivateTask();

    // --- TaskObserver -------------------------------------------------------------------------
    void TaskStarted(TSchedule& task) override;
    void TaskFinished(TSchedule& task, const RunEnd& end) override;

private:
    TSchedule* selectedTask() const;
    int lineOf(std::int32_t id) const;
    /// Runs `change` on the task `id` with "tasks.tbl" locked and freshly read; false when the
    /// task is gone.
    template <typename Change> bool changeTask(std::int32_t id, Change change);
    void showWriteError(const Status& written);
    void setStatus(bool active);
    void updateSchedulerNotice();
    void offerHistories(TScheduleForm& form) const;

    TTask& store_;
    DialogContext context_;
    TaskObserver* previous_ = nullptr;
    bool editingTask_ = false;

    DialogHeader* header_ = nullptr;
    QTreeWidget* lvTasks_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QLabel* lblSchedulerNotice_ = nullptr;
    std::function<QString()> schedulerNotice_;
    bool historiesOffered_ = true;
};

} // namespace ferrisk
