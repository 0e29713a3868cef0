// The tasks window, the schedule dialog and the weekday dialog: the mapping between schedules
// and the dialog's controls, the checks while typing and on OK, the task lines, the buttons with
// what reaches tasks.tbl, running tasks, and the scheduler's refresh of a started task's line.
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/network_enumerator.h"
#include "scheduling/task.h"
#include "scheduling/task_checks.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/dialog_test_support.h"
#include "ui/tasks/frm_tasks.h"
#include "ui/tasks/schedule_form.h"
#include "ui/tasks/weekday_form.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <thread>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;

/// Friday, 15 March 2024, 09:00.
TDateTime friday() {
    // Every clock in these tests returns this fixed moment, so the next-run texts in task lines
    // can be compared as literals: a Friday at 09:00 means a workday schedule at 00:00 next runs
    // on Monday 18.03.2024.
    return EncodeDateTime({2024, 3, 15}, {9, 0, 0});
}

/// A network that never answers until the run is stopped: runs of configurations that search
/// the entire network last until Stop.
class EndlessNetwork : public NetworkEnumerator {
public:
    // The parent resource and the output vector are ignored and never filled, so a run using this
    // enumerator finds nothing and lasts until it is cancelled.
    Status Enumerate(const NetResource*, std::vector<NetResource>&,
                     const CancelToken* cancel) override {
        // Polls the token every 5 ms, so a Stop is noticed within a few milliseconds.
        while (!IsCancelled(cancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Once cancelled, it reports an error rather than an empty success.
        return Status::Error("stopped");
    }
};

/// What the line of a task shows.
QStringList lineOf(const QTreeWidget* list, int row) {
    // Reads the texts of columns 0 to 4 of the given top-level row; the row must exist, because
    // the item is used without a null check.
    QStringList texts;
    for (int c = 0; c < 5; ++c)
        texts << list->topLevelItem(row)->text(c);
    return texts;
}

/// A step for the schedule dialog: `fill` it, press OK, and give its result.
ScriptedRunner::Step schedule(std::function<void(TScheduleForm&)> fill) {
    // The step runs `fill` on the open schedule dialog, then presses its OK button, and the runner
    // gets the dialog's result from it.
    return FillStep<TScheduleForm>(std::move(fill), "bbOK");
}

void setName(TScheduleForm& form, const QString& name) {
    // Looks the field up by its object name, so a renamed control fails the lookup rather than
    // being skipped.
    Child<QLineEdit>(form, "edtTaskName")->setText(name);
}

void chooseConfiguration(TScheduleForm& form, int index) {
    // The combo lists the stored configurations in init's order, so index 0 is "Local", index 1 is
    // "Network" and index 2 is "Spare"; the tests below store the chosen index as the task's
    // ConfigId.
    Child<QComboBox>(form, "cbTaskConfig")->setCurrentIndex(index);
}

/// Observes the store before the tasks window does.
struct CountingObserver : TaskObserver {
    // Counts calls only, so a test can tell whether the store told its first observer about a
    // start and an end even while a window is open on the same store.
    int started = 0;
    int finished = 0;
    void TaskStarted(TSchedule&) override { ++started; }
    void TaskFinished(TSchedule&, const RunEnd&) override { ++finished; }
};

} // namespace

// init builds a fresh home, dispatcher, store and set of scripted boxes and dialog steps for each
// test, so no test sees another test's tasks or answers.
class TaskDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The store is built on this dispatcher, so cleanup destroys the store first.
    std::unique_ptr<QtDispatcher> dispatcher_;
    // Backed by tasks.tbl in the test home; other TTask objects built on the same dispatcher
    // reread that file.
    std::unique_ptr<TTask> store_;
    // Records every message box that is shown and returns the queued answers in order.
    ScriptedBoxes boxes_;
    // Hands each dialog that opens the next queued step; a dialog with no step left counts as
    // unexpected, and cleanup checks that count.
    ScriptedRunner runner_;

    // Each dialog or window gets the scripted boxes and runner together with a fixed clock.
    DialogContext context() {
        DialogContext c = ScriptedContext(boxes_, runner_);
        // Without this, the dialogs would compute next runs from the real time, and the literal
        // dates compared below would drift.
        c.clock = [] { return friday(); };
        return c;
    }

    // Builds a task the way the dialog does: a setting is parsed from the periodicity text, then
    // applied at friday().
    TSchedule& addTask(const std::string& name, const std::string& periodicity,
                       ScheduleKind kind = ScheduleKind::Daily, std::int32_t configId = 0) {
        auto task = store_->NewSchedule();
        task->Name = name;
        task->ConfigId = configId;
        // The setting gets its own clock, which matches the dialog's clock, so both compute the
        // same next run.
        TScheduleSetting setting([] { return friday(); });
        setting.Kind = kind;
        setting.PeriodicityText = periodicity;
        // The text must be parsed into the setting's fields before ApplyEditedSchedule uses them.
        setting.ParsePeriodicity();
        task->ApplyEditedSchedule(setting, friday());
        // The row is appended before the schedule moves into the store; the returned reference is
        // the store's object, the same one the window shows and changes.
        task->AppendRow();
        return store_->Add(std::move(task));
    }

private slots:
    // "Local" and "Spare" target the small tree, while "Network" gets no targets;
    // dialogSaysWhatTheTaskSearches shows these as "searches only" the tree and "the whole
    // network".
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Local", 1, {(home_->Dir().path() / "tree").string()}, true);
        StoreConfiguration("Network", 0, {}, false);
        StoreConfiguration("Spare", 1, {(home_->Dir().path() / "tree").string()}, false);
        dispatcher_ = std::make_unique<QtDispatcher>();
        RunServices services;
        // Every run gets the endless enumerator, so a task using "Network" keeps running until it
        // is stopped.
        services.networkEnumerator = [] { return std::make_unique<EndlessNetwork>(); };
        // The store takes the dispatcher, a factory for run services, and the same fixed clock.
        store_ = std::make_unique<TTask>(
            *dispatcher_, [services] { return services; }, [] { return friday(); });
        // The scripted objects are reassigned rather than kept, so answers or steps a test did not
        // use cannot reach the next test.
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    // Checks first that no dialog opened without a step, then tears down in reverse order of
    // building: the store before the dispatcher it uses, and the home last.
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        store_.reset();
        dispatcher_.reset();
        home_.reset();
    }

    // A new weekday form has all seven days checked, 1 to 7, and 7 is shown as "Sunday".
    void weekdayDialog() {
        TWeekdayForm form;
        QCOMPARE(form.windowTitle(), QString("Weekdays"));
        QCOMPARE(form.Weekdays(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(Child<QCheckBox>(form, "cbSunday")->text(), QString("Sunday"));
        // The 9 matches no box and is dropped, which leaves {2, 6}.
        form.SetWeekdays({2, 9, 6});
        QCOMPARE(form.Weekdays(), (std::vector<std::int32_t>{2, 6}));
        // The add button accepts the dialog.
        Press(form, "btnAddToList");
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // Each row gives a kind index, a periodicity text, the control for that kind, and the text the
    // control must show after loading.
    void schedulesRoundTripThroughTheDialog_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field"); // a control of the kind and what it shows
        QTest::addColumn<QString>("shows");
        // The six fields read minute, hour, day of month, month, weekday and year, so "5 9 15 3 *
        // 2024" shows as 09:05.
        QTest::newRow("once") << 0 << "5 9 15 3 * 2024"
                              << "jmeOnceTime"
                              << "09:05";
        QTest::newRow("minutely") << 1 << "*/5 * * * * *"
                                  << "cbMinutelyMin"
                                  << "5";
        QTest::newRow("hourly") << 2 << "15 */2 * * * *"
                                << "jveHourlyMin"
                                << "15";
        QTest::newRow("daily") << 3 << "30 9 * * 1,2,3,4,5 *"
                               << "jmeDailyTime"
                               << "09:30";
        // Weekday 7 is shown as Sunday, the same numbering as the weekday form.
        QTest::newRow("weekly") << 4 << "0 9 * * 7 *"
                                << "cbWeeklyDay"
                                << "Sunday";
        // Day 31 and 29 February check that days which do not occur in every month or year survive
        // the round trip unchanged.
        QTest::newRow("monthly") << 5 << "0 8 31 * * *"
                                 << "jveMonthlyDay"
                                 << "31";
        QTest::newRow("annually") << 6 << "0 8 29 2 * *"
                                  << "jmeAnnuallyTime"
                                  << "08:00";
        // For event schedules, kind 7, the periodicity text is the event's name itself.
        QTest::newRow("start") << 7 << "Start application"
                               << "cbOnEventEvent"
                               << "Start application";
        QTest::newRow("close") << 7 << "Close application"
                               << "cbOnEventEvent"
                               << "Close application";
    }
    // Loads the setting into the controls, reads it back, and requires the composed text to equal
    // the input exactly.
    void schedulesRoundTripThroughTheDialog() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, shows);
        TScheduleForm form(context());
        TWeekdayForm weekdays;
        // Daily schedules read their weekdays from this form, so the form must be attached before
        // any load or read.
        form.SetWeekdayForm(&weekdays);
        TScheduleSetting setting([] { return friday(); });
        setting.Kind = static_cast<ScheduleKind>(kind);
        setting.PeriodicityText = text.toStdString();
        setting.ParsePeriodicity();
        form.LoadIntoDialog(setting);
        form.ShowCheckedKind();
        QCOMPARE(int(form.CheckedKind()), kind);
        QWidget* control = Child<QWidget>(form, qPrintable(field));
        // Time fields are masked line edits, so displayText, the masked form, is compared; every
        // other control in the table is a combo.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(edit->displayText(), shows);
        else
            QCOMPARE(qobject_cast<QComboBox*>(control)->currentText(), shows);
        QVERIFY(!control->isHidden() && !control->parentWidget()->isHidden());
        // ReadFromDialog fills only the fields, and ComposePeriodicity then builds the text from
        // them.
        TScheduleSetting read = form.ReadFromDialog();
        read.ComposePeriodicity();
        QCOMPARE(QString::fromStdString(read.PeriodicityText), text);
    }

    // Each row types into a field and gives the message expected, with an empty message meaning no
    // box, and the text that remains afterwards.
    void typedDayAndMinuteAreChecked_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // A minute above 59 is rejected and the field falls back to 0, while 59 is kept without a
        // message.
        QTest::newRow("minute 75") << "jveHourlyMin"
                                   << "75"
                                   << "75 is not a valid minutes value"
                                   << "0";
        QTest::newRow("minute 59") << "jveHourlyMin"
                                   << "59"
                                   << ""
                                   << "59";
        // Days outside 1 to 31 are rejected and the field falls back to 1; both ends are tested
        // with 0 and 32.
        QTest::newRow("day 32") << "jveMonthlyDay"
                                << "32"
                                << "32 is not a valid days value"
                                << "1";
        QTest::newRow("day 0") << "jveMonthlyDay"
                               << "0"
                               << "0 is not a valid days value"
                               << "1";
        QTest::newRow("day 31") << "jveMonthlyDay"
                                << "31"
                                << ""
                                << "31";
        // Letters are refused as they are typed, so the field stays empty and no box appears.
        QTest::newRow("letters are not typed") << "jveMonthlyDay"
                                               << "x"
                                               << ""
                                               << "";
    }
    // Typing goes through real key events, so the field's own checks run as they would for a user.
    void typedDayAndMinuteAreChecked() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, after);
        TScheduleForm form(context());
        auto* edit = Child<QLineEdit>(form, qPrintable(field));
        TypeInto(edit, typed);
        QCOMPARE(edit->text(), after);
        // An empty expected message means that no box at all was shown.
        if (message.isEmpty()) {
            QVERIFY(boxes_.shown.empty());
        } else {
            QCOMPARE(boxes_.Texts(), QStringList{message});
            QCOMPARE(boxes_.shown[0].caption, QString("Error"));
        }
    }

    // Adds a task from the window: the schedule dialog, then the weekday dialog it opens, then the
    // new line and the stored row.
    void addingADailyTask() {
        TfrmTasks window(*store_, context());
        QCOMPARE(window.windowTitle(), QString("Tasks and Schedules"));
        // The runner uses the steps in the order the dialogs open.
        runner_.steps = {schedule([&](TScheduleForm& form) {
                             setName(form, "Workdays");
                             chooseConfiguration(form, 2);
                             Child<QRadioButton>(form, "rbDaily")->click();
                             // An untouched time field shows 00:00 after the switch.
                             QCOMPARE(Child<QLineEdit>(form, "jmeDailyTime")->displayText(),
                                      QString("00:00"));
                             // Opens the weekday dialog while the schedule dialog's step is still
                             // running; the runner answers it with the second step.
                             Press(form, "btnDailyWeekdays");
                         }),
                         FillStep<TWeekdayForm>(
                             [](TWeekdayForm& w) {
                                 // Unchecks boxes 6 and 7, which leaves weekdays 1 to 5, stored
                                 // below as "1,2,3,4,5".
                                 w.Box(6)->setChecked(false);
                                 w.Box(7)->setChecked(false);
                             },
                             "btnAddToList")};
        // The weekday dialog opens from inside the schedule dialog's step, and takes the next one.
        Press(window, "btnAddTask");
        // Both dialogs opened, in this order.
        QCOMPARE(runner_.opened, QStringList({"ScheduleForm", "WeekdayForm"}));
        QCOMPARE(window.List()->topLevelItemCount(), 1);
        // Only the first four columns are compared; the next run is Monday at 00:00 because the
        // Friday's 00:00 has already passed at 09:00 and Saturday and Sunday are unchecked.
        QCOMPARE(lineOf(window.List(), 0).mid(0, 4),
                 QStringList({"Workdays", "Active", "18.03.2024 00:00:00",
                              "Daily: At 00:00 monday, tuesday, wednesday, thursday, friday"}));
        // What another store reads from tasks.tbl.
        TTask reread(*dispatcher_);
        // A separate store on the same dispatcher sees exactly one row, so the window wrote
        // tasks.tbl.
        QCOMPARE(reread.Count(), 1);
        const TSchedule& stored = *reread.Get(0);
        // The time field was left at 00:00, hence minute 0 and hour 0.
        QCOMPARE(stored.Periodicity, std::string("0 0 * * 1,2,3,4,5 *"));
        QCOMPARE(stored.ConfigId, 2);
        // The dialog never touched the wildcard; "*.*" is what a new task stores.
        QCOMPARE(stored.WildCard, std::string("*.*"));
        // The creation time comes from the context's clock.
        QCOMPARE(stored.CreateDateTime, friday());
    }

    // Each row gives a name, a kind index (0 for once, 1 for minutely), an optional interval, and
    // the expected message and caption, where an empty message means the dialog accepts.
    void okChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");         // radio button index
        QTest::addColumn<QString>("interval"); // minutely
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no name") << "" << 0 << ""
                                 << "Input task name!"
                                 << "Task name is not specified";
        // "backup" is already listed, so "Backup" is refused: names are compared without regard to
        // case.
        QTest::newRow("listed name, other case") << "Backup" << 0 << ""
                                                 << "The name of the task already is in the list!"
                                                 << "Warning";
        // A minutely interval of 0 is refused on OK.
        QTest::newRow("interval 0") << "Often" << 1 << "0"
                                    << "0 is not a valid interval of minutes"
                                    << "Error";
        // "Back" is only the start of "backup" and is accepted, so whole names are compared.
        QTest::newRow("name that begins like another") << "Back" << 0 << ""
                                                       << ""
                                                       << "";
    }
    // A weekly "backup" task exists before the dialog opens, and its name reaches the dialog
    // through SetTaskNames.
    void okChecks() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, interval);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        addTask("backup", "0 9 * * 1 *", ScheduleKind::Weekly);
        TScheduleForm form(context());
        form.SetTaskNames(store_->Names(), false);
        setName(form, name);
        chooseConfiguration(form, 0);
        // Maps the row's kind index to the radio button that is clicked.
        const char* kinds[] = {"rbOnce", "rbMinutely"};
        Child<QRadioButton>(form, kinds[kind])->click();
        if (!interval.isNull())
            Child<QComboBox>(form, "cbMinutelyMin")->setEditText(interval);
        Press(form, "bbOK");
        // Accepted rows need no further checks; the scripted boxes were not asked.
        if (message.isEmpty()) {
            QCOMPARE(form.result(), int(QDialog::Accepted));
            return;
        }
        // A refused OK leaves the dialog rejected and shows exactly one box with the expected text
        // and caption.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(boxes_.Texts(), QStringList{message});
        QCOMPARE(boxes_.shown[0].caption, caption);
    }

    // The dialog says what the task will search: the chosen configuration's targets, and the
    // default configuration's (the first stored one) while none is chosen.
    void dialogSaysWhatTheTaskSearches() {
        // With no configuration chosen, the label names the first stored configuration, "Local",
        // and its single target.
        TScheduleForm form(context());
        auto* targets = Child<QLabel>(form, "lblTaskTargets");
        const QString tree = QString::fromStdString((home_->Dir().path() / "tree").string());
        QCOMPARE(targets->text(),
                 QString("No configuration is chosen: the task uses the default configuration, "
                         "the first stored one (\"Local\"), and searches only %1.")
                     .arg(tree));
        // The "flagged" property stays false whenever there is a configuration to use.
        QVERIFY(!targets->property("flagged").toBool());
        auto* combo = Child<QComboBox>(form, "cbTaskConfig");
        // Gives the combo focus so that the key clicks reach it.
        combo->setFocus();
        const QStringList expected = {"Searches only " + tree + ".", "Searches the whole network.",
                                      "Searches only " + tree + "."};
        // From index -1, each Down moves one entry: 0 "Local" and 2 "Spare" search the tree, and 1
        // "Network" searches the whole network.
        for (int k = 0; k < 3; ++k) {
            QTest::keyClick(combo, Qt::Key_Down);
            QCOMPARE(combo->currentIndex(), k);
            QCOMPARE(targets->text(), expected[k]);
            QVERIFY(!targets->property("flagged").toBool());
        }
    }

    // A task without a configuration when none is stored is flagged: it would search the
    // whole network with the built-in settings.
    void dialogFlagsATaskWithoutAConfigurationToUse() {
        // With config.tbl removed, no configuration is stored, so a task without one has nothing
        // to fall back on.
        QVERIFY(QFile::remove(home_->DataFolder() + "/Database/config.tbl"));
        TScheduleForm form(context());
        auto* targets = Child<QLabel>(form, "lblTaskTargets");
        // The label is flagged and asks the user to store and choose a configuration.
        QVERIFY(targets->property("flagged").toBool());
        QCOMPARE(targets->text(),
                 QString("No configuration is chosen and none is stored: the task will search "
                         "the whole network with the built-in settings. Store a configuration "
                         "and choose it here."));
    }

    // A daily schedule with no weekday checked is refused on OK.
    void dailyScheduleNeedsAWeekday() {
        TScheduleForm form(context());
        TWeekdayForm weekdays;
        form.SetWeekdayForm(&weekdays);
        setName(form, "Never");
        chooseConfiguration(form, 0);
        Child<QRadioButton>(form, "rbDaily")->click();
        // The weekdays are cleared after rbDaily is clicked, so the form is empty when OK is
        // pressed.
        weekdays.SetWeekdays({});
        Press(form, "bbOK");
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(boxes_.Texts(), QStringList{"Choose at least one week day!"});
    }

    // No configuration is chosen, so each OK asks a Yes/No question; No keeps the dialog open and
    // Yes accepts it.
    void noConfigurationAsksForTheDefaultOne() {
        TfrmTasks window(*store_, context());
        // A single step presses OK up to twice and returns early if the first press already
        // accepted the dialog.
        runner_.steps = {[](QDialog& d) {
            setName(static_cast<TScheduleForm&>(d), "Default");
            Press(d, "bbOK"); // answered No: stays open
            if (d.result() == QDialog::Accepted)
                return d.result();
            Press(d, "bbOK"); // answered Yes
            return d.result();
        }};
        // The answers are used in order: No for the first OK, Yes for the second.
        boxes_.answers = {Answer::No, Answer::Yes};
        Press(window, "btnAddTask");
        // The question was asked once for each OK.
        QCOMPARE(boxes_.Texts(), QStringList({kNoConfigurationQuestion, kNoConfigurationQuestion}));
        QCOMPARE(boxes_.shown[0].caption, QString("Configuration is not specified"));
        QCOMPARE(boxes_.shown[0].buttons, MessageBoxes::Buttons::YesNo);
        QCOMPARE(store_->Count(), 1);
        // Accepting with no configuration stores ConfigId -1.
        QCOMPARE(store_->Get(0)->ConfigId, -1);
    }

    // Edits a task: what the dialog shows, the task paused while it is edited, and the changed
    // line and row.
    void editingATask() {
        addTask("backup", "0 9 * * 1 *", ScheduleKind::Weekly, 2);
        // ID 7 matches none of the three stored configurations.
        TSchedule& other = addTask("Other", "0 9 * * 2 *", ScheduleKind::Weekly, 7);
        TfrmTasks window(*store_, context());
        // A task whose configuration is gone shows none.
        window.List()->setCurrentItem(window.List()->topLevelItem(1));
        // The values are captured inside the step and checked after the dialog closes.
        int shownConfig = 0;
        bool editing = false, paused = false;
        runner_.steps = {schedule([&](TScheduleForm& form) {
            shownConfig = Child<QComboBox>(form, "cbTaskConfig")->currentIndex();
            editing = window.EditingTask();
            paused = !other.Status;
            // "BACKUP" clashes with "backup" by case, yet editing accepts it.
            setName(form, "BACKUP"); // any name when editing
            chooseConfiguration(form, 1);
            Child<QRadioButton>(form, "rbMonthly")->click();
            Child<QLineEdit>(form, "jveMonthlyDay")->setText("15");
        })};
        Press(window, "btnEditTask");
        // The configuration that is gone shows as index -1, with nothing selected.
        QCOMPARE(shownConfig, -1);
        QVERIFY(editing);
        QVERIFY(paused);
        QVERIFY(!window.EditingTask());
        QVERIFY(other.Status);
        // Day 15 at 00:00: on 15 March 00:00 has already passed at 09:00, so the next run is 15
        // April.
        QCOMPARE(lineOf(window.List(), 1).mid(0, 4),
                 QStringList({"BACKUP", "Active", "15.04.2024 00:00:00",
                              "Monthly: At 00:00 on the 15 day of the month"}));
        TTask reread(*dispatcher_);
        QCOMPARE(reread.Get(1)->Name, std::string("BACKUP"));
        QCOMPARE(reread.Get(1)->ConfigId, 1);
        QCOMPARE(reread.Get(1)->Periodicity, std::string("0 0 15 * * *"));
        // The first task's configuration (ID 2, the third entry) is shown again.
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        // A step that only reads the combo and cancels; nothing is stored.
        runner_.steps = {[&](QDialog& d) {
            shownConfig = Child<QComboBox>(d, "cbTaskConfig")->currentIndex();
            Press(d, "bbCancel");
            return d.result();
        }};
        Press(window, "btnEditTask");
        // ID 2 selects index 2, "Spare".
        QCOMPARE(shownConfig, 2);
    }

    // The index-only flag: unchecked for a new task, stored once checked, and shown checked the
    // next time the task is edited.
    void indexOnlyIsShownAndStored() {
        addTask("Crawl", "0 9 * * 1 *", ScheduleKind::Weekly, 2);
        TfrmTasks window(*store_, context());
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        bool shown = true;
        runner_.steps = {schedule([&](TScheduleForm& form) {
            auto* box = Child<QCheckBox>(form, "chbTaskIndexOnly");
            QCOMPARE(box->text(), QString("Index only"));
            shown = box->isChecked();
            box->setChecked(true);
        })};
        Press(window, "btnEditTask");
        // The first edit found the box unchecked.
        QVERIFY(!shown); // a task is not index-only unless made so
        TTask reread(*dispatcher_);
        // OK wrote the flag to tasks.tbl.
        QVERIFY(reread.Get(0)->IndexOnly);
        runner_.steps = {schedule([&](TScheduleForm& form) {
            shown = Child<QCheckBox>(form, "chbTaskIndexOnly")->isChecked();
        })};
        // The second edit reads the stored flag back into the box.
        Press(window, "btnEditTask");
        QVERIFY(shown);
    }

    // Deleting asks OK/Cancel: Cancel keeps the task, and OK removes its line, its row and its
    // results file.
    void deletingTasks() {
        addTask("One", "0 9 * * 1 *", ScheduleKind::Weekly);
        TSchedule& two = addTask("Two", "0 9 * * 1 *", ScheduleKind::Weekly);
        // An empty results file is created so that its removal can be checked.
        const QString results = QString::fromStdString(two.ResultsFilePath());
        QFile file(results);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TfrmTasks window(*store_, context());
        window.List()->setCurrentItem(window.List()->topLevelItem(1));
        // The first delete is cancelled, the second confirmed.
        boxes_.answers = {Answer::Cancel, Answer::Ok};
        Press(window, "btnDelTask");
        QCOMPARE(window.List()->topLevelItemCount(), 2);
        Press(window, "btnDelTask");
        // Exactly one box for each press.
        QCOMPARE(boxes_.shown.size(), std::size_t(2));
        QCOMPARE(boxes_.shown[0].text, QString(kConfirmRemovalQuestion));
        QCOMPARE(boxes_.shown[0].caption, QString("Confirmation of schedule removing"));
        QCOMPARE(boxes_.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
        // Only "One" remains in the list.
        QCOMPARE(Column(window.List(), 0), QStringList{"One"});
        QVERIFY(!QFile::exists(results));
        // The store rereads one row from tasks.tbl.
        QCOMPARE(TTask(*dispatcher_).Count(), 1);
        // The new last line is selected.
        QVERIFY(window.List()->topLevelItem(0)->isSelected());
    }

    // ConfigId 1 is "Network", which has no targets, so with the endless enumerator the run lasts
    // until Stop.
    void runningTasks() {
        addTask("Long", "0 9 * * 1 *", ScheduleKind::Weekly, 1); // searches the network
        TfrmTasks window(*store_, context());
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        // The next-run text is kept so the test can check that a manual start leaves it unchanged.
        const QString next = window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn);
        Press(window, "btnStartTask");
        TSchedule& task = *store_->Get(0);
        QVERIFY(task.IsRunning);
        // The literal includes two spaces after the name.
        QCOMPARE(window.StatusBar()->currentMessage(), QString("Task Long  is executed"));
        QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn), next);
        // Edit and Delete leave a running task alone.
        Press(window, "btnEditTask");
        Press(window, "btnDelTask");
        QVERIFY(boxes_.shown.empty());
        QCOMPARE(store_->Count(), 1);
        // Stop ends the run, which still writes its results file.
        Press(window, "btnStopTask");
        // The run ends on another thread, so this waits up to 10 s for the flag to clear.
        QTRY_VERIFY_WITH_TIMEOUT(!task.IsRunning, 10000);
        QVERIFY(QFile::exists(QString::fromStdString(task.ResultsFilePath())));
        // The status bar is refreshed on demand; once nothing runs, its message is empty.
        window.UpdateStatusBar();
        QCOMPARE(window.StatusBar()->currentMessage(), QString());
    }

    // Pausing and resuming a task changes its status column and the stored Status, but keeps its
    // next run.
    void pausingTasks() {
        addTask("Weekly", "0 9 * * 1 *", ScheduleKind::Weekly);
        TfrmTasks window(*store_, context());
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        const QString next = window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn);
        Press(window, "btnDeactivateTask");
        QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::StatusColumn), QString("Paused"));
        // Each reread uses a new store on the same dispatcher, so these checks read tasks.tbl
        // rather than the window's object.
        QVERIFY(!TTask(*dispatcher_).Get(0)->Status);
        Press(window, "btnActivateTask");
        QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::StatusColumn), QString("Active"));
        QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn), next);
        QVERIFY(TTask(*dispatcher_).Get(0)->Status);
    }

    // A Tick at a task's due time starts it, the open window moves its next run on by a week, and
    // the observer that was set before the window still gets the start and end.
    void schedulerRefreshesAStartedTasksLine() {
        // Weekday 5 at 10:00, with the clock at Friday 09:00, so the first run is due an hour
        // later on the same day.
        addTask("Morning", "0 10 * * 5 *", ScheduleKind::Weekly, 0);
        CountingObserver before;
        store_->SetObserver(&before);
        {
            TfrmTasks window(*store_, context());
            QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn),
                     QString("15.03.2024 10:00:00"));
            // A tick at exactly 10:00 is due and starts the task.
            store_->Tick(EncodeDateTime({2024, 3, 15}, {10, 0, 0}));
            // The line now shows the next Friday, seven days on.
            QCOMPARE(window.List()->topLevelItem(0)->text(TfrmTasks::NextRunColumn),
                     QString("22.03.2024 10:00:00"));
            QCOMPARE(before.started, 1);
            // ConfigId 0 is "Local", which searches only the small tree, so the run finishes
            // without Stop.
            QTRY_VERIFY_WITH_TIMEOUT(!store_->Get(0)->IsRunning, 10000);
            QCOMPARE(before.finished, 1);
        }
        // The window is destroyed at the end of the block, and the store's observer is `before`
        // again.
        QCOMPARE(store_->Observer(), static_cast<TaskObserver*>(&before));
        // Cleared because `before` is destroyed when the test returns, while store_ lives on until
        // cleanup.
        store_->SetObserver(nullptr);
    }

    // A row that another store writes while the window is open survives when the window adds its
    // own task, and the two get different IDs.
    void aTaskAnotherProgramAddedIsKept() {
        TfrmTasks window(*store_, context());
        {
            // ferrisk-cli adds a task while the window is open.
            EventLoopDispatcher other;
            // Its own dispatcher, separate from the window's store.
            TTask cli(other);
            auto task = cli.NewSchedule();
            task->Name = "FromCli";
            task->Periodicity = "0 9 * * 1 *";
            task->ScheduleType = ScheduleKind::Weekly;
            // The row is appended to tasks.tbl before the window adds a task.
            task->AppendRow();
        }
        runner_.steps = {schedule([](TScheduleForm& form) {
            setName(form, "FromWindow");
            chooseConfiguration(form, 0);
        })};
        // Adding from the window keeps the other store's row and lists it first.
        Press(window, "btnAddTask");
        QCOMPARE(Column(window.List(), 0), QStringList({"FromCli", "FromWindow"}));
        TTask reread(*dispatcher_);
        QCOMPARE(reread.Count(), 2);
        // The two tasks got distinct IDs.
        QVERIFY(reread.Get(0)->ID != reread.Get(1)->ID);
    }
};

FERRISK_UI_TEST(TaskDialogsTest)
#include "task_dialogs_test.moc"
