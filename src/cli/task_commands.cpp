// ferrisk-cli's task commands, over the same task store (TTask) as the desktop application.
#include "cli/task_commands.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "cli/command_support.h"
#include "engine/run/event_loop_dispatcher.h"
#include "network/run_services.h"
#include "scheduling/scheduler_lock.h"
#include "scheduling/task.h"
#include "scheduling/task_checks.h"
#include "scheduling/task_file_lock.h"
#include "scheduling/task_line.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace ferrisk::cli {
namespace {

// Help text for `tasks --help`; the column order and tab separator it describes come from
// printLine.
constexpr std::string_view kTasksUsage = R"(Usage: ferrisk-cli tasks [--data-root DIR]
Lists the tasks, one per line: name, status (Active or Paused), next run
(dd.mm.yyyy hh:mm:ss, or "-" when there is none) and periodicity, separated by tabs.
)";

// Help text for `run-task --help`; the exit statuses it lists are chosen from the last RunEnd at
// the end of RunRunTaskCommand.
constexpr std::string_view kRunTaskUsage =
    R"(Usage: ferrisk-cli run-task NAME [--log] [--data-root DIR]
Runs the task NAME now, as the desktop's Start button does, and writes its results file
(NAME.csv in the Database folder). The task's last and next run are not changed.
Ctrl+C stops the run; the files found so far are written.
Exit status: 0 when files were found, 1 when none, 2 on an error.
)";

// Help text for `scheduler --help`; the one-second loop it describes is the nextTick loop in
// RunSchedulerCommand.
constexpr std::string_view kSchedulerUsage =
    R"(Usage: ferrisk-cli scheduler [--once] [--log] [--data-root DIR]
Runs the scheduler without a desktop: once a second every active task whose next run
has come is started as a search run of its own, and its results file is written when
it ends. Changes made meanwhile with "ferrisk-cli task ..." are picked up.
SIGINT or SIGTERM stops the running tasks (their results so far are written) and ends.
  --once     check once, wait for the tasks started, and end (for cron)
  --log      write the activity log (ferrisk.log in the data folder)
)";

// Help text for `task --help`; the defaults it names ("*.*", the first stored configuration, the
// current minute) are applied in addOrEdit and resetForKind.
constexpr std::string_view kTaskUsage =
    R"(Usage: ferrisk-cli task COMMAND NAME [OPTIONS] [--data-root DIR]
Commands:
  add NAME        add a task (the name must be new, letter case ignored)
  edit NAME       change a task; the schedule's next run is computed anew
  delete NAME     delete a task and its results file
  activate NAME   let the scheduler start the task again
  pause NAME      keep the scheduler from starting the task
Task options (add, edit):
  --name NEW             rename (edit)
  --config NAME          search configuration (default: the first stored one)
  --default-config       run with the first stored configuration (edit)
  --mask TEXT            file masks separated by ";" or "," (add: "*.*")
  --exclusive-masks / --inclusive-masks
  --text TEXT            text searched inside the files
  --exclusive-text / --inclusive-text
  --fuzzy / --no-fuzzy
  --paused               add the task paused
  --index-only / --no-index-only
                         only feed the file index: write no results file
Schedule options (add, edit):
  --schedule KIND        once, minutely, hourly, daily, weekly, monthly, annually, on-event
  --at HH:MM             time of day (once, daily, weekly, monthly, annually)
  --date DD.MM.YYYY      day of a single run (once); DD.MM for annually
  --every N              minutes (minutely) or hours (hourly) between runs
  --minute M             minute of the hour (hourly, 0-59)
  --weekdays LIST        days of a daily schedule: mon,tue,... or 1-7 (default: all)
  --weekday DAY          day of a weekly schedule (default: monday)
  --day D                day of the month (monthly, 1-31)
  --event EVENT          start or close (on-event)
Without --schedule a new task runs once, at the current minute.
)";

// Options accepted by every `task` subcommand. The second field is true exactly for the options
// the usage shows with a value. RunTaskCommand walks this table to refuse options other than
// data-root for delete, activate and pause, so a new option must be added here to be accepted at
// all.
const OptionDef kTaskOptions[] = {
    kDataRootOption,
    kHelpOption,
    {"name", true},
    {"config", true},
    {"default-config", false},
    {"mask", true},
    {"exclusive-masks", false},
    {"inclusive-masks", false},
    {"text", true},
    {"exclusive-text", false},
    {"index-only", false},
    {"no-index-only", false},
    {"inclusive-text", false},
    {"fuzzy", false},
    {"no-fuzzy", false},
    {"paused", false},
    {"schedule", true},
    {"at", true},
    {"date", true},
    {"every", true},
    {"minute", true},
    {"weekdays", true},
    {"weekday", true},
    {"day", true},
    {"event", true},
};

std::string lower(std::string_view text) {
    // Only ASCII A-Z are folded; other bytes are kept as they are, so "MONDAY" becomes "monday"
    // but non-ASCII letters still compare case-sensitively.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string now() {
    // Current time in the TaskListTime format that the task listing also uses for next runs; it
    // prefixes every observer message.
    return TaskListTime(DateOf(Now()) + TimeOfToSeconds(Now()));
}

// Prints a task's line as `ferrisk-cli tasks` does.
void printLine(TSchedule& task) {
    // MakeTaskLine supplies the four columns already formatted; they are joined with tabs to match
    // the layout kTasksUsage promises.
    const TaskLine line = MakeTaskLine(task);
    std::cout << line.name << '\t' << line.status << '\t' << line.nextRun << '\t'
              << line.periodicity << '\n';
}

// Opens the task store of the data folder; reports a file that had to be moved aside.
std::unique_ptr<TTask> openStore(EventLoopDispatcher& dispatcher) {
    // The store gets the dispatcher it works through and a factory it can call to obtain run
    // services.
    auto store = std::make_unique<TTask>(dispatcher, [] { return MakeRunServices(); });
    // A load problem is only reported: the store is still returned, so the command goes on with
    // whatever was loaded.
    if (!store->LoadProblem().empty())
        std::cerr << "ferrisk-cli: " << store->LoadProblem() << "\n";
    return store;
}

// The task a command names; prints why there is none.
TSchedule* findTask(TTask& store, const std::string& name) {
    // A null result must be checked by every caller, which then returns kExitError; the value
    // returned by Fail is not used here.
    TSchedule* task = store.FindByName(name);
    if (!task)
        Fail("no task is named '" + name + "' (see ferrisk-cli tasks)");
    return task;
}

/// Prints what the scheduler and run-task do.
class PrintingObserver : public TaskObserver {
public:
    // Prints the task's NextRunDateTime as it stands when the start is reported.
    void TaskStarted(TSchedule& task) override {
        std::cout << now() << " started task '" << task.Name << "', next run "
                  << TaskListTime(task.NextRunDateTime) << std::endl;
    }
    // Besides printing, it records how many runs ended and the last RunEnd; RunRunTaskCommand
    // waits on `finished` and picks its exit status from `last`.
    void TaskFinished(TSchedule& task, const RunEnd& end) override {
        ++finished;
        last = end;
        // A run can reach nothing to search and still end normally, so this warning goes to stderr
        // independently of whether writing succeeded.
        if (!end.reachedNothing.empty())
            std::cerr << "ferrisk-cli: " << now() << " task '" << task.Name
                      << "' searched nothing: " << end.reachedNothing << std::endl;
        // A task that crawls for the index alone writes no results file.
        if (end.written.ok())
            std::cout << now() << " task '" << task.Name << "' "
                      << (end.stopped ? "stopped" : "ended") << ": " << end.foundCount << " files"
                      << (end.resultsPath.empty() ? "" : ", results in " + end.resultsPath)
                      << std::endl;
        else
            std::cerr << "ferrisk-cli: " << now() << " task '" << task.Name << "' "
                      << (end.stopped ? "stopped" : "ended") << ": " << end.foundCount
                      << (task.IndexOnly && !task.Removed ? " files, the file index was not updated: "
                                                          : " files, results not saved: ")
                      << end.written.message() << std::endl;
    }

    // Number of TaskFinished calls so far; run-task's wait ends once it is above zero.
    int finished = 0;
    // The RunEnd of the most recent finished run, read after the wait for its written status and
    // foundCount.
    RunEnd last;
};

// --- schedule options ----------------------------------------------------------------------

std::optional<ScheduleKind> kindByName(std::string_view name) {
    // Matching is exact after lowering, so "Hourly" gives Hourly but "hour" gives nullopt;
    // ManualFormat has no entry and cannot be chosen from the command line.
    const std::string n = lower(name);
    static const std::pair<const char*, ScheduleKind> kinds[] = {
        {"once", ScheduleKind::Once},         {"minutely", ScheduleKind::Minutely},
        {"hourly", ScheduleKind::Hourly},     {"daily", ScheduleKind::Daily},
        {"weekly", ScheduleKind::Weekly},     {"monthly", ScheduleKind::Monthly},
        {"annually", ScheduleKind::Annually}, {"on-event", ScheduleKind::OnEvent},
    };
    for (const auto& [text, kind] : kinds)
        if (n == text)
            return kind;
    return std::nullopt;
}

// 1 = Monday ... 7 = Sunday from a name, its first three letters or the number; 0 for none.
int weekdayByName(std::string_view text) {
    // A number is tried first, so "3" gives 3 without looking at names; "0" or "8" fails the 1-7
    // range and then matches no name, giving 0.
    const std::string n = lower(text);
    long long number = 0;
    if (ParseNumber(n, 1, 7, number))
        return static_cast<int>(number);
    for (int day = 1; day <= 7; ++day) {
        const std::string name = lower(WeekdayName(day));
        // A three-letter text must be the start of the lowered WeekdayName; two letters or any
        // other partial name fall through to 0.
        if (n == name || (n.size() == 3 && name.starts_with(n)))
            return day;
    }
    return 0;
}

/// A whole number as the dialog's fields read it; the message names the text otherwise.
bool readInteger(const std::string& text, std::int32_t& out, std::string& error) {
    // The range check only guards the int32 cast; whether the number suits the field (for example
    // a minute of 75) is left to ScheduleSettingProblem, which addOrEdit calls afterwards.
    long long value = 0;
    if (!ParseNumber(text, -2147483648LL, 2147483647LL, value)) {
        error = "'" + text + "' is not a valid integer value";
        return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

bool readTime(const std::string& text, std::int32_t& hour, std::int32_t& minute,
              std::string& error) {
    // The text is split at the first colon only; a missing colon fails before any number is
    // parsed.
    const auto colon = text.find(':');
    long long h = 0, m = 0;
    if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), 0, 23, h) ||
        !ParseNumber(text.substr(colon + 1), 0, 59, m) || text.size() - colon != 3) {
        error = "'" + text + "' is not a valid time (HH:MM)";
        return false;
    }
    hour = static_cast<std::int32_t>(h);
    minute = static_cast<std::int32_t>(m);
    return true;
}

// "DD.MM.YYYY", or "DD.MM" when `withYear` is false (a year given anyway is accepted).
bool readDate(const std::string& text, bool withYear, std::int32_t& day, std::int32_t& month,
              std::int32_t& year, std::string& error) {
    // The loop runs to text.size() inclusive so the last part is pushed too; "15.03." splits into
    // "15", "03" and an empty part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '.') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // The trailing empty part is dropped only when no year is expected, so "15.03." works for
    // annual dates while "15.03.2024." still fails the part count.
    if (!parts.empty() && parts.back().empty() && !withYear)
        parts.pop_back(); // "15.03." as the annual date picker shows it
    // y starts at 2000 so a date without a year is validated against a leap year: "29.02" is
    // accepted for annual schedules.
    long long d = 0, m = 0, y = 2000;
    // Short-circuiting guarantees that parts[1] and parts[2] are indexed only after the part count
    // has been checked; an empty text yields a single empty part and fails here.
    const bool ok = (parts.size() == 3 || (!withYear && parts.size() == 2)) &&
                    ParseNumber(parts[0], 1, 31, d) && ParseNumber(parts[1], 1, 12, m) &&
                    (parts.size() == 2 || ParseNumber(parts[2], 1, 9999, y));
    if (!ok || !IsValidDate(static_cast<int>(withYear ? y : 2000), static_cast<int>(m),
                            static_cast<int>(d))) {
        error = "'" + text + "' is not a valid date (" + (withYear ? "DD.MM.YYYY" : "DD.MM") + ")";
        return false;
    }
    day = static_cast<std::int32_t>(d);
    month = static_cast<std::int32_t>(m);
    // Without a year this stores the 2000 default; applyScheduleOptions copies it into YearList
    // only for Once schedules.
    year = static_cast<std::int32_t>(y);
    return true;
}

// The controls of a kind as the schedule dialog shows them before the user changes them.
void resetForKind(TScheduleSetting& s, ScheduleKind kind) {
    // Today's setting is built on each call, so Once and Annually defaults follow the current date
    // and time.
    TScheduleSetting today;
    today.ResetToNow();
    // Every list starts as {-1}, and each case below sets only the lists its kind uses;
    // ManualFormat keeps them all at -1.
    s.MinuteList = s.HourList = s.DayList = s.MonthList = s.WeekdayList = s.YearList =
        s.EventList = {-1};
    switch (kind) {
    case ScheduleKind::Once:
        // Once takes today's whole setting, overwriting the -1 reset above, and then clears only
        // the weekdays.
        s = today;
        s.WeekdayList = {-1};
        break;
    case ScheduleKind::Minutely:
        s.MinuteList = {1};
        break;
    case ScheduleKind::Hourly:
        s.MinuteList = {0};
        s.HourList = {1};
        break;
    case ScheduleKind::Daily:
        s.MinuteList = s.HourList = {0};
        s.WeekdayList = {1, 2, 3, 4, 5, 6, 7};
        break;
    case ScheduleKind::Weekly:
        s.MinuteList = s.HourList = {0};
        s.WeekdayList = {1};
        break;
    case ScheduleKind::Monthly:
        s.MinuteList = s.HourList = {0};
        s.DayList = {1};
        break;
    case ScheduleKind::Annually:
        s.MinuteList = s.HourList = {0};
        // An annual schedule starts on today's day and month at 00:00.
        s.DayList = today.DayList;
        s.MonthList = today.MonthList;
        break;
    case ScheduleKind::OnEvent:
        s.EventList = {static_cast<std::int32_t>(ScheduleEvent::StartApplication)};
        break;
    case ScheduleKind::ManualFormat:
        break;
    }
    // Kind is set last because the Once case assigns the whole setting and would otherwise lose
    // it.
    s.Kind = kind;
}

// Applies the schedule options to `s` (already holding the task's schedule, or a new one).
bool applyScheduleOptions(const ParsedArgs& args, TScheduleSetting& s, std::string& error) {
    // --schedule without any other option still resets the controls, but only when the kind
    // actually changes.
    if (const auto kindText = args.Value("schedule")) {
        const auto kind = kindByName(*kindText);
        if (!kind) {
            error = "unknown schedule '" + *kindText +
                    "' (once, minutely, hourly, daily, weekly, monthly, annually, on-event)";
            return false;
        }
        // Naming the kind a task already has keeps its values, so `edit --schedule daily` on a
        // daily task keeps its weekdays.
        if (*kind != s.Kind)
            resetForKind(s, *kind);
    }
    const ScheduleKind kind = s.Kind;
    // Used only in the "is not used by" messages.
    const std::string kindName = lower(ScheduleKindName(kind));
    // Returns false both when the option is absent and when the current kind does not use it; only
    // the second case sets `error`, which is why each block below is followed by an error check.
    auto applies = [&](std::string_view option, std::initializer_list<ScheduleKind> kinds) {
        if (!args.Has(option))
            return false;
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            error = "--" + std::string(option) + " is not used by " + kindName + " schedules";
            return false;
        }
        return true;
    };
    using K = ScheduleKind;
    // The lists are reduced to one element before readTime writes into [0]; an earlier daily or
    // ManualFormat setting may hold several entries or -1.
    if (applies("at", {K::Once, K::Daily, K::Weekly, K::Monthly, K::Annually})) {
        s.HourList = {0};
        s.MinuteList = {0};
        if (!readTime(*args.Value("at"), s.HourList[0], s.MinuteList[0], error))
            return false;
    }
    // Reached with an error set only when --at was given for a kind that does not use it.
    if (!error.empty())
        return false;
    if (applies("date", {K::Once, K::Annually})) {
        std::int32_t day = 0, month = 0, year = 0;
        // A year is demanded only for Once; for Annually any year given is parsed and then
        // ignored.
        if (!readDate(*args.Value("date"), kind == K::Once, day, month, year, error))
            return false;
        s.DayList = {day};
        s.MonthList = {month};
        // YearList changes only for Once, so an annual task keeps whatever YearList it had.
        if (kind == K::Once)
            s.YearList = {year};
    }
    if (!error.empty())
        return false;
    if (applies("every", {K::Minutely, K::Hourly})) {
        // Minutely keeps its interval in MinuteList and Hourly in HourList, matching
        // resetForKind's {1}; `hourly --every 2` gives HourList {2} and leaves MinuteList at 0.
        std::int32_t every = 0;
        if (!readInteger(*args.Value("every"), every, error))
            return false;
        (kind == K::Minutely ? s.MinuteList : s.HourList) = {every};
    }
    if (!error.empty())
        return false;
    // Only hourly schedules have a minute apart from --at.
    if (applies("minute", {K::Hourly})) {
        std::int32_t minute = 0;
        if (!readInteger(*args.Value("minute"), minute, error))
            return false;
        s.MinuteList = {minute};
    }
    if (!error.empty())
        return false;
    if (applies("weekdays", {K::Daily})) {
        std::vector<std::int32_t> days;
        const std::string list = *args.Value("weekdays");
        std::size_t start = 0;
        // Empty items are skipped, so "mon,,tue," is accepted; a list made only of commas leaves
        // WeekdayList empty.
        for (std::size_t i = 0; i <= list.size(); ++i) {
            if (i < list.size() && list[i] != ',')
                continue;
            const std::string item = list.substr(start, i - start);
            start = i + 1;
            if (item.empty())
                continue;
            const int day = weekdayByName(item);
            if (day == 0) {
                error = "'" + item + "' is not a week day";
                return false;
            }
            days.push_back(day);
        }
        // The weekday dialog lists its days from Monday to Sunday, each once.
        std::sort(days.begin(), days.end());
        // For example "sun,mon,1" gives [7, 1, 1], sorted to [1, 1, 7] and reduced to [1, 7].
        days.erase(std::unique(days.begin(), days.end()), days.end());
        s.WeekdayList = days;
    }
    if (!error.empty())
        return false;
    if (applies("weekday", {K::Weekly})) {
        // Takes a single day: a list here fails, because the whole text must be one name or
        // number.
        const int day = weekdayByName(*args.Value("weekday"));
        if (day == 0) {
            error = "'" + *args.Value("weekday") + "' is not a week day";
            return false;
        }
        s.WeekdayList = {day};
    }
    if (!error.empty())
        return false;
    if (applies("day", {K::Monthly})) {
        std::int32_t day = 0;
        // Not range-checked here; ScheduleSettingProblem sees the value afterwards.
        if (!readInteger(*args.Value("day"), day, error))
            return false;
        s.DayList = {day};
    }
    if (!error.empty())
        return false;
    if (applies("event", {K::OnEvent})) {
        // The short and long forms are both accepted, compared after lowering.
        const std::string event = lower(*args.Value("event"));
        if (event == "start" || event == "start application")
            s.EventList = {static_cast<std::int32_t>(ScheduleEvent::StartApplication)};
        else if (event == "close" || event == "close application")
            s.EventList = {static_cast<std::int32_t>(ScheduleEvent::CloseApplication)};
        else {
            error = "unknown event '" + *args.Value("event") + "' (start or close)";
            return false;
        }
    }
    // All failing checks above have already returned false, so this is true whenever the options
    // applied.
    return error.empty();
}

// --- task add / edit -----------------------------------------------------------------------

int addOrEdit(TTask& store, const ParsedArgs& args, bool adding) {
    // RunTaskCommand has already checked that there is exactly one operand.
    const std::string& name = args.operands.at(0);
    TSchedule* existing = nullptr;
    // Only edit needs an existing task; for add, duplicate names are left to TaskNameProblem.
    if (!adding && !(existing = findTask(store, name)))
        return kExitError;

    // For add the operand is the name and --name is not read; for edit a missing --name keeps the
    // current name.
    const std::string newName = adding ? name : args.Value("name").value_or(existing->Name);
    if (auto problem = TaskNameProblem(newName, store.Names(), adding))
        return Refuse(*problem);
    if (auto problem = TaskTextTooLong(newName, kTaskNameChars, "task name"))
        return Refuse(*problem);
    // Every check that can refuse the command runs before any field of the task is changed.
    const auto mask = args.Value("mask");
    if (mask)
        if (auto problem = TaskTextTooLong(*mask, kTaskWildCardChars, "file mask"))
            return Refuse(*problem);
    const auto text = args.Value("text");
    if (text)
        if (auto problem = TaskTextTooLong(*text, kTaskSearchStringChars, "search text"))
            return Refuse(*problem);

    std::optional<std::int32_t> configId;
    // A name that matches no stored configuration gives -1 from FindIdByName and stops the
    // command.
    if (const auto configName = args.Value("config")) {
        TConfig configs(ConfigRole::ReadOnly);
        const std::int32_t id = configs.FindIdByName(*configName);
        if (id == -1)
            return Fail("no stored configuration is named '" + *configName + "'");
        configId = id;
    } else if (args.Has("default-config") || adding) {
        // -1 stands for "the first stored configuration"; an edit without either option leaves
        // configId empty and keeps the task's ConfigId.
        configId = -1;
    }

    TScheduleSetting setting;
    if (adding) {
        setting.ResetToNow();
    } else {
        // Edit starts from the stored schedule, parsed into Setting, so schedule options that are
        // not given keep their values.
        existing->ParseSetting();
        setting = existing->Setting;
    }
    std::string error;
    // The edited setting is validated as a whole after all options have been applied, so a refused
    // schedule leaves the task untouched.
    if (!applyScheduleOptions(args, setting, error))
        return Fail(error);
    if (auto problem = ScheduleSettingProblem(setting))
        return Refuse(*problem);

    std::unique_ptr<TSchedule> fresh;
    // `fresh` owns the new task until the row has been written; if writing fails it is destroyed
    // without ever entering the store.
    TSchedule& task = adding ? *(fresh = store.NewSchedule()) : *existing;
    task.Name = newName;
    if (configId)
        task.ConfigId = *configId;
    if (mask)
        task.WildCard = *mask;
    else if (adding)
        task.WildCard = "*.*";
    // When both flags are given, exclusive wins: WildcardInclusive becomes false.
    if (args.Has("exclusive-masks") || args.Has("inclusive-masks"))
        task.WildcardInclusive = !args.Has("exclusive-masks");
    if (text)
        task.SearchString = *text;
    // When both flags are given, exclusive wins, just as for the masks.
    if (args.Has("exclusive-text") || args.Has("inclusive-text"))
        task.SearchStringInclusive = !args.Has("exclusive-text");
    // When both --fuzzy and --no-fuzzy are given, fuzzy search is switched on.
    if (args.Has("fuzzy") || args.Has("no-fuzzy"))
        task.FuzzySearch = args.Has("fuzzy");
    // An exclusive search text cannot be fuzzy: the dialog clears and disables "Fuzzy" then.
    if (!task.SearchStringInclusive)
        task.FuzzySearch = false;
    if (args.Has("index-only") || args.Has("no-index-only"))
        task.IndexOnly = args.Has("index-only");
    // Pausing applies only when adding; an existing task is paused with `task pause`.
    if (adding && args.Has("paused"))
        task.Status = false;
    // The next run is computed from the current time, which is how an edit recomputes it.
    task.ApplyEditedSchedule(setting, Now());

    // A new task is appended as a row and an existing one updated; either failure ends the command
    // with the write message.
    const RowChange change = adding ? task.AppendRow() : task.UpdateRow();
    if (!change.write.ok())
        return Fail(change.write.message());
    if (fresh)
        store.Add(std::move(fresh));
    printLine(task);
    // The notice goes to stderr so that stdout carries only the task's line.
    if (adding && !args.Has("config"))
        std::cerr << "ferrisk-cli: no configuration given: the task runs with the first stored "
                     "configuration\n";
    return kExitFound;
}

} // namespace

int RunTasksCommand(int argc, char** argv) {
    const OptionDef knownOptions[] = {kDataRootOption, kHelpOption};
    std::string error;
    const auto args = ParseArgs(argc, argv, 1, knownOptions, error);
    if (!args)
        return Fail(error + " (see ferrisk-cli tasks --help)");
    if (args->Has("help"))
        return PrintUsage(kTasksUsage);
    // Listing takes only options; any operand is refused.
    if (!args->operands.empty())
        return Fail("tasks takes no operands (see ferrisk-cli tasks --help)");
    // The data folder is prepared before the log and the store, which both live in it.
    PrepareDataFolder(*args);
    const LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());
    // The dispatcher is needed only because the store's constructor takes one; nothing runs on it
    // here.
    EventLoopDispatcher dispatcher;
    auto store = openStore(dispatcher);
    for (const auto& task : store->Schedules())
        printLine(*task);
    return kExitFound;
}

int RunRunTaskCommand(int argc, char** argv) {
    const OptionDef knownOptions[] = {kDataRootOption, kHelpOption};
    std::string error;
    const auto args = ParseArgs(argc, argv, 1, knownOptions, error);
    if (!args)
        return Fail(error + " (see ferrisk-cli run-task --help)");
    if (args->Has("help"))
        return PrintUsage(kRunTaskUsage);
    // Exactly one operand, the task name, is required.
    if (args->operands.size() != 1)
        return Fail("run-task needs the name of one task (see ferrisk-cli run-task --help)");
    PrepareDataFolder(*args);
    LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());

    // The dispatcher carries the run's work; WaitUntil below keeps it going until the run ends.
    EventLoopDispatcher dispatcher;
    // The start stores the task (its masks may change); the search itself needs no lock.
    TaskFileLock fileLock;
    // The store is opened while the file lock is held, so it cannot be read halfway through
    // another program's write.
    auto store = openStore(dispatcher);
    TSchedule* task = findTask(*store, args->operands[0]);
    if (!task)
        return kExitError;
    PrintingObserver observer;
    // The observer is attached before the start so that both TaskStarted and TaskFinished are
    // seen.
    store->SetObserver(&observer);
    // Handlers are installed before the start, so Ctrl+C during the run sets Interrupted rather
    // than ending the process.
    InstallInterruptHandlers();
    task->StartByHand();
    // Released right after the start has stored the task, so other commands are not blocked for
    // the length of the search.
    fileLock.Release();
    bool stopped = false;
    // The predicate is checked repeatedly; `stopped` makes StopRun be called once however long the
    // stop takes, and the wait still lasts until TaskFinished has been reported.
    dispatcher.WaitUntil([&] {
        if (Interrupted && !stopped) {
            stopped = true;
            task->StopRun();
        }
        return observer.finished > 0;
    });
    // Work still queued is run before the observer, a local, is detached and the function returns.
    dispatcher.RunPending();
    store->SetObserver(nullptr);
    // A failed write takes precedence: it gives an error exit even when files were found.
    if (!observer.last.written.ok())
        return kExitError;
    return observer.last.foundCount > 0 ? kExitFound : kExitNothing;
}

int RunSchedulerCommand(int argc, char** argv) {
    const OptionDef knownOptions[] = {
        kDataRootOption, kHelpOption, {"once", false}};
    std::string error;
    const auto args = ParseArgs(argc, argv, 1, knownOptions, error);
    if (!args)
        return Fail(error + " (see ferrisk-cli scheduler --help)");
    if (args->Has("help"))
        return PrintUsage(kSchedulerUsage);
    if (!args->operands.empty())
        return Fail("scheduler takes no operands (see ferrisk-cli scheduler --help)");
    PrepareDataFolder(*args);
    // Only the holder of the scheduler lock may run; otherwise the command ends with the lock's
    // problem before anything is loaded.
    SchedulerLock lock;
    if (!lock.Held())
        return Fail(lock.Problem());
    LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());

    EventLoopDispatcher dispatcher;
    auto store = openStore(dispatcher);
    PrintingObserver observer;
    store->SetObserver(&observer);
    InstallInterruptHandlers();
    std::cout << now() << " scheduler started with " << store->Count() << " tasks from "
              << store->FilePath() << std::endl;

    using Clock = std::chrono::system_clock;
    // Set to now so the first check happens immediately.
    auto nextTick = Clock::now();
    // Starts as the problem openStore already printed, so the same problem is not printed again
    // after a reload.
    std::string lastProblem = store->LoadProblem();
    for (;;) {
        // Wakes for the next tick or at once on SIGINT/SIGTERM.
        dispatcher.WaitUntil([&] { return Interrupted || Clock::now() >= nextTick; });
        // BeginExit is called once, the first time an interrupt is seen.
        if (Interrupted && !store->ExitPending()) {
            std::cout << now() << " stopping" << std::endl;
            store->BeginExit();
        }
        // The lock lives only in the inner block, so it is released before the loop waits again.
        TickOutcome outcome;
        {
            // From reading the changes of other programs to writing the started tasks.
            TaskFileLock fileLock;
            // Changes on disk are not read once an exit has begun.
            if (!store->ExitPending() && store->ReloadIfChanged()) {
                // Only a problem different from the last one reported is printed, so a damaged
                // file is not reported every second.
                if (!store->LoadProblem().empty() && store->LoadProblem() != lastProblem)
                    std::cerr << "ferrisk-cli: " << store->LoadProblem() << std::endl;
                lastProblem = store->LoadProblem();
            }
            outcome = store->Tick(Now());
        }
        // Close is the only outcome that ends the loop without --once.
        if (outcome == TickOutcome::Close)
            break;
        // With --once, exactly one Tick runs, and then the command waits for what it started.
        if (args->Has("once")) {
            // No second check: wait for the tasks this one started (Ctrl+C stops them).
            dispatcher.WaitUntil([&] {
                // An interrupt during this wait stops the running tasks just as it does in the
                // main loop.
                if (Interrupted && !store->ExitPending())
                    store->BeginExit();
                return !store->AnyRunning();
            });
            break;
        }
        // The next whole second, as a one-second timer ticks.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(Clock::now());
        // Rounding down keeps ticks on whole seconds: a tick ending at 12:00:05.700 schedules the
        // next at 12:00:06.000, less than a second later.
        nextTick = seconds + std::chrono::seconds(1);
    }
    // Queued work is finished before the observer is detached and the end is printed.
    dispatcher.RunPending();
    store->SetObserver(nullptr);
    std::cout << now() << " scheduler ended" << std::endl;
    return kExitFound;
}

int RunTaskCommand(int argc, char** argv) {
    std::string error;
    // Not const, because the command is removed from the operands below.
    auto args = ParseArgs(argc, argv, 1, kTaskOptions, error);
    if (!args)
        return Fail(error + " (see ferrisk-cli task --help)");
    if (args->Has("help"))
        return PrintUsage(kTaskUsage);
    if (args->operands.empty())
        return Fail("task needs a command (see ferrisk-cli task --help)");
    // The command is the first operand: the options of every command may come before it.
    const std::string command = args->operands.front();
    // After the command is removed, the only operand left should be the task name.
    args->operands.erase(args->operands.begin());
    const bool known = command == "add" || command == "edit" || command == "delete" ||
                       command == "activate" || command == "pause";
    if (!known)
        return Fail("unknown task command '" + command + "' (see ferrisk-cli task --help)");
    if (args->operands.size() != 1)
        return Fail("task " + command + " needs the name of one task");
    const bool changesTask = command == "add" || command == "edit";
    // delete, activate and pause accept no table option other than --data-root; --help has already
    // been handled above.
    for (const auto& definition : kTaskOptions)
        if (!changesTask && definition.name != "data-root" && args->Has(definition.name))
            return Fail("--" + std::string(definition.name) + " is not used by task " + command);
    PrepareDataFolder(*args);
    const LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());

    EventLoopDispatcher dispatcher;
    // The lock is held for the whole command, from reading the store to writing the change.
    TaskFileLock fileLock;
    auto store = openStore(dispatcher);
    if (changesTask)
        return addOrEdit(*store, *args, command == "add");

    TSchedule* task = findTask(*store, args->operands[0]);
    if (!task)
        return kExitError;
    if (command == "delete") {
        // The task is removed by ID; a failure is reported with its status message.
        if (Status s = store->RemoveTask(task->ID); !s)
            return Fail(s.message());
        return kExitFound;
    }
    // Activating does not recompute the next run: a recurring task whose time passed while it
    // was paused runs at the scheduler's next tick.
    task->Status = command == "activate";
    // Only the status field changes, and the row is written back at once.
    if (const RowChange change = task->UpdateRow(); !change.write.ok())
        return Fail(change.write.message());
    // Prints the task's line, now showing its new status.
    printLine(*task);
    return kExitFound;
}

} // namespace ferrisk::cli
