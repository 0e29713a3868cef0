// TfrmTasks: the task list, its buttons and the status bar. Every change of "tasks.tbl" is made
// with the file locked and read afresh, so that a task another program (ferrisk-cli) stored
// meanwhile is not lost.
#include "ui/tasks/frm_tasks.h"

#include "catalogues/data_folder.h"
#include "scheduling/task.h"
#include "scheduling/task_checks.h"
#include "scheduling/task_file_lock.h"
#include "scheduling/task_line.h"
#include "ui/catalogues/row_change_report.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"
#include "ui/main/history_list.h"
#include "ui/tasks/schedule_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

/// Dates of the "Periodicity" column in the user's short date format.
ScheduleTextFormat userFormat() {
    ScheduleTextFormat format;
    // Each call builds a new format, and its date callback reads the default QLocale when it runs.
    // A change of locale therefore shows on the next lines filled.
    format.shortDate = [](TDateTime value) {
        return QLocale().toString(ToQDate(value), QLocale::ShortFormat).toStdString();
    };
    return format;
}

/// The entries of a history file of the data folder; none when it is missing.
QStringList history(const char* file) {
    // The file is read afresh on every call, so the schedule dialog sees entries added since this
    // window opened.
    HistoryList list(Qs(DataFolderPath()) + "/" + file);
    list.Load();
    return list.Entries();
}

/// The columns of a task that the schedule dialog edits.
void copyEditedFields(const TSchedule& from, TSchedule& to) {
    // Fields not copied here, such as ID, Status, LastRunDateTime and IsRunning, keep their value
    // in `to`. EditTask sets ID and LastRunDateTime on its copy by hand and restores Status
    // itself.
    to.Name = from.Name;
    to.ConfigId = from.ConfigId;
    to.WildCard = from.WildCard;
    to.WildcardInclusive = from.WildcardInclusive;
    to.SearchString = from.SearchString;
    to.SearchStringInclusive = from.SearchStringInclusive;
    to.FuzzySearch = from.FuzzySearch;
    to.IndexOnly = from.IndexOnly;
    to.CreateDateTime = from.CreateDateTime;
    to.NextRunDateTime = from.NextRunDateTime;
    to.ScheduleType = from.ScheduleType;
    to.Periodicity = from.Periodicity;
    to.Setting = from.Setting;
}

} // namespace

TfrmTasks::TfrmTasks(TTask& store, const DialogContext& context, QWidget* parent)
    : QDialog(parent), store_(store), context_(context) {
    setObjectName("frmTasks");
    setWindowTitle("Tasks and Schedules");
    setModal(true);
    resize(760, 420);
    header_ = new DialogHeader("Tasks And Schedules",
                               "Manage your tasks and schedules for any network search.", this);

    // Auto-default is off, so Enter is not taken by whichever tool button has focus.
    auto makeButton = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = makeButton("Add", "btnAddTask");
    QPushButton* edit = makeButton("Edit", "btnEditTask");
    QPushButton* remove = makeButton("Delete", "btnDelTask");
    QPushButton* start = makeButton("Start", "btnStartTask");
    QPushButton* stop = makeButton("Stop", "btnStopTask");
    QPushButton* activate = makeButton("Activate", "btnActivateTask");
    QPushButton* deactivate = makeButton("Deactivate", "btnDeactivateTask");
    connect(add, &QPushButton::clicked, this, &TfrmTasks::AddTask);
    connect(edit, &QPushButton::clicked, this, &TfrmTasks::EditTask);
    connect(remove, &QPushButton::clicked, this, &TfrmTasks::DeleteTask);
    connect(start, &QPushButton::clicked, this, &TfrmTasks::StartTask);
    connect(stop, &QPushButton::clicked, this, &TfrmTasks::StopTask);
    connect(activate, &QPushButton::clicked, this, &TfrmTasks::ActivateTask);
    connect(deactivate, &QPushButton::clicked, this, &TfrmTasks::DeactivateTask);
    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {add, edit, remove, start, stop, activate, deactivate})
        tools->addWidget(b);
    tools->addStretch();

    lvTasks_ = new QTreeWidget(this);
    lvTasks_->setObjectName("lvTasks");
    lvTasks_->setColumnCount(5);
    lvTasks_->setHeaderLabels({"Task name", "Status", "Next Run time", "Periodicity", "ID"});
    // The hidden ID column holds each task's ID as text. It is the key by which lineOf,
    // FillTaskList and selectedTask tie a line to its task.
    lvTasks_->setColumnHidden(IdColumn, true);
    lvTasks_->setRootIsDecorated(false);
    lvTasks_->setUniformRowHeights(true);
    lvTasks_->setAllColumnsShowFocus(true);
    lvTasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTasks_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTasks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting stays off, so lines keep the order in which they were first added: existing tasks in
    // store order, and new ones at the end.
    lvTasks_->setSortingEnabled(false);
    QHeaderView* header = lvTasks_->header();
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->resizeSection(StatusColumn, 80);
    header->resizeSection(NextRunColumn, 150);
    header->resizeSection(PeriodicityColumn, 150);
    connect(lvTasks_, &QTreeWidget::itemClicked, this, &TfrmTasks::UpdateStatusBar);
    // Both signals are connected, so clicking a line that is already selected still refreshes the
    // status bar.
    connect(lvTasks_, &QTreeWidget::itemSelectionChanged, this, &TfrmTasks::UpdateStatusBar);

    DialogButtonSpec spec;
    spec.cancelName = nullptr; // every change is stored at once: there is nothing to cancel
    // Without a default OK button, Enter does not close the window.
    spec.okDefault = false;
    const DialogButtons buttons = AddDialogButtons(this, spec);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName("StatusBar1");
    StatusBar1_->setSizeGripEnabled(false);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName("Timer1");
    // On every one-second tick the list, the status bar and the scheduler notice are refreshed.
    Timer1_->setInterval(1000);
    connect(Timer1_, &QTimer::timeout, this, [this] {
        // The scheduler of the main window may have read tasks another program changed.
        FillTaskList();
        UpdateStatusBar();
        updateSchedulerNotice();
    });

    lblSchedulerNotice_ = new QLabel(this);
    lblSchedulerNotice_->setObjectName("lblSchedulerNotice");
    lblSchedulerNotice_->setWordWrap(true);
    lblSchedulerNotice_->setTextFormat(Qt::PlainText);
    lblSchedulerNotice_->hide();
    Timer1_->start();

    QVBoxLayout* body = LayOutUnderHeader(this, header_, 1);
    body->setContentsMargins(10, 6, 10, 4); // the status bar follows close below
    body->addLayout(tools);
    body->addWidget(lblSchedulerNotice_);
    body->addWidget(lvTasks_, 1);
    body->addWidget(buttons.box);
    // The dialog's own layout, set up by LayOutUnderHeader, gets the status bar after the body
    // with no spacing, so the bar sits flush under the buttons.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(0);
    layout->addWidget(StatusBar1_);

    // The previous observer is kept: TaskStarted and TaskFinished pass each event on to it, and
    // the destructor puts it back.
    previous_ = store_.Observer();
    store_.SetObserver(this);
    {
        // The store may have been read long ago: tasks stored since (ferrisk-cli) show too.
        const TaskFileLock lock;
        store_.ReloadIfChanged();
    }
    FillTaskList();
}

void TfrmTasks::SetHistoriesOffered(bool offered) {
    historiesOffered_ = offered;
}

void TfrmTasks::offerHistories(TScheduleForm& form) const {
    // With "Store search history" off the stored entries are not offered, as in the main window.
    if (historiesOffered_)
        form.SetHistories(history("wildcards.txt"), history("sh_strings.txt"));
    else
        form.SetHistories(DefaultMaskHistory(), {});
}

void TfrmTasks::SetSchedulerNotice(std::function<QString()> notice) {
    schedulerNotice_ = std::move(notice);
    updateSchedulerNotice();
}

QString TfrmTasks::SchedulerNotice() const {
    return lblSchedulerNotice_->isHidden() ? QString() : lblSchedulerNotice_->text();
}

void TfrmTasks::updateSchedulerNotice() {
    const QString text = schedulerNotice_ ? schedulerNotice_() : QString();
    lblSchedulerNotice_->setText(text);
    lblSchedulerNotice_->setVisible(!text.isEmpty());
}

TfrmTasks::~TfrmTasks() {
    // The previous observer is restored only while this window is still the observer; one that
    // took over since is left in place.
    if (store_.Observer() == this)
        store_.SetObserver(previous_);
}

// --- lines
// ----------------------------------------------------------------------------------------

int TfrmTasks::lineOf(std::int32_t id) const {
    // This is a linear search over the hidden ID texts. It returns -1 when no line carries the ID.
    for (int i = 0; i < lvTasks_->topLevelItemCount(); ++i)
        if (lvTasks_->topLevelItem(i)->text(IdColumn).toInt() == id)
            return i;
    return -1;
}

void TfrmTasks::FillTaskList() {
    // The store reads "tasks.tbl" again when another program changed it: a damaged file was
    // moved aside then, which is told here once.
    ReportFileProblem(context_.Boxes(), this, store_.LoadProblem());
    // There are two passes. The first adds or refreshes a line for each task not removed. The
    // second walks the lines backwards and deletes those whose task is gone or removed; walking
    // backwards keeps unvisited indices stable. For example, with lines for IDs 3, 5 and 7 where 5
    // is removed, i=2 keeps 7, i=1 deletes 5 and i=0 keeps 3.
    for (const auto& task : store_.Schedules())
        if (!task->Removed)
            AddOrUpdateLine(*task);
    for (int i = lvTasks_->topLevelItemCount() - 1; i >= 0; --i) {
        const std::int32_t id = lvTasks_->topLevelItem(i)->text(IdColumn).toInt();
        const TSchedule* task = store_.FindById(id);
        if (!task || task->Removed)
            delete lvTasks_->takeTopLevelItem(i);
    }
}

void TfrmTasks::AddOrUpdateLine(TSchedule& task) {
    const int line = lineOf(task.ID);
    if (line >= 0) {
        UpdateLine(task, line);
        return;
    }
    // The new item is appended with its ID set first, so UpdateLine can fill the rest at the last
    // index.
    auto* item = new QTreeWidgetItem(lvTasks_);
    item->setText(IdColumn, QString::number(task.ID));
    UpdateLine(task, lvTasks_->topLevelItemCount() - 1);
}

void TfrmTasks::UpdateLine(TSchedule& task, int position) {
    // A position of -1 means the line is looked up by ID. A task without a line, or a position out
    // of range, changes nothing.
    if (position < 0)
        position = lineOf(task.ID);
    if (position < 0 || position >= lvTasks_->topLevelItemCount())
        return;
    const TaskLine line = MakeTaskLine(task, userFormat());
    QTreeWidgetItem* item = lvTasks_->topLevelItem(position);
    item->setText(NameColumn, Qs(line.name));
    item->setText(StatusColumn, Qs(line.status));
    // A last run that reached nothing says why on the line, so that an empty result is not
    // taken for "no such files".
    const QString why = task.LastRunReachedNothing.empty()
                            ? QString()
                            : Qs("The last run searched nothing: " + task.LastRunReachedNothing);
    // The same tooltip goes on every column. An empty text clears an earlier tooltip, so the hint
    // disappears once a later run reached something.
    for (int column = 0; column < item->columnCount(); ++column)
        item->setToolTip(column, why);
    item->setText(NextRunColumn, Qs(line.nextRun));
    item->setText(PeriodicityColumn, Qs(line.periodicity));
    item->setText(IdColumn, QString::number(line.id));
    item->setIcon(NameColumn, windowIcon());
}

void TfrmTasks::RemoveLine(std::int32_t id) {
    const int line = lineOf(id);
    if (line < 0)
        return;
    delete lvTasks_->takeTopLevelItem(line);
    const int count = lvTasks_->topLevelItemCount();
    if (count == 0)
        return;
    // After a removal, the line that moved into its place becomes current, or the new last line
    // when the last line was removed. For example, with 3 lines, deleting index 2 leaves a count
    // of 2, and min(2, 1) selects index 1.
    QTreeWidgetItem* next = lvTasks_->topLevelItem(std::min(line, count - 1));
    lvTasks_->setCurrentItem(next);
    next->setSelected(true);
    lvTasks_->scrollToItem(next);
}

TSchedule* TfrmTasks::selectedTask() const {
    const QList<QTreeWidgetItem*> selected = lvTasks_->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // Only the first selected line counts, since selection is single. A task that is missing or
    // marked removed yields null, so the buttons do nothing on a stale line.
    TSchedule* task = store_.FindById(selected.front()->text(IdColumn).toInt());
    return task && !task->Removed ? task : nullptr;
}

void TfrmTasks::UpdateStatusBar() {
    const TSchedule* task = selectedTask();
    // A running task's message takes precedence over the note about its last run.
    if (task && task->IsRunning)
        StatusBar1_->showMessage("Task " + Qs(task->Name) + "  is executed");
    else if (task && !task->LastRunReachedNothing.empty())
        StatusBar1_->showMessage("The last run of task " + Qs(task->Name) +
                                 " searched nothing: " + Qs(task->LastRunReachedNothing));
    else
        StatusBar1_->clearMessage();
}

bool TfrmTasks::ConfirmRemoval() {
    return context_.Boxes().Show(this, kConfirmRemovalQuestion, "Confirmation of schedule removing",
                                 MessageBoxes::Icon::Question,
                                 MessageBoxes::Buttons::OkCancel) == MessageBoxes::Answer::Ok;
}

void TfrmTasks::showWriteError(const Status& written) {
    if (!written.ok())
        context_.Boxes().Tell(this, Qs(written.message()), "Error", MessageBoxes::Icon::Error);
}

// The lock is held only while the file is reloaded and the change is applied. The list is refilled
// after the lock is released. If the task is gone or removed after the reload, `change` is not run
// and false is returned. Writing the row is left to `change`.
template <typename Change> bool TfrmTasks::changeTask(std::int32_t id, Change change) {
    bool found = false;
    {
        const TaskFileLock lock;
        store_.ReloadIfChanged();
        if (TSchedule* task = store_.FindById(id); task && !task->Removed) {
            found = true;
            change(*task);
        }
    }
    FillTaskList();
    return found;
}

// --- the buttons
// ------------------------------------------------------------------------------------

void TfrmTasks::AddTask() {
    TScheduleForm form(context_, this);
    form.SetTaskNames(store_.Names(), false);
    offerHistories(form);
    // The new task is not in the store yet. When the dialog is cancelled, the unique_ptr deletes
    // it and the store never sees it.
    std::unique_ptr<TSchedule> task = store_.NewSchedule();
    if (form.EditSchedule(*task) != QDialog::Accepted)
        return; // the new task is dropped
    form.TakeTask(*task);
    std::int32_t id = -1;
    {
        const TaskFileLock lock;
        // The reload happens first, so the appended row comes after any rows another program
        // stored meanwhile. A write error is shown, but the task is added to the store either way.
        store_.ReloadIfChanged();
        const RowChange change = task->AppendRow();
        showWriteError(change.write);
        id = store_.Add(std::move(task)).ID;
    }
    FillTaskList();
    // The ID returned by Add is used to make the new line current once the list has been refilled.
    const int line = lineOf(id);
    if (line >= 0)
        lvTasks_->setCurrentItem(lvTasks_->topLevelItem(line));
}

void TfrmTasks::EditTask() {
    TSchedule* task = selectedTask();
    // Running tasks cannot be edited.
    if (!task || task->IsRunning)
        return;
    const std::int32_t id = task->ID;
    editingTask_ = true;
    TScheduleForm form(context_, this);
    form.SetTaskNames(store_.Names(), true);
    offerHistories(form);
    form.ShowTask(*task);
    // The dialog edits a copy: the store may read the file again while it is open.
    std::unique_ptr<TSchedule> edited = store_.NewSchedule();
    copyEditedFields(*task, *edited);
    edited->ID = id;
    // LastRunDateTime is set by hand because copyEditedFields leaves it out.
    edited->LastRunDateTime = task->LastRunDateTime;
    // Paused while the dialog is open, so that the timer leaves the task alone.
    const bool status = task->Status;
    task->Status = false;
    const int result = form.EditSchedule(*edited);
    // After the modal dialog, the task is looked up again by ID rather than used through `task`,
    // and its Status is restored only if it still exists.
    if (TSchedule* again = store_.FindById(id))
        again->Status = status;
    if (result == QDialog::Accepted) {
        form.TakeTask(*edited);
        // The edit is applied to the task as read again under the lock, with Status set to the
        // value it had before the dialog opened.
        const bool found = changeTask(id, [&](TSchedule& stored) {
            copyEditedFields(*edited, stored);
            stored.Status = status;
            showWriteError(stored.UpdateRow().write);
        });
        // False means the task vanished from the file while the dialog was open, and the edit is
        // dropped.
        if (!found)
            context_.Boxes().Tell(this, "The task was deleted meanwhile.", "Warning",
                                  MessageBoxes::Icon::Warning);
    }
    editingTask_ = false;
}

void TfrmTasks::DeleteTask() {
    TSchedule* task = selectedTask();
    // The confirmation comes last, so the question is asked only about a task that can be deleted.
    if (!task || task->IsRunning || !ConfirmRemoval())
        return;
    const std::int32_t id = task->ID;
    {
        const TaskFileLock lock;
        store_.ReloadIfChanged();
        // The check is repeated after the reload, because the stored task may be running or gone
        // by now. RemoveLine runs either way; if the task survived, FillTaskList adds its line
        // back at the end.
        if (TSchedule* stored = store_.FindById(id); stored && !stored->IsRunning)
            showWriteError(store_.RemoveTask(id));
    }
    RemoveLine(id);
    FillTaskList();
}

void TfrmTasks::StartTask() {
    TSchedule* task = selectedTask();
    if (!task || task->IsRunning)
        return;
    changeTask(task->ID, [](TSchedule& stored) {
        // The reloaded task is checked again, so a task started meanwhile is not started twice.
        if (!stored.IsRunning)
            stored.StartByHand();
    });
    // The status bar is refreshed at once instead of waiting for the next timer tick.
    UpdateStatusBar();
}

void TfrmTasks::StopTask() {
    TSchedule* task = selectedTask();
    if (!task || !task->IsRunning)
        return;
    // The run is stopped on the task in memory before the lock is taken. Only the row write
    // happens under the lock, on the task as read again.
    task->StopRun();
    changeTask(task->ID, [this](TSchedule& stored) { showWriteError(stored.UpdateRow().write); });
}

void TfrmTasks::setStatus(bool active) {
    TSchedule* task = selectedTask();
    if (!task)
        return;
    // The next run is not computed again: a task whose time passed meanwhile runs at once.
    changeTask(task->ID, [this, active](TSchedule& stored) {
        stored.Status = active;
        showWriteError(stored.UpdateRow().write);
    });
}

void TfrmTasks::ActivateTask() {
    setStatus(true);
}

void TfrmTasks::DeactivateTask() {
    setStatus(false);
}

// --- the scheduler's events
// -----------------------------------------------------------------------

void TfrmTasks::TaskStarted(TSchedule& task) {
    // A position of -1 looks the line up by ID. This window updates first, then passes the event
    // to the previous observer.
    UpdateLine(task, -1);
    UpdateStatusBar();
    if (previous_)
        previous_->TaskStarted(task);
}

void TfrmTasks::TaskFinished(TSchedule& task, const RunEnd& end) {
    // A removed task's line is not refreshed here. FillTaskList deletes that line on the next
    // tick.
    if (!task.Removed)
        AddOrUpdateLine(task);
    UpdateStatusBar();
    if (previous_)
        previous_->TaskFinished(task, end);
}

} // namespace ferrisk
