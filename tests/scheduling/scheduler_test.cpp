// Tests of the scheduler: minutes of one-second ticks with an injected clock against a local
// folder tree, checking when tasks start, their last and next run, their results files and the
// activity log lines; missed runs, busy tasks, starts by hand, stops and the end of the program.
#include "scheduling_test_fixture.h"

#include "scheduling/task_results_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::At;
using test::Stamp;

class Scheduler : public test::SchedulingTest {
protected:
    Scheduler() {
        treeId = storeConfiguration("Tree", tree());
        docsId = storeConfiguration("Docs", tree("docs"));
    }

    std::vector<std::string> allTxt() const {
        return {tree("a.txt"), tree("docs/c.txt"), tree("docs/d.txt")};
    }

    std::int32_t treeId = -1;
    std::int32_t docsId = -1;
};

// Created at 09:58:30, the first run falls five whole minutes after the creation minute, at
// 10:03:00. Driving to 10:12:59 therefore holds runs at 10:03 and 10:08, while 10:13 lies past the
// end. That gives exactly two start/finish pairs, a last run of 10:08:00 and a next run of
// 10:13:00.
TEST_F(Scheduler, MinutelyTaskRunsEveryFiveMinutesWithResultsAndLogLines) {
    openStore();
    startLog();
    TSchedule& task =
        addTask("Every5", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:58:30");
    // The seconds of the creation time are dropped, so 09:58:30 plus five minutes gives 10:03:00
    // and not 10:03:30 or 10:00:00.
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:03:00");

    // drive ticks once a second and lets each run end before the next tick, so no run is ever
    // skipped here for being busy.
    drive("2024-03-15 10:00:00", "2024-03-15 10:12:59");

    EXPECT_EQ(observer.Summary(), (std::vector<std::string>{"started Every5", "finished Every5",
                                                            "started Every5", "finished Every5"}));
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:08:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:13:00");
    EXPECT_FALSE(task.IsRunning);
    EXPECT_TRUE(task.RunningSearches.empty());
    // resultsOf sorts the Filename column; allTxt is already in that order, because "a.txt" sorts
    // before "docs/...".
    EXPECT_EQ(resultsOf(task.ResultsFilePath()), allTxt());
    EXPECT_EQ(task.ResultsFilePath(), DatabasePath() + "/Every5.csv");

    // The expected lines must match the log text character for character, including its spelling,
    // its two "Inclusive" fields and the double blank in the end line.
    const std::string start =
        "Start Sheduled search (Sedules Name: 'Every5'): FileMask: '*.txt', "
        "Inclusive: 'True', Search Text: '', Inclusive: 'True', Fuzzy: 'False'";
    const std::string end = "Sheduled search:  Found: 3 files ";
    // With the default word "Sheduled", logMessages drops the configuration blocks and the
    // workers' folder lines, leaving one start line and one end line per run.
    EXPECT_EQ(logMessages(), (std::vector<std::string>{start, end, start, end}));

    // The stored row says the same as the task in memory.
    auto other = reopen();
    // ASSERT rather than EXPECT, so that a missing row stops the test before the dereferences
    // below.
    ASSERT_NE(other->FindById(task.ID), nullptr);
    EXPECT_EQ(Stamp(other->FindById(task.ID)->LastRunDateTime), "2024-03-15 10:08:00");
    EXPECT_EQ(Stamp(other->FindById(task.ID)->NextRunDateTime), "2024-03-15 10:13:00");
}

// A task created at exactly 09:55:00 is due at 10:00:00. The tick of that second starts it and
// sets last 10:00 and next 10:05 at once, while the run is still going.
TEST_F(Scheduler, TimerStartAtTenGivesNextRunAtFivePast) {
    openStore();
    TSchedule& task =
        addTask("Every5", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:55:00");
    ASSERT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:00:00");
    // Checked is the outcome of an ordinary tick; Busy, Waiting and Close come up in the
    // reentrancy and exit tests.
    EXPECT_EQ(tick("2024-03-15 10:00:00"), TickOutcome::Checked);
    EXPECT_TRUE(task.IsRunning);
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:00:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:05:00");
    finishRuns();
    EXPECT_FALSE(task.IsRunning);
}

// The fields read minute, hour, day, month, weekday, year. Daily "5 10 * * 5 *" and Monthly "5 10
// 15 * * *" are both due at 10:05 on 2024-03-15. Afterwards their next runs move a week to 03-22
// and a month to 04-15.
TEST_F(Scheduler, TasksDueInTheSameMinuteStartInOneTickWithTheirOwnRuns) {
    openStore();
    TSchedule& daily = addTask("Daily", ScheduleKind::Daily, "5 10 * * 5 *", "2024-03-15 09:00");
    TSchedule& monthly =
        addTask("Monthly", ScheduleKind::Monthly, "5 10 15 * * *", "2024-03-15 09:00", "*.doc");
    tick("2024-03-15 10:05:00");
    ASSERT_TRUE(daily.IsRunning);
    ASSERT_TRUE(monthly.IsRunning);
    ASSERT_EQ(daily.RunningSearches.size(), 1u);
    ASSERT_EQ(monthly.RunningSearches.size(), 1u);
    // Each task gets a coordinator of its own, so the two runs share no state or results.
    EXPECT_NE(daily.RunningSearches[0]->coordinator.get(),
              monthly.RunningSearches[0]->coordinator.get());
    EXPECT_EQ(daily.RunningSearches[0]->coordinator->TaskId, daily.ID);
    EXPECT_EQ(daily.RunningSearches[0]->coordinator->RunLabel(), "Sheduled");
    // A scheduled run keeps its rows for the results file and shows no progress.
    EXPECT_FALSE(daily.RunningSearches[0]->coordinator->ReportsProgress());
    finishRuns();
    EXPECT_EQ(resultsOf(daily.ResultsFilePath()), allTxt());
    // Monthly was given the mask "*.doc", so only b.doc, the one non-.txt file the fixture writes,
    // is found.
    EXPECT_EQ(resultsOf(monthly.ResultsFilePath()), std::vector<std::string>{tree("b.doc")});
    EXPECT_EQ(Stamp(daily.NextRunDateTime), "2024-03-22 10:05:00");
    EXPECT_EQ(Stamp(monthly.NextRunDateTime), "2024-04-15 10:05:00");
}

// The run is kept going by not working off the main thread's queue: its workers wait there.
TEST_F(Scheduler, BusyTaskIsSkippedAndStartsAtTheFirstTickAfterItsRunEnded) {
    // Every2 is due at 10:00 and again at 10:02. The run started at 10:00 stays open until
    // finishRuns works off the queue, so the 10:02 due time finds the task busy.
    openStore();
    TSchedule& task =
        addTask("Every2", ScheduleKind::Minutely, "*/2 * * * * *", "2024-03-15 09:58");
    tick("2024-03-15 10:00:00");
    ASSERT_TRUE(task.IsRunning);
    const TThreadManager* first = task.RunningSearches.at(0)->coordinator.get();
    // These ticks, one of them exactly at the 10:02 due time, must neither start a second run nor
    // move the last run.
    for (const char* when : {"2024-03-15 10:01:00", "2024-03-15 10:02:00", "2024-03-15 10:02:30",
                             "2024-03-15 10:03:10"})
        tick(when);
    EXPECT_EQ(task.RunningSearches.size(), 1u);
    EXPECT_EQ(task.RunningSearches.at(0)->coordinator.get(), first);
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:00:00");
    EXPECT_EQ(observer.Summary(), std::vector<std::string>{"started Every2"});

    finishRuns();
    // The first tick after the run ended starts the overdue run. Last run is that tick's minute,
    // 10:03:00, with the seconds dropped, and next is two minutes on, at 10:05:00.
    tick("2024-03-15 10:03:20");
    EXPECT_TRUE(task.IsRunning);
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:03:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:05:00");
}

// Daily was due 03-13 10:00 and Once 03-14 10:00, and both times pass while no store exists. On
// reopening at 03-15 08:00, Daily runs at the first tick and is next due at 10:00 that day. Once
// keeps its past next run, never runs and writes no results file.
TEST_F(Scheduler, AfterTheProgramWasClosedOverTheTimeADailyTaskRunsAndAOnceTaskDoesNot) {
    openStore();
    TSchedule& daily =
        addTask("Daily", ScheduleKind::Daily, "0 10 * * 1,2,3,4,5 *", "2024-03-13 09:00");
    TSchedule& once = addTask("Once", ScheduleKind::Once, "0 10 14 3 * 2024", "2024-03-13 09:00");
    ASSERT_EQ(Stamp(daily.NextRunDateTime), "2024-03-13 10:00:00");
    ASSERT_EQ(Stamp(once.NextRunDateTime), "2024-03-14 10:00:00");
    // Dropping the store stands for closing the program; no run is going, because no tick has
    // happened.
    store.reset();

    openStore(); // the next morning
    drive("2024-03-15 08:00:00", "2024-03-15 08:01:30");
    TSchedule* dailyNow = store->FindByName("Daily");
    TSchedule* onceNow = store->FindByName("Once");
    ASSERT_TRUE(dailyNow && onceNow);
    EXPECT_EQ(observer.Summary(), (std::vector<std::string>{"started Daily", "finished Daily"}));
    EXPECT_EQ(Stamp(dailyNow->LastRunDateTime), "2024-03-15 08:00:00");
    EXPECT_EQ(Stamp(dailyNow->NextRunDateTime), "2024-03-15 10:00:00");
    EXPECT_EQ(Stamp(onceNow->LastRunDateTime), "none");
    EXPECT_EQ(Stamp(onceNow->NextRunDateTime), "2024-03-14 10:00:00");
    EXPECT_FALSE(fs::exists(onceNow->ResultsFilePath()));
}

// Once is due at 10:01 on 03-15. After that run its next run becomes zero ("none"), so the ticks
// up to 10:03 start nothing more.
TEST_F(Scheduler, OnceTaskRunsAtItsMinuteAndNeverAgain) {
    openStore();
    TSchedule& task = addTask("Once", ScheduleKind::Once, "1 10 15 3 * 2024", "2024-03-15 09:00");
    drive("2024-03-15 10:00:00", "2024-03-15 10:03:00");
    EXPECT_EQ(observer.Summary(), (std::vector<std::string>{"started Once", "finished Once"}));
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:01:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "none");
}

// "Start application" is no time text, so the task never gets a next run and the timer passes it
// by. Only StartByHand starts it, and a hand run changes neither last nor next run.
TEST_F(Scheduler, OnEventTaskIsNeverStartedByTheTimerButByHand) {
    openStore();
    TSchedule& task =
        addTask("OnStart", ScheduleKind::OnEvent, "Start application", "2024-03-15 09:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "none");
    drive("2024-03-15 09:59:58", "2024-03-15 10:00:02");
    EXPECT_TRUE(observer.events.empty());

    EXPECT_TRUE(task.StartByHand());
    EXPECT_TRUE(task.IsRunning);
    EXPECT_FALSE(task.StartByHand()) << "a running task is never started twice";
    finishRuns();
    EXPECT_EQ(resultsOf(task.ResultsFilePath()), allTxt());
    EXPECT_EQ(Stamp(task.LastRunDateTime), "none");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "none");
}

TEST_F(Scheduler, StartByHandLeavesLastAndNextRunUnchanged) {
    openStore();
    TSchedule& task = addTask("Hourly", ScheduleKind::Hourly, "30 */2 * * * *", "2024-03-15 09:00");
    ASSERT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 09:30:00");
    // The clock is set without a tick, so the hand start happens at 09:10, before the 09:30 due
    // time.
    clock = At("2024-03-15 09:10:00");
    ASSERT_TRUE(task.StartByHand());
    finishRuns();
    EXPECT_EQ(Stamp(task.LastRunDateTime), "none");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 09:30:00");
    // The stored row must also keep 09:30, not only the task in memory.
    EXPECT_EQ(Stamp(reopen()->FindById(task.ID)->NextRunDateTime), "2024-03-15 09:30:00");
    EXPECT_EQ(resultsOf(task.ResultsFilePath()), allTxt());
}

// While paused (Status false, written with UpdateRow), the 10:00 due time passes and next run
// stays 10:00:00. After activation the first tick, 10:06:01, starts the overdue run. Last becomes
// 10:06:00 and next 10:11:00, five minutes after the last run.
TEST_F(Scheduler, PausedTaskKeepsItsNextRunAndRunsAtOnceWhenActivated) {
    openStore();
    TSchedule& task =
        addTask("Every5", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:55");
    task.Status = false;
    task.UpdateRow();
    drive("2024-03-15 10:00:00", "2024-03-15 10:06:00");
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:00:00");

    task.Status = true;
    task.UpdateRow();
    tick("2024-03-15 10:06:01");
    EXPECT_TRUE(task.IsRunning);
    EXPECT_EQ(Stamp(task.LastRunDateTime), "2024-03-15 10:06:00");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "2024-03-15 10:11:00");
}

// wildCard and inclusive are set on the task; storedWildCard and storedInclusive are what a
// reopened store must read back. found is the number of results rows: 4 for every file in the
// tree, 1 for b.doc alone when "*.txt" is exclusive. name becomes the test-name suffix.
struct MaskCase {
    const char* name;
    std::string wildCard;
    bool inclusive;
    std::string storedWildCard;
    bool storedInclusive;
    int found;
};

// Combines the Scheduler fixture, with its two stored configurations, with one MaskCase per
// instantiation.
class SchedulerMasks : public Scheduler, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SchedulerMasks, EmptyMasksAndExclusiveStarDotStarRunAsStarDotStarInclusive) {
    const MaskCase& c = GetParam();
    openStore();
    TSchedule& task = addTask("Masks", ScheduleKind::OnEvent, "Start application",
                              "2024-03-15 09:00", c.wildCard);
    task.WildcardInclusive = c.inclusive;
    task.UpdateRow();
    ASSERT_TRUE(task.StartByHand());
    finishRuns();
    // With configId -1 the run searches the first stored configuration, Tree, whose four files
    // make the counts of 4 and 1.
    EXPECT_EQ(static_cast<int>(resultsOf(task.ResultsFilePath()).size()), c.found);
    auto other = reopen();
    const TSchedule* stored = other->FindById(task.ID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->WildCard, c.storedWildCard);
    EXPECT_EQ(stored->WildcardInclusive, c.storedInclusive);
}

// The lambda turns each case's name into the test-name suffix, so a failure names its case instead
// of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerMasks,
    ::testing::Values(MaskCase{"EmptyBecomesStarDotStar", "", true, "*.*", true, 4},
                      MaskCase{"EmptyExclusiveBecomesInclusive", "", false, "*.*", true, 4},
                      MaskCase{"StarDotStarExclusiveBecomesInclusive", "*.*", false, "*.*", true,
                               4},
                      MaskCase{"OtherExclusiveMaskStays", "*.txt", false, "*.txt", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// docsId searches only tree/docs. -1 and 42, an ID never stored, both fall back to the first
// stored configuration, Tree, so those two give every .txt file.
TEST_F(Scheduler, RunUsesItsOwnConfigurationOrTheFirstStoredOne) {
    openStore();
    TSchedule& docs = addTask("Docs", ScheduleKind::OnEvent, "Start application",
                              "2024-03-15 09:00", "*.txt", docsId);
    TSchedule& fallback = addTask("Default", ScheduleKind::OnEvent, "Start application",
                                  "2024-03-15 09:00", "*.txt", -1);
    TSchedule& deleted = addTask("Deleted", ScheduleKind::OnEvent, "Start application",
                                 "2024-03-15 09:00", "*.txt", 42);
    for (TSchedule* task : {&docs, &fallback, &deleted})
        ASSERT_TRUE(task->StartByHand());
    finishRuns();
    EXPECT_EQ(resultsOf(docs.ResultsFilePath()),
              (std::vector<std::string>{tree("docs/c.txt"), tree("docs/d.txt")}));
    EXPECT_EQ(resultsOf(fallback.ResultsFilePath()), allTxt());
    EXPECT_EQ(resultsOf(deleted.ResultsFilePath()), allTxt());
}

// The run is stopped right after its start, so how much it found varies. The end line is therefore
// checked against the event's foundCount and not against a fixed number.
TEST_F(Scheduler, StoppedRunStillWritesItsResultsAndLogsItsCount) {
    openStore();
    startLog();
    TSchedule& task =
        addTask("Stopped", ScheduleKind::OnEvent, "Start application", "2024-03-15 09:00");
    ASSERT_TRUE(task.StartByHand());
    task.StopRun();
    finishRuns();
    EXPECT_FALSE(task.IsRunning);
    ASSERT_EQ(observer.events.size(), 1u);
    const auto& end = observer.events[0].end;
    EXPECT_TRUE(end.stopped);
    EXPECT_TRUE(end.written.ok()) << end.written.message();
    EXPECT_EQ(end.resultsPath, task.ResultsFilePath());
    EXPECT_TRUE(fs::exists(task.ResultsFilePath()));
    // The configuration block first; the end line last, after the run's final status, which
    // says that the run was stopped (a worker that Stop ended has a line of its own before).
    const auto messages = logMessages();
    // At least the configuration block's line, the stop line and the end line must be there before
    // the last two are indexed.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 2], "Sheduled search: Stopped by the user");
    EXPECT_EQ(messages.back(),
              "Sheduled search:  Found: " + std::to_string(end.foundCount) + " files ");
}

// Regression: a results file that could not be written left the task marked as running for good.
TEST_F(Scheduler, RunEndCompletesWhenTheResultsFileCannotBeWritten) {
    openStore();
    startLog();
    TSchedule& task =
        addTask("Blocked", ScheduleKind::Minutely, "*/1 * * * * *", "2024-03-15 09:59");
    // Creating a folder inside the results path leaves a non-empty folder where the file must go,
    // so each write fails.
    fs::create_directories(task.ResultsFilePath() + "/in-the-way"); // a folder where the file goes
    // A task due every minute runs at 10:00 and at 10:01, so each event and log line below comes
    // twice.
    drive("2024-03-15 10:00:00", "2024-03-15 10:01:30");
    EXPECT_EQ(observer.Summary(),
              (std::vector<std::string>{"started Blocked", "finished Blocked", "started Blocked",
                                        "finished Blocked"}));
    EXPECT_FALSE(task.IsRunning);
    // events[1] is the first "finished" event; a failed write leaves its resultsPath empty.
    EXPECT_FALSE(observer.events[1].end.written.ok());
    EXPECT_TRUE(observer.events[1].end.resultsPath.empty());
    const auto messages = logMessages();
    // Each of the two runs logs three lines: the start, the "not saved" line and the found count.
    ASSERT_EQ(messages.size(), 6u);
    // rfind from position 0 returns 0 only when the message starts with the given prefix.
    EXPECT_EQ(messages[1].rfind("Sheduled search: results of task 'Blocked' not saved: ", 0), 0u)
        << messages[1];
    EXPECT_EQ(messages[2], "Sheduled search:  Found: 3 files ");
}

// Regression: a task name is used as a file name; a "/" in it pointed the results elsewhere.
// A run that searched nothing at all says why (here: its configuration lists nothing to search),
// so its empty results are not taken for "no such files"; a run that searched and found nothing
// does not.
TEST_F(Scheduler, ARunThatReachedNothingSaysWhy) {
    // A configuration with local and FTP search off, stored before openStore so the run can find
    // it by emptyId.
    TConfig empty(ConfigRole::Main);
    empty.NAME = "Nothing listed";
    empty.SEARCHOPTION = 1;
    empty.SEARCHONLOCAL = false;
    empty.SEARCHONFTP = false;
    const std::int32_t emptyId = empty.AppendCurrent();
    ASSERT_TRUE(empty.SaveFile().ok());
    // Empty must report a reason containing the given phrase. NoMatch searches the tree with a
    // mask matching nothing and must report no reason.
    const struct {
        std::string task;
        std::int32_t configId;
        std::string masks;
        std::string why; ///< a part of the reason; empty: none
    } cases[] = {
        {"Empty", emptyId, "*.txt", "no computer, share or folder was found to search"},
        {"NoMatch", treeId, "*.none", ""},
    };
    openStore();
    startLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        TSchedule& task = addTask(c.task, ScheduleKind::OnEvent, "Start application",
                                  "2024-03-15 09:00", c.masks, c.configId);
        // Both cases share one observer, so its events are cleared to leave exactly this run's
        // single event.
        observer.events.clear();
        ASSERT_TRUE(task.StartByHand());
        finishRuns();
        ASSERT_EQ(observer.events.size(), 1u);
        // The reason in the run's end event must equal what the task keeps in
        // LastRunReachedNothing.
        const std::string why = observer.events[0].end.reachedNothing;
        EXPECT_EQ(task.LastRunReachedNothing, why);
        if (c.why.empty()) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.why), std::string::npos) << "[" << why << "]";
        // Only log lines containing "reached nothing" are read; the last one belongs to this case.
        const std::vector<std::string> lines = logMessages("reached nothing");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("task '" + c.task + "' reached nothing to search: " + why),
                  std::string::npos)
            << lines.back();
    }
}

// "../reports/q1" becomes the file name "%2E.%2Freports%2Fq1.csv". The leading dot and both
// slashes are encoded, so the file stays in the database folder and nothing is created above it.
TEST_F(Scheduler, TaskNameWithSlashWritesItsResultsInTheDatabaseFolder) {
    openStore();
    TSchedule& task =
        addTask("../reports/q1", ScheduleKind::OnEvent, "Start application", "2024-03-15 09:00");
    ASSERT_TRUE(task.StartByHand());
    finishRuns();
    EXPECT_EQ(task.ResultsFilePath(), DatabasePath() + "/%2E.%2Freports%2Fq1.csv");
    EXPECT_EQ(resultsOf(task.ResultsFilePath()), allTxt());
    EXPECT_FALSE(fs::exists(DataFolderPath() + "/reports"));
}

// Once the program is closing, a tick only waits. Running, due again at 10:01, is not restarted
// and Idle, next due 10:04, does not start. Close comes at the first tick after the run ended and
// wrote its results.
TEST_F(Scheduler, ExitWaitsForTheRunningTasksWhichStopAndWriteTheirResults) {
    openStore();
    TSchedule& running =
        addTask("Running", ScheduleKind::Minutely, "*/1 * * * * *", "2024-03-15 09:59");
    addTask("Idle", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:59");
    tick("2024-03-15 10:00:00");
    ASSERT_TRUE(running.IsRunning);

    store->BeginExit();
    EXPECT_TRUE(store->ExitPending());
    EXPECT_EQ(tick("2024-03-15 10:01:00"), TickOutcome::Waiting);
    EXPECT_TRUE(running.IsRunning) << "the tick only looks while the program is closing";
    finishRuns();
    EXPECT_EQ(tick("2024-03-15 10:01:01"), TickOutcome::Close);
    EXPECT_TRUE(fs::exists(running.ResultsFilePath()));
    EXPECT_EQ(observer.Summary(),
              (std::vector<std::string>{"started Running", "finished Running"}));
}

// The observer calls Tick from inside TaskStarted, that is, while the outer tick is still being
// handled; that inner tick must return Busy at once.
TEST_F(Scheduler, TickArrivingWhileAnotherIsHandledReturnsAtOnce) {
    openStore();
    addTask("A", ScheduleKind::Minutely, "*/1 * * * * *", "2024-03-15 09:59");
    struct Reentrant : test::RecordingTaskObserver {
        TTask* store = nullptr;
        std::vector<TickOutcome> inner;
        void TaskStarted(TSchedule& task) override {
            RecordingTaskObserver::TaskStarted(task);
            inner.push_back(store->Tick(At("2024-03-15 10:00:30")));
        }
    } reentrant;
    reentrant.store = store.get();
    store->SetObserver(&reentrant);
    EXPECT_EQ(tick("2024-03-15 10:00:00"), TickOutcome::Checked);
    EXPECT_EQ(reentrant.inner, std::vector<TickOutcome>{TickOutcome::Busy});
    finishRuns();
    // The reentrant observer is a local that dies before the fixture's destructor waits on and
    // drops the store, so the store must stop pointing at it.
    store->SetObserver(nullptr);
}

// addTask checks the schedule text, so the broken text is set afterwards. At its due minute the
// task still runs, then turns into a Once task at that minute, "0 10 15 3 * 2024", with no next
// run. That fallback is also written to the stored row.
TEST_F(Scheduler, MalformedScheduleRunsOnceAndTheFallBackIsStored) {
    openStore();
    TSchedule& task = addTask("Broken", ScheduleKind::Daily, "0 10 * * 5 *", "2024-03-15 09:00");
    task.Periodicity = "0  10 * * 5 *"; // two blanks: the hour field is empty
    task.UpdateRow();
    tick("2024-03-15 10:00:00");
    EXPECT_TRUE(task.IsRunning);
    EXPECT_EQ(task.ScheduleType, ScheduleKind::Once);
    EXPECT_EQ(task.Periodicity, "0 10 15 3 * 2024");
    EXPECT_EQ(Stamp(task.NextRunDateTime), "none");
    auto other = reopen();
    EXPECT_EQ(other->FindById(task.ID)->Periodicity, "0 10 15 3 * 2024");
}

// Both tasks are due at 10:00, and Gone's run is still going when another store changes the table.
TEST_F(Scheduler, ChangesWrittenByAnotherProgramAreTakenAtTheNextCheck) {
    openStore();
    TSchedule& kept = addTask("Kept", ScheduleKind::Minutely, "*/1 * * * * *", "2024-03-15 09:59");
    TSchedule& gone = addTask("Gone", ScheduleKind::Minutely, "*/1 * * * * *", "2024-03-15 09:59");
    const std::int32_t keptId = kept.ID;
    tick("2024-03-15 10:00:00");
    ASSERT_TRUE(gone.IsRunning);
    // Before anything is written the check must report no change, so that an unchanged table is
    // never reloaded.
    EXPECT_FALSE(store->ReloadIfChanged()) << "nothing changed yet";

    {
        // Another program adds a task, pauses one and deletes the running one.
        auto other = reopen();
        // The block ends the other store before the check, so only what it wrote to the file can
        // reach the first store.
        TSchedule* otherKept = other->FindById(keptId);
        ASSERT_NE(otherKept, nullptr);
        otherKept->Status = false;
        otherKept->UpdateRow();
        auto added = other->NewSchedule();
        added->Name = "Added";
        added->ScheduleType = ScheduleKind::Minutely;
        added->Periodicity = "*/1 * * * * *";
        added->NextRunDateTime = At("2024-03-15 10:02");
        ASSERT_TRUE(added->AppendRow().ok());
        other->Add(std::move(added));
        TSchedule* otherGone = other->FindByName("Gone");
        ASSERT_NE(otherGone, nullptr);
        otherGone->DeleteRow();
    }
    // Reloading keeps the existing objects: Kept takes the paused status, and Gone is marked
    // Removed while its run goes on. Names lists only Kept and Added.
    ASSERT_TRUE(store->ReloadIfChanged());
    EXPECT_EQ(store->FindById(keptId), &kept) << "a task keeps its object";
    EXPECT_FALSE(kept.Status);
    EXPECT_TRUE(gone.Removed);
    EXPECT_TRUE(gone.IsRunning) << "its run goes on";
    ASSERT_NE(store->FindByName("Added"), nullptr);
    EXPECT_EQ(store->Names(), (std::vector<std::string>{"Kept", "Added"}));

    finishRuns();
    EXPECT_FALSE(fs::exists(gone.ResultsFilePath())) << "no results for a deleted task";
    // One tick at 10:02:00 starts and ends Added's run; Kept, now paused, does not start.
    drive("2024-03-15 10:02:00", "2024-03-15 10:02:00");
    // Gone stays in the store while its run lasts and is dropped after it, leaving two tasks.
    EXPECT_EQ(store->Count(), 2) << "the deleted task is dropped once its run has ended";
    EXPECT_EQ(observer.Summary().back(), "finished Added");
    // The table written now still holds what the other program wrote.
    auto other = reopen();
    EXPECT_EQ(other->Names(), (std::vector<std::string>{"Kept", "Added"}));
    EXPECT_FALSE(other->FindById(keptId)->Status);
}

} // namespace
} // namespace ferrisk
