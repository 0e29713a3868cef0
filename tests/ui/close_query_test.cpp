// The close query of the main window: unsaved configuration, a running search and running tasks,
// each question answered by the test, and the shutdown that follows.
#include "catalogues/config.h"
#include "ui/main/frm_main.h"
#include "ui/main/tray_icon.h"
#include "ui/ui_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace ferrisk;
using namespace ferrisk::test;

// Registering the enum as a metatype lets QTest::addColumn and QFETCH carry it in the data-driven
// test below.
Q_DECLARE_METATYPE(ferrisk::UserPrompts::Choice)

class CloseQueryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

private slots:
    void init() { home_ = std::make_unique<UiTestHome>(); }
    void cleanup() { home_.reset(); }

    void unsavedConfiguration_data() {
        QTest::addColumn<UserPrompts::Choice>("answer");
        QTest::addColumn<bool>("saveDialog");
        QTest::addColumn<bool>("closes");
        // Each row gives the answer to the warning, whether the save dialog must be shown, and
        // whether the window closes.
        QTest::newRow("Yes saves, then closes") << UserPrompts::Choice::Yes << true << true;
        QTest::newRow("No closes without saving") << UserPrompts::Choice::No << false << true;
        QTest::newRow("Cancel stays open") << UserPrompts::Choice::Cancel << false << false;
    }
    void unsavedConfiguration() {
        QFETCH(UserPrompts::Choice, answer);
        QFETCH(bool, saveDialog);
        QFETCH(bool, closes);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->show();
        bool saved = false;
        // The save dialog is replaced by a flag, so a Yes is seen to call it without showing a
        // real dialog.
        w->ShowSaveConfigurationDialog = [&] { saved = true; };
        // A modified configuration is what makes closing ask the question.
        w->Config()->Modified = true;
        QSignalSpy closed(w.get(), &TfrmMain::closed);
        prompts.warnings = {answer};
        // `close()` returns false when the close query refuses, as for Cancel.
        QCOMPARE(w->close(), closes);
        QCOMPARE(prompts.asked.size(), std::size_t(1));
        QCOMPARE(prompts.asked[0].text,
                 QString("Configuration not saved!\nSave configuration an exit?"));
        QCOMPARE(saved, saveDialog);
        QCOMPARE(closed.count(), closes ? 1 : 0);
        // `ShutDown()` reports the same outcome as `close()` for every answer.
        QCOMPARE(w->ShutDown(), closes);
        QCOMPARE(w->isVisible(), !closes);
        if (closes) // the main configuration object was released
            QVERIFY(w->Config() == nullptr);
    }

    void runningSearchAnsweredNoStaysOpen() {
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Folders", 1, {(home_->Dir().path() / "tree").string()}, true);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->show();
        // The search is started first, so the close below meets a running search.
        w->StartOrStopSearch();
        prompts.warnings = {UserPrompts::Choice::No};
        QVERIFY(!w->close());
        QCOMPARE(prompts.asked.back().text, QString("Search is executed, stop and exit?"));
        QVERIFY(w->isVisible());
        // Answering No leaves the window open with no close scheduled for the end of the run.
        QVERIFY(!w->CloseAfterSearch());
        // The run is waited out so it does not outlive the test. The window was never closed, so
        // `ShutDown()` is false.
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(!w->ShutDown());
    }

    void runningSearchAnsweredYesClosesAfterTheRun() {
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Folders", 1, {(home_->Dir().path() / "tree").string()}, true);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->show();
        QSignalSpy closed(w.get(), &TfrmMain::closed);
        w->StartOrStopSearch();
        prompts.warnings = {UserPrompts::Choice::Yes};
        QVERIFY(!w->close()); // stays until the run has ended
        QVERIFY(w->CloseAfterSearch());
        // Out of sight at once: hidden with a notification area, minimised without one.
        QVERIFY(TrayIcon::Available() ? !w->isVisible() : w->isMinimized());
        // The window closes by itself once the run ends, within a one-minute limit.
        QVERIFY(closed.wait(60000));
        QVERIFY(w->ShutDown());
        QVERIFY(ReadText(w->HistoryLogPath()).contains("Search stoped:"));
    }

    void runningTasksAnsweredYesWaitForThem() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        StoreConfiguration("NoTimer", 1, {"/x"}, true);
        w->show();
        // The schedule timer is stopped first, so its being active after the Yes answer shows that
        // answer started it.
        w->ScheduleTimer()->stop();
        bool running = true;
        int stops = 0;
        // The task state is driven by the test: `running` is flipped later to let the waiting
        // window close.
        w->AnyTaskRunning = [&] { return running; };
        w->StopAllTasks = [&] { ++stops; };
        prompts.warnings = {UserPrompts::Choice::Yes};
        QVERIFY(!w->close());
        QCOMPARE(prompts.asked.back().text, QString("Search task is executed, stop and exit?"));
        QVERIFY(w->ExitPending());
        QVERIFY(w->ScheduleTimer()->isActive());
        QCOMPARE(stops, 1);
        // While a task still runs, the window is not shut down yet.
        QVERIFY(!w->ShutDown());
        // The schedule timer closes the window once no task runs.
        QSignalSpy closed(w.get(), &TfrmMain::closed);
        running = false;
        QVERIFY(closed.wait(5000));
        QCOMPARE(prompts.asked.size(), std::size_t(1)); // asked once
    }

    void runningTasksAnsweredNoStayOpen() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        // Tasks always run here, and the window is never shown. The No answer must neither
        // schedule an exit nor stop any task.
        w->AnyTaskRunning = [] { return true; };
        int stops = 0;
        w->StopAllTasks = [&] { ++stops; };
        prompts.warnings = {UserPrompts::Choice::No};
        QVERIFY(!w->close());
        QVERIFY(!w->ExitPending());
        QCOMPARE(stops, 0);
    }
};

FERRISK_UI_TEST(CloseQueryTest)
#include "close_query_test.moc"
