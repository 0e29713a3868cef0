// Tests of the task store: "tasks.tbl" read and written back byte for byte, rows kept in the
// order they were appended, updates and deletes, look-ups, removal with the results file, the
// lines of the task list, the name checks and the safe names of results files.
#include "scheduling_test_fixture.h"

#include "scheduling/scheduler_lock.h"
#include "scheduling/task_checks.h"
#include "scheduling/task_file_lock.h"
#include "scheduling/task_line.h"
#include "scheduling/task_results_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::At;
using test::Stamp;

class TaskStore : public test::SchedulingTest {
protected:
    std::string tasksFile() const { return DatabasePath() + "/tasks.tbl"; }
    void installFixture() const {
        // overwrite_existing lets the copy replace a tasks.tbl that an earlier step already wrote;
        // without it, copy_file fails with an error when the target exists.
        fs::copy_file(test::fixture("tasks.tbl"), tasksFile(),
                      fs::copy_options::overwrite_existing);
    }
};

// Every check below depends on the copied fixture holding exactly three rows. Rows come back in
// file order, not in ID order: the first row has ID 3 and the second has ID 1.
TEST_F(TaskStore, ReadsEveryColumnOfTheFixtureInFileOrder) {
    installFixture();
    openStore();
    // LoadProblem is empty after a clean read; when it is not, its text is streamed into the
    // failure message.
    EXPECT_TRUE(store->LoadProblem().empty()) << store->LoadProblem();
    // An ASSERT is used here because Get(0) and Get(1) below are dereferenced without a null
    // check.
    ASSERT_EQ(store->Count(), 3);
    EXPECT_EQ(store->Names(),
              (std::vector<std::string>{"Nightly docs", "Ünïcödé Ж", "Once at noon"}));

    const TSchedule& nightly = *store->Get(0);
    EXPECT_EQ(nightly.ID, 3);
    EXPECT_EQ(nightly.ConfigId, 0);
    EXPECT_EQ(nightly.WildCard, "*.doc;*.txt");
    EXPECT_TRUE(nightly.WildcardInclusive);
    // Quotes and a percent sign inside a value must survive the quoted-field escaping of the file.
    EXPECT_EQ(nightly.SearchString, "budget \"2024\" 100%");
    EXPECT_TRUE(nightly.SearchStringInclusive);
    EXPECT_FALSE(nightly.FuzzySearch);
    EXPECT_EQ(Stamp(nightly.CreateDateTime), "2024-03-01 09:15:27");
    EXPECT_EQ(Stamp(nightly.LastRunDateTime), "2024-03-15 02:00:00");
    EXPECT_EQ(Stamp(nightly.NextRunDateTime), "2024-03-18 02:00:00");
    EXPECT_EQ(nightly.ScheduleType, ScheduleKind::Daily);
    EXPECT_EQ(nightly.Periodicity, "0 2 * * 1,2,3,4,5 *");
    EXPECT_TRUE(nightly.Status);
    EXPECT_FALSE(nightly.IsRunning);

    const TSchedule& unicode = *store->Get(1);
    EXPECT_EQ(unicode.ID, 1);
    EXPECT_EQ(unicode.ConfigId, -1);
    EXPECT_EQ(unicode.WildCard, "");
    EXPECT_FALSE(unicode.WildcardInclusive);
    // A CR LF inside a quoted value stays part of the value and does not end the row.
    EXPECT_EQ(unicode.SearchString, "line one\r\nline two");
    EXPECT_TRUE(unicode.FuzzySearch);
    // Stamp shows "none" for the two run times of this row.
    EXPECT_EQ(Stamp(unicode.LastRunDateTime), "none");
    EXPECT_EQ(Stamp(unicode.NextRunDateTime), "none");
    EXPECT_EQ(unicode.ScheduleType, ScheduleKind::OnEvent);
    EXPECT_FALSE(unicode.Status);

    // Get takes a position, not an ID: 3 is one past the last of three rows and -1 lies below the
    // first, so both give nullptr.
    EXPECT_EQ(store->Get(3), nullptr);
    EXPECT_EQ(store->Get(-1), nullptr);
}

TEST_F(TaskStore, WritingBackWithoutChangesGivesTheSameBytes) {
    installFixture();
    // The fixture predates the IndexOnly column: written back it gains the column, null in
    // every row, and nothing else changes.
    std::string original = test::readFile(test::fixture("tasks.tbl"));
    // addColumn inserts `added` right after the first occurrence of `after`. An ASSERT failure
    // inside the lambda returns only from the lambda, but the failure is still recorded for the
    // test.
    const auto addColumn = [&](const std::string& after, const std::string& added) {
        const auto at = original.find(after);
        ASSERT_NE(at, std::string::npos) << after;
        original.insert(at + after.size(), added);
    };
    // The IndexOnly definition line goes right after the Status definition line in the header.
    addColumn("\"Status=Boolean,0,\"\"Status\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n",
              "\"IndexOnly=Boolean,0,\"\"IndexOnly\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n");
    // The name list gains "IndexOnly" in the same position, after "Status".
    addColumn("\"Periodicity\",\"Status\",", "\"IndexOnly\",");
    // Each row line gains one empty value at its end.
    const std::size_t rows = original.find("\r\n", original.find("\"ID\",\"Name\",")) + 2;
    std::string withColumn = original.substr(0, rows);
    // When the last line has no CR LF, it runs to the end of the text and substr(end, 2) adds
    // nothing. An empty line gains no comma.
    for (std::size_t at = rows; at < original.size();) {
        std::size_t end = original.find("\r\n", at);
        if (end == std::string::npos)
            end = original.size();
        const std::string line = original.substr(at, end - at);
        // For example, a row ending in `,True` becomes `,True,`, an empty IndexOnly value.
        withColumn += line + (line.empty() ? "" : ",") + original.substr(end, 2);
        at = end + 2;
    }
    original = withColumn;
    openStore();
    // Rewriting every unchanged row must reproduce the expected bytes exactly.
    for (int i = 0; i < store->Count(); ++i)
        ASSERT_TRUE(store->Get(i)->UpdateRow().ok());
    EXPECT_EQ(test::readFile(tasksFile()), original);
    // Destroying the store must not rewrite the file any differently.
    store.reset();
    EXPECT_EQ(test::readFile(tasksFile()), original);
}

TEST_F(TaskStore, AppendedRowsKeepTheirOrderAndTakeTheNextId) {
    installFixture();
    openStore();
    auto task = store->NewSchedule();
    EXPECT_TRUE(task->Status) << "a new task is active";
    EXPECT_FALSE(task->IsRunning);
    task->Name = "Fresh";
    const RowChange change = task->AppendRow();
    ASSERT_TRUE(change.ok()) << change.write.message();
    // The fixture's IDs are 3, 1 and 5, so the new row takes 6, one above the highest ID. It does
    // not take the row count of 3.
    EXPECT_EQ(change.id, 6);
    EXPECT_EQ(task->ID, 6);
    // AppendRow has already written the row to the file; Add hands the task itself to the open
    // store.
    store->Add(std::move(task));

    // reopen reads the file into a second store, so the names show what was written, in append
    // order.
    auto other = reopen();
    EXPECT_EQ(other->Names(),
              (std::vector<std::string>{"Nightly docs", "Ünïcödé Ж", "Once at noon", "Fresh"}));
    EXPECT_EQ(other->FindByName("Fresh")->ID, 6);
}

TEST_F(TaskStore, FirstTaskOfAnEmptyStoreGetsIdZeroAndCreatesTheFile) {
    openStore();
    // Opening a store with no tasks.tbl does not create the file; the first written task does.
    EXPECT_FALSE(fs::exists(tasksFile()));
    EXPECT_EQ(store->Count(), 0);
    TSchedule& task = addTask("First", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:00");
    EXPECT_EQ(task.ID, 0);
    EXPECT_TRUE(fs::exists(tasksFile()));
}

// Name is cut to 50 characters and WildCard to 100, so the 60 'n' and 120 'm' come back as 50 and
// 100.
TEST_F(TaskStore, TextsLongerThanTheirColumnsAreCutWhenStored) {
    openStore();
    TSchedule& task = addTask(std::string(60, 'n'), ScheduleKind::Minutely, "*/5 * * * * *",
                              "2024-03-15 09:00", std::string(120, 'm'));
    (void)task;
    auto other = reopen();
    ASSERT_EQ(other->Count(), 1);
    EXPECT_EQ(other->Get(0)->Name, std::string(50, 'n'));
    EXPECT_EQ(other->Get(0)->WildCard, std::string(100, 'm'));
}

TEST_F(TaskStore, UpdateAndDeleteFindTheRowById) {
    installFixture();
    openStore();
    // FindById searches the ID column: ID 5 is the row at position 2.
    TSchedule* once = store->FindById(5);
    ASSERT_NE(once, nullptr);
    once->SearchString = "changed";
    ASSERT_TRUE(once->UpdateRow().ok());
    // Deleting ID 3 through the first store removes the row from the file. The first store is then
    // still used below through `nightly`.
    ASSERT_TRUE(store->FindById(3)->DeleteRow().ok());

    auto other = reopen();
    EXPECT_EQ(other->Names(), (std::vector<std::string>{"Ünïcödé Ж", "Once at noon"}));
    EXPECT_EQ(other->FindById(5)->SearchString, "changed");

    // A task whose row is gone: nothing changes, but the file is still written.
    TSchedule* nightly = store->FindById(3);
    fs::remove(tasksFile());
    const RowChange update = nightly->UpdateRow();
    EXPECT_FALSE(update.found);
    EXPECT_TRUE(update.write.ok());
    EXPECT_TRUE(fs::exists(tasksFile()));
    // DeleteRow reports found false as well once the row is gone.
    EXPECT_FALSE(nightly->DeleteRow().found);
}

TEST_F(TaskStore, FindByNameTakesTheExactNameFirstThenAnUnambiguousOtherCase) {
    openStore();
    addTask("Backup", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:00");
    addTask("Report", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:00");
    addTask("REPORT", ScheduleKind::Minutely, "*/5 * * * * *", "2024-03-15 09:00");
    // The lookup order is an exact match first, then a match in other case only when it is the
    // only one. "backup" therefore finds "Backup", "REPORT" matches exactly despite "Report"
    // existing, and "report" matches two names in other case. A prefix such as "Back" matches
    // nothing.
    EXPECT_EQ(store->FindByName("Backup")->Name, "Backup");
    EXPECT_EQ(store->FindByName("backup")->Name, "Backup");
    EXPECT_EQ(store->FindByName("REPORT")->Name, "REPORT");
    EXPECT_EQ(store->FindByName("report"), nullptr) << "two tasks differ only in case";
    EXPECT_EQ(store->FindByName("Back"), nullptr);
}

TEST_F(TaskStore, RemovingATaskDeletesItsResultsFileAndRowButNotWhileItRuns) {
    storeConfiguration("Tree", tree());
    openStore();
    TSchedule& task =
        addTask("Gone", ScheduleKind::OnEvent, "Start application", "2024-03-15 09:00");
    // The ID and the results path are copied first, so the later checks do not go through `task`.
    const std::int32_t id = task.ID;
    const std::string results = task.ResultsFilePath();
    ASSERT_TRUE(task.StartByHand());
    // While the run is in progress, RemoveTask fails and leaves both the row and the results file
    // in place.
    EXPECT_FALSE(store->RemoveTask(id).ok()) << "a running task is not removed";
    // After the run ends, its results file must exist, so the removal below has something to
    // delete.
    finishRuns();
    ASSERT_TRUE(fs::exists(results));

    ASSERT_TRUE(store->RemoveTask(id).ok());
    EXPECT_FALSE(fs::exists(results));
    EXPECT_EQ(store->FindById(id), nullptr);
    EXPECT_EQ(reopen()->Count(), 0);
    // A second removal of the same ID fails because nothing is left.
    EXPECT_FALSE(store->RemoveTask(id).ok());
}

TEST_F(TaskStore, TaskLinesShowStatusNextRunAndPeriodicity) {
    installFixture();
    openStore();
    const TaskLine nightly = MakeTaskLine(*store->FindById(3));
    EXPECT_EQ(nightly.name, "Nightly docs");
    EXPECT_EQ(nightly.status, "Active");
    // The next run is shown as day.month.year.
    EXPECT_EQ(nightly.nextRun, "18.03.2024 02:00:00");
    // Minute 0, hour 2 and weekdays 1 to 5 of "0 2 * * 1,2,3,4,5 *" become "At 02:00" followed by
    // the named weekdays.
    EXPECT_EQ(nightly.periodicity, "Daily: At 02:00 monday, tuesday, wednesday, thursday, friday");
    const TaskLine unicode = MakeTaskLine(*store->FindById(1));
    // A false Status is shown as "Paused", and a task with no next run shows "-".
    EXPECT_EQ(unicode.status, "Paused");
    EXPECT_EQ(unicode.nextRun, "-");
    EXPECT_EQ(unicode.periodicity, "On event: Start application");
    EXPECT_EQ(unicode.id, 1);
}

TEST_F(TaskStore, EditedScheduleTakesTheEditTimeAsItsBase) {
    openStore();
    auto task = store->NewSchedule();
    TScheduleSetting setting;
    setting.Kind = ScheduleKind::Hourly;
    setting.MinuteList = {15};
    setting.HourList = {2};
    // The value of At counts in days, so 0.123 / 86400 adds 0.123 seconds to the edit time.
    task->ApplyEditedSchedule(setting, At("2024-03-15 10:30:45") + 0.123 / 86400);
    EXPECT_EQ(task->ScheduleType, ScheduleKind::Hourly);
    EXPECT_EQ(task->Periodicity, "15 */2 * * * *");
    EXPECT_EQ(Stamp(task->CreateDateTime), "2024-03-15 10:30:45");
    // CreateDateTime keeps the seconds but drops the 123 milliseconds.
    EXPECT_EQ(DecodeTime(task->CreateDateTime).millisecond, 0);
    // The next run is counted from the base: 12:15 after the edit time of 10:30:45.
    EXPECT_EQ(Stamp(task->NextRunDateTime), "2024-03-15 12:15:00");

    // A task that ran takes its last run as the base.
    task->LastRunDateTime = At("2024-03-15 11:15");
    // Once LastRunDateTime is set, the later edit time of 10:40 is not used; the next run is
    // counted from 11:15 and lands at 13:15.
    task->ApplyEditedSchedule(setting, At("2024-03-15 10:40"));
    EXPECT_EQ(Stamp(task->NextRunDateTime), "2024-03-15 13:15:00");
}

TEST_F(TaskStore, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(DatabasePath());
    { std::ofstream(tasksFile()) << "\"@@FILE VERSION@@\",\"251\"\r\n\"garbage"; }
    openStore();
    EXPECT_EQ(store->Count(), 0);
    // LoadProblem names the file, and tasks.tbl is no longer at its path.
    EXPECT_NE(store->LoadProblem().find("tasks.tbl"), std::string::npos) << store->LoadProblem();
    EXPECT_FALSE(fs::exists(tasksFile()));
}

TEST_F(TaskStore, OnlyOneSchedulerHoldsTheLockOfADataFolder) {
    auto first = std::make_unique<SchedulerLock>();
    ASSERT_TRUE(first->Held()) << first->Problem();
    {
        SchedulerLock second;
        // The second lock fails within the same process while the first is held.
        EXPECT_FALSE(second.Held());
        EXPECT_NE(second.Problem().find("another scheduler is running"), std::string::npos)
            << second.Problem();
    }
    first.reset();
    EXPECT_TRUE(SchedulerLock().Held()) << "the lock is free again";
}

// Whether another program could take the lock of "tasks.tbl" now (without waiting).
bool TaskFileFree() {
    // O_CREAT lets the probe work before any lock file exists, and LOCK_NB makes flock return at
    // once instead of waiting. A flock belongs to the open file, so this new descriptor conflicts
    // with a lock held elsewhere in this process too.
    const int fd = ::open((DatabasePath() + "/tasks.tbl.lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST_F(TaskStore, ChangesOfTheTaskFileAreGuardedUntilReleased) {
    TaskFileLock lock;
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(TaskFileFree());
    // Release frees the lock before the object dies; for `again` below, leaving the scope frees
    // it.
    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(TaskFileFree());
    {
        TaskFileLock again;
        EXPECT_TRUE(again.Held());
        EXPECT_FALSE(TaskFileFree());
    }
    EXPECT_TRUE(TaskFileFree());
}

// --- checks ----------------------------------------------------------------------------------

struct NameCase {
    // `name` gives the test its suffix, and an empty `expected` means the name is accepted.
    const char* name;
    std::string typed;
    // When `adding` is true, a name that clashes with an existing one is refused; when it is
    // false, the task is being edited.
    bool adding;
    std::string expected;
};

class TaskName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TaskName, IsCheckedAsTheScheduleDialogDoes) {
    const std::vector<std::string> existing = {"backup", "Nightly"};
    // When adding, names are compared regardless of case, so "Backup" clashes with "backup".
    const auto problem = TaskNameProblem(GetParam().typed, existing, GetParam().adding);
    // No problem is compared as an empty text.
    EXPECT_EQ(problem ? problem->text : "", GetParam().expected);
}

// A blank name is refused even when editing. When editing, another case of an existing name is
// accepted, and a name that only begins like an existing one is never a clash.
INSTANTIATE_TEST_SUITE_P(Cases, TaskName,
                         ::testing::Values(NameCase{"Empty", "", true, "Input task name!"},
                                           NameCase{"BlankWhenEditing", "  ", false,
                                                    "Input task name!"},
                                           NameCase{"OtherCaseOfExisting", "Backup", true,
                                                    "The name of the task already is in the list!"},
                                           NameCase{"OnlyBeginsLikeExisting", "Back", true, ""},
                                           NameCase{"AnyNameWhenEditing", "NIGHTLY", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TaskNameCaption, IsTheDialogs) {
    EXPECT_EQ(TaskNameProblem("", {}, true)->caption, "Task name is not specified");
    EXPECT_EQ(TaskNameProblem("a", {"A"}, true)->caption, "Warning");
    // Exactly 50 characters is still allowed.
    EXPECT_FALSE(TaskTextTooLong(std::string(50, 'x'), kTaskNameChars, "task name"));
    // "Ж" takes two bytes in UTF-8, so this name is 51 bytes but 50 characters, and it passes.
    EXPECT_FALSE(TaskTextTooLong("Ж" + std::string(49, 'x'), kTaskNameChars, "task name"))
        << "characters are counted, not bytes";
    EXPECT_EQ(TaskTextTooLong(std::string(51, 'x'), kTaskNameChars, "task name")->text,
              "The task name is longer than 50 characters!");
}

struct FileNameCase {
    const char* name;
    std::string task;
    std::string file;
};

class ResultsFileName : public ::testing::TestWithParam<FileNameCase> {};

// Each file name is the task name with unsafe characters percent-encoded, followed by ".csv".
TEST_P(ResultsFileName, IsSafeOnLinuxAndWindows) {
    EXPECT_EQ(TaskResultsFileName(GetParam().task), GetParam().file);
}

// Encoded characters are '/', the Windows-forbidden characters, '%' itself and control bytes. A
// dot is encoded at the start, and dots and blanks at the end, while inner dots stay. A device
// name has its last character before any extension encoded; a longer name like "CONSOLE" is left
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsFileName,
    ::testing::Values(FileNameCase{"Plain", "Backup docs", "Backup docs.csv"},
                      FileNameCase{"Unicode", "Отчёт", "Отчёт.csv"},
                      FileNameCase{"Slash", "a/b", "a%2Fb.csv"},
                      FileNameCase{"WindowsCharacters", "a\\b:c*d?e\"f<g>h|i",
                                   "a%5Cb%3Ac%2Ad%3Fe%22f%3Cg%3Eh%7Ci.csv"},
                      FileNameCase{"PercentItself", "100%", "100%25.csv"},
                      FileNameCase{"ControlCharacters", std::string("a\nb\0c", 5), "a%0Ab%00c.csv"},
                      FileNameCase{"Dot", ".", "%2E.csv"},
                      FileNameCase{"DotDot", "..", "%2E%2E.csv"},
                      FileNameCase{"LeadingDot", ".hidden", "%2Ehidden.csv"},
                      FileNameCase{"TrailingDotAndBlank", "end. ", "end%2E%20.csv"},
                      FileNameCase{"InnerDotsStay", "v1.2 final", "v1.2 final.csv"},
                      FileNameCase{"DeviceName", "con", "co%6E.csv"},
                      FileNameCase{"DeviceNameWithExtension", "LPT1.old", "LPT%31.old.csv"},
                      FileNameCase{"DeviceLikeButLonger", "CONSOLE", "CONSOLE.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsFileName, DifferentNamesNeverShareAFile) {
    // Because '%' is itself encoded, the mapping cannot collide. "a/b" gives "a%2Fb.csv" while
    // "a%2Fb" gives "a%252Fb.csv", and "." gives "%2E.csv" while "%2E" gives "%252E.csv".
    const std::vector<std::string> names = {"a/b", "a%2Fb", "a_b", ".", "%2E", "con", "co%6E"};
    std::vector<std::string> files;
    for (const auto& name : names)
        files.push_back(TaskResultsFileName(name));
    // Sorting brings equal names next to each other, so adjacent_find returning end proves that
    // all are different.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());
}

} // namespace
} // namespace ferrisk
