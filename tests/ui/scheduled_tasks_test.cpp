// The schedule timer of the main window drives the task store: a task that is due runs as a
// search of its own and writes its results file; closing while it runs waits for it.
#include "engine/run/event_loop_dispatcher.h"
#include "scheduling/scheduler_lock.h"
#include "scheduling/task.h"
#include "ui/main/frm_main.h"
#include "ui/tasks/frm_tasks.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

TDateTime at(int hour, int minute) {
    return EncodeDateTime({2024, 3, 15}, {hour, minute, 0});
}

/// Stores a task that runs once, on 15 March 2024 at 09:30; returns its results file.
std::string storeTask(const std::string& name) {
    EventLoopDispatcher dispatcher;
    TTask store(dispatcher, {}, [] { return at(9, 0); });
    auto task = store.NewSchedule();
    task->Name = name;
    task->WildCard = "*.txt";
    TScheduleSetting setting([] { return at(9, 0); });
    setting.Kind = ScheduleKind::Once;
    setting.PeriodicityText = "30 9 15 3 * 2024";
    setting.ParsePeriodicity();
    task->ApplyEditedSchedule(setting, at(9, 0));
    task->AppendRow();
    return store.Add(std::move(task)).ResultsFilePath();
}

} // namespace

class ScheduledTasksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

    std::unique_ptr<TfrmMain> window(ScriptedPrompts& prompts, TDateTime now) {
        MainWindowSetup setup;
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        setup.clock = [now] { return now; };
        auto w = std::make_unique<TfrmMain>(std::move(setup));
        return w->Startup() ? std::move(w) : nullptr;
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Folders", 1, {(home_->Dir().path() / "tree").string()}, true);
    }
    void cleanup() { home_.reset(); }

    void dueTaskRunsAndWritesItsResults() {
        const QString results = QString::fromStdString(storeTask("Morning"));
        ScriptedPrompts prompts;
        auto w = window(prompts, at(9, 30));
        QVERIFY(w);
        QVERIFY(w->Tasks());
        QCOMPARE(w->Tasks()->Count(), 1);
        w->ScheduleTimer()->start(); // the stored configuration keeps the timer off
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(results), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Tasks()->AnyRunning(), 15000);
        const QString text = ReadText(results);
        QVERIFY(text.contains("a.txt"));
        QVERIFY(text.contains("d.txt"));
        QVERIFY(!text.contains("c.doc"));
        // A scheduled run touches no control of the window.
        QCOMPARE(w->StatusText(0), QString());
        QCOMPARE(w->Grid() ? w->Results().Count() : -1, 0);
    }

    void taskNotDueDoesNotRun() {
        const QString results = QString::fromStdString(storeTask("Morning"));
        ScriptedPrompts prompts;
        auto w = window(prompts, at(9, 29));
        QSignalSpy ticks(w->ScheduleTimer(), &QTimer::timeout);
        w->ScheduleTimer()->start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 10000); // the window's tick ran twice
        QVERIFY(!w->Tasks()->AnyRunning());
        QVERIFY(!QFile::exists(results));
    }

    // One scheduler per data folder: while another one (ferrisk-cli scheduler) holds the lock,
    // the window's timer starts nothing and the tasks window says why; when the other one ends,
    // the window takes over.
    void runsAreLeftToTheSchedulerThatHoldsTheLock() {
        const QString results = QString::fromStdString(storeTask("Morning"));
        auto other = std::make_unique<SchedulerLock>();
        QVERIFY(other->Held());
        ScriptedPrompts prompts;
        QStringList notices; // what the tasks window showed, each time it was opened
        MainWindowSetup setup;
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        setup.clock = [] { return at(9, 30); };
        setup.dialogs.run = [&notices](QDialog& dialog) {
            if (auto* tasks = qobject_cast<TfrmTasks*>(&dialog))
                notices << tasks->SchedulerNotice();
            return int(QDialog::Rejected);
        };
        auto w = std::make_unique<TfrmMain>(std::move(setup));
        QVERIFY(w->Startup());
        QSignalSpy ticks(w->ScheduleTimer(), &QTimer::timeout);
        w->ScheduleTimer()->start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 10000);
        QVERIFY(!w->Tasks()->AnyRunning());
        QVERIFY(!QFile::exists(results));
        w->findChild<QAction*>("mnuTasks")->trigger();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains("another scheduler is running"), qPrintable(notices[0]));
        QCOMPARE(notices[0], w->SchedulerNotice());

        other.reset(); // the other scheduler ends
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(results), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Tasks()->AnyRunning(), 15000);
        w->findChild<QAction*>("mnuTasks")->trigger();
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[1], QString());
        // Now the window holds the lock: another scheduler would be refused.
        QVERIFY(!SchedulerLock().Held());
    }
};

FERRISK_UI_TEST(ScheduledTasksTest)
#include "scheduled_tasks_test.moc"
