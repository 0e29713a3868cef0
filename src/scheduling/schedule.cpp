// TSchedule: one task's row, schedule and runs.
#include "scheduling/schedule.h"

#include "base/split_list.h"
#include "catalogues/catalog_table.h"
#include "engine/plan/run_plan.h"
#include "engine/plan/search_request.h"
#include "engine/run/activity_log.h"
#include "index/start_run.h"
#include "scheduling/task_results_file.h"
#include "scheduling/task_store.h"

#include <algorithm>
#include <exception>

namespace ferrisk {
namespace {

void log(const std::string& message) {
    if (TLogFile* file = ActivityLog())
        file->Write(message);
}

// Zero date-times ("none") are stored as empty values.
void setDateTime(CatalogTable& table, const char* column, TDateTime value) {
    if (value == 0)
        table.setNull(column);
    else
        table.setDateTime(column, value);
}

} // namespace

TSchedule::TSchedule(TaskStore& store) : Setting(store.GetClock()), store_(store) {}

TSchedule::~TSchedule() {
    // The runs end without their end handling: this task is going away.
    for (auto& run : RunningSearches)
        if (run && run->coordinator)
            run->coordinator->OnFinished = nullptr;
    RunningSearches.clear();
}

void TSchedule::readColumns(const CatalogTable& table) {
    ID = table.asInteger("ID");
    Name = table.asString("Name");
    ConfigId = table.isNull("ConfigId") ? -1 : table.asInteger("ConfigId");
    WildCard = table.asString("WildCard");
    WildcardInclusive = table.asBoolean("WildcardInclusive");
    SearchString = table.asString("SearchString");
    SearchStringInclusive = table.asBoolean("SearchStringInclusive");
    FuzzySearch = table.asBoolean("FuzzySearch");
    CreateDateTime = table.asDateTime("CreateDateTime");
    LastRunDateTime = table.asDateTime("LastRunDateTime");
    NextRunDateTime = table.asDateTime("NextRunDateTime");
    ScheduleType = static_cast<ScheduleKind>(table.asInteger("ScheduleType"));
    Periodicity = table.asString("Periodicity");
    Status = table.asBoolean("Status");
    IndexOnly = table.asBoolean("IndexOnly");
}

void TSchedule::writeColumns(CatalogTable& table) const {
    table.setString("Name", Name);
    table.setInteger("ConfigId", ConfigId);
    table.setString("WildCard", WildCard);
    table.setBoolean("WildcardInclusive", WildcardInclusive);
    table.setString("SearchString", SearchString);
    table.setBoolean("SearchStringInclusive", SearchStringInclusive);
    table.setBoolean("FuzzySearch", FuzzySearch);
    setDateTime(table, "CreateDateTime", CreateDateTime);
    setDateTime(table, "LastRunDateTime", LastRunDateTime);
    setDateTime(table, "NextRunDateTime", NextRunDateTime);
    table.setInteger("ScheduleType", static_cast<std::int32_t>(ScheduleType));
    table.setString("Periodicity", Periodicity);
    table.setBoolean("Status", Status);
    // Left null unless set, as rows of files from before the column hold it.
    if (IndexOnly)
        table.setBoolean("IndexOnly", true);
    else
        table.setNull("IndexOnly");
}

RowChange TSchedule::AppendRow() {
    StoredTable& table = store_.Table();
    table.append();
    writeColumns(table);
    table.post();
    RowChange change;
    ID = table.asInteger("ID");
    change.id = ID;
    change.write = store_.SaveTable();
    return change;
}

RowChange TSchedule::UpdateRow() {
    StoredTable& table = store_.Table();
    RowChange change;
    change.id = ID;
    change.found = table.locate("ID", std::int64_t{ID});
    if (change.found) {
        table.edit();
        writeColumns(table);
        table.post();
    }
    change.write = store_.SaveTable();
    return change;
}

RowChange TSchedule::DeleteRow() {
    StoredTable& table = store_.Table();
    RowChange change;
    change.id = ID;
    change.found = table.locate("ID", std::int64_t{ID});
    if (!change.found)
        return change;
    table.deleteCurrent();
    change.write = store_.SaveTable();
    return change;
}

void TSchedule::ParseSetting() {
    Setting.Kind = ScheduleType;
    Setting.PeriodicityText = Periodicity;
    Setting.ParsePeriodicity();
}

TDateTime TSchedule::NextRunAfter(TDateTime t) {
    ParseSetting();
    // A malformed text has fallen back to a single run now; that schedule is the task's now.
    ScheduleType = Setting.Kind;
    Periodicity = Setting.PeriodicityText;
    Setting.LastRunTime = t;
    Setting.ComputeNextRun();
    return Setting.NextRunTime;
}

void TSchedule::ApplyEditedSchedule(TScheduleSetting edited, TDateTime now) {
    edited.ComposePeriodicity();
    ScheduleType = edited.Kind;
    Periodicity = edited.PeriodicityText;
    CreateDateTime = DateOf(now) + TimeOfToSeconds(now);
    edited.BaseTime = CreateDateTime;
    edited.LastRunTime = LastRunDateTime;
    edited.ComputeNextRun();
    NextRunDateTime = edited.NextRunTime;
    Setting = std::move(edited);
}

void TSchedule::StartRun() {
    if (!RunningSearches.empty())
        return;
    auto run = std::make_unique<ScheduledRun>();
    run->config = std::make_unique<TConfig>(ConfigRole::ReadOnly, store_.GetClock());
    run->coordinator =
        std::make_unique<TThreadManager>(store_.GetDispatcher(), store_.MakeServices());
    TConfig& config = *run->config;
    TThreadManager& coordinator = *run->coordinator;
    coordinator.TaskId = ID;

    // An ID that is not stored (-1 included) takes the first configuration in ID order; with no
    // configuration at all the defaults stay.
    if (!config.LoadById(ConfigId))
        config.LoadByRecNo(1);

    SearchRequest request;
    // A mask that cannot be used takes no file; the run still ends and writes its results.
    (void)MakeSearchRequest(
        {WildCard, WildcardInclusive, SearchString, SearchStringInclusive, FuzzySearch}, request);
    // The task shows the masks it searched with ("*.*" for none).
    WildCard = request.maskText;
    WildcardInclusive = request.masksInclusive;
    request.runLabel = std::string(kRunLabelScheduled);
    coordinator.OnFinished = [this](TThreadManager& ended, const std::string&) { OnRunEnd(ended); };

    // Every scheduled run keeps what it listed in the file index; an index that cannot be
    // opened is logged and the run goes on without it.
    RunStart start;
    start.logLine = ScheduledSearchStartMessage(request.runLabel, Name, WildCard, WildcardInclusive,
                                                SearchString, SearchStringInclusive, FuzzySearch);
    start.indexNotOpened = [this, label = request.runLabel](const ferrisk::Status& opened) {
        log(label + " search: task '" + LogSafeText(Name) + "' " + opened.message());
    };
    // A task that crawls for the index alone has nothing left to do once the index fails.
    start.stopWhenIndexFails = IndexOnly;
    run->table = std::make_unique<TaskRunSink>(coordinator.Results());
    ScheduledRun& started = *run;
    RunningSearches.push_back(std::move(run));
    ferrisk::StartRun(coordinator, MakeRunPlan(&config, std::move(request), {true, config.INDEXSERVER}),
                      *started.table, start, started.feed);
}

void TSchedule::StopRun() {
    if (!IsRunning)
        return;
    for (auto& run : RunningSearches)
        if (run->coordinator->TaskId == ID)
            run->coordinator->Stop();
}

void TSchedule::OnRunEnd(TThreadManager& coordinator) {
    const auto it =
        std::find_if(RunningSearches.begin(), RunningSearches.end(),
                     [&](const auto& run) { return run->coordinator.get() == &coordinator; });
    TaskObserver::RunEnd end;
    end.stopped = coordinator.Stopping();
    try {
        const ResultStore& results = coordinator.Results();
        end.foundCount = results.Count();
        if (Removed) {
            end.written = Status::Error("the task was deleted while it ran");
        } else if (IndexOnly) {
            // The crawl was for the file index alone: its outcome is whether the index took it.
            end.written = ferrisk::Status::Ok();
            if (it != RunningSearches.end()) {
                const RunIndexFeed& feed = (*it)->feed;
                end.written = !feed.Opened() ? feed.Opened() : feed.Written();
            }
        } else {
            end.resultsPath = ResultsFilePath();
            end.written = results.SaveCsv(end.resultsPath);
        }
    } catch (const std::exception& e) {
        end.written = Status::Error(e.what());
    }
    if (!end.written.ok()) {
        end.resultsPath.clear();
        // A crawl's index failure has its own line below.
        if (!IndexOnly || Removed)
            log(coordinator.RunLabel() + " search: results of task '" + LogSafeText(Name) +
                "' not saved: " + LogSafeText(end.written.message()));
    }
    if (it != RunningSearches.end())
        if (const ferrisk::Status indexed = (*it)->feed.Written(); !indexed)
            log(coordinator.RunLabel() + " search: task '" + LogSafeText(Name) +
                "' did not update the file index: " + LogSafeText(indexed.message()));
    if (it != RunningSearches.end() && !end.stopped)
        end.reachedNothing = (*it)->table->ReachedNothing();
    LastRunReachedNothing = end.reachedNothing;
    if (!end.reachedNothing.empty())
        log(coordinator.RunLabel() + " search: task '" + LogSafeText(Name) +
            "' reached nothing to search: " + LogSafeText(end.reachedNothing));
    log(ScheduledSearchEndMessage(coordinator.RunLabel(), end.foundCount));

    // The coordinator is in the middle of raising this event, so it is freed once the event has
    // returned, by the main thread's queue; the configuration goes with it.
    if (it != RunningSearches.end()) {
        std::shared_ptr<ScheduledRun> ended(std::move(*it));
        RunningSearches.erase(it);
        store_.GetDispatcher().Post([ended] { (void)ended; });
    }
    IsRunning = !RunningSearches.empty();
    if (TaskObserver* observer = store_.Observer())
        observer->TaskFinished(*this, end);
}

bool TSchedule::StartByHand() {
    if (IsRunning)
        return false;
    IsRunning = true;
    StartRun();
    UpdateRow();
    return true;
}

std::string TSchedule::ResultsFilePath() const {
    return TaskResultsFilePath(Name);
}

} // namespace ferrisk
