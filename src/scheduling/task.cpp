// TTask: the task store and the scheduler's tick.
#include "scheduling/task.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/data_folder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace ferrisk {
namespace {

constexpr char kTasksFileName[] = "tasks.tbl";
constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMinutesPerDay = 24 * 60;

// The task table: ID is auto-increment but not required, and there is no index, so rows keep the
// order in which they were appended.
void defineTaskTable(StoredTable& table) {
    table.clearFields();
    table.addField("ID", FieldType::AutoInc);
    table.addField("Name", FieldType::String, 50);
    table.addField("ConfigId", FieldType::Integer);
    table.addField("WildCard", FieldType::String, 100);
    table.addField("WildcardInclusive", FieldType::Boolean);
    table.addField("SearchString", FieldType::String, 100);
    table.addField("SearchStringInclusive", FieldType::Boolean);
    table.addField("FuzzySearch", FieldType::Boolean);
    table.addField("CreateDateTime", FieldType::DateTime);
    table.addField("LastRunDateTime", FieldType::DateTime);
    table.addField("NextRunDateTime", FieldType::DateTime);
    table.addField("ScheduleType", FieldType::Integer);
    table.addField("Periodicity", FieldType::String, 255);
    table.addField("Status", FieldType::Boolean);
    // Files written before this column load with it null: not index-only.
    table.addField("IndexOnly", FieldType::Boolean);
    table.open();
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The minute a date-time falls in, as a count of minutes since the epoch. Comparing these keys
// instead of the values themselves keeps a value read back from the file (to the second) equal to
// the one computed, whatever their last bits.
std::int64_t minuteKey(TDateTime value) {
    return floorDiv(std::llround(value * static_cast<double>(kMsPerDay)), kMsPerMinute);
}

TDateTime fromMinuteKey(std::int64_t key) {
    const std::int64_t day = floorDiv(key, kMinutesPerDay);
    const std::int64_t minute = key - day * kMinutesPerDay;
    return static_cast<TDateTime>(day) +
           EncodeTime(static_cast<int>(minute / 60), static_cast<int>(minute % 60), 0);
}

} // namespace

bool TTask::FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

TTask::TTask(Dispatcher& dispatcher, ServicesFactory services, Clock clock)
    : dispatcher_(dispatcher), services_(std::move(services)),
      clock_(clock ? std::move(clock) : Clock(Now)) {
    table_.setPath(DatabasePath());
    table_.setName(kTasksFileName);
    loadTable();
}

TTask::~TTask() {
    // Runs still going end without their end handling: their tasks are freed here.
    for (auto& task : schedules_)
        for (auto& run : task->RunningSearches)
            run->coordinator->OnFinished = nullptr;
    schedules_.clear();
    // Every change of the table has been written already; writing an unchanged table again
    // could only put an older copy over a newer one that another program wrote meanwhile.
    if (table_.toBytes(StreamFormat::Csv) != savedBytes_)
        (void)SaveTable();
}

std::string TTask::FilePath() const {
    return table_.path() + "/" + table_.name();
}

void TTask::loadTable() {
    defineTaskTable(table_);
    const LoadOutcome outcome = table_.Load();
    loadProblem_ = LoadProblemText(outcome, FilePath());
    rememberFile();
    schedules_.clear();
    for (table_.first(); !table_.eof(); table_.next()) {
        auto task = NewSchedule();
        task->readColumns(table_);
        schedules_.push_back(std::move(task));
    }
}

TTask::FileStamp TTask::stampOfFile() const {
    FileStamp stamp;
    struct stat st {};
    if (::stat(FilePath().c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

void TTask::rememberFile() {
    savedBytes_ = table_.toBytes(StreamFormat::Csv);
    savedStamp_ = stampOfFile();
}

Status TTask::SaveTable() {
    const Status status = table_.Save();
    if (status.ok())
        rememberFile();
    return status;
}

TSchedule* TTask::Get(int position) const {
    if (position < 0 || position >= Count())
        return nullptr;
    return schedules_[static_cast<std::size_t>(position)].get();
}

TSchedule* TTask::FindById(std::int32_t id) const {
    for (const auto& task : schedules_)
        if (task->ID == id)
            return task.get();
    return nullptr;
}

TSchedule* TTask::FindByName(std::string_view name) const {
    for (const auto& task : schedules_)
        if (task->Name == name)
            return task.get();
    TSchedule* found = nullptr;
    const std::string folded = FoldAsciiLetters(name);
    for (const auto& task : schedules_) {
        if (FoldAsciiLetters(task->Name) != folded)
            continue;
        if (found)
            return nullptr; // more than one: the name does not say which
        found = task.get();
    }
    return found;
}

std::vector<std::string> TTask::Names() const {
    std::vector<std::string> names;
    for (const auto& task : schedules_)
        if (!task->Removed)
            names.push_back(task->Name);
    return names;
}

std::unique_ptr<TSchedule> TTask::NewSchedule() {
    return std::make_unique<TSchedule>(*this);
}

TSchedule& TTask::Add(std::unique_ptr<TSchedule> task) {
    schedules_.push_back(std::move(task));
    return *schedules_.back();
}

std::unique_ptr<TSchedule> TTask::Remove(std::int32_t id) {
    const auto it = std::find_if(schedules_.begin(), schedules_.end(),
                                 [id](const auto& task) { return task->ID == id; });
    if (it == schedules_.end())
        return nullptr;
    std::unique_ptr<TSchedule> task = std::move(*it);
    schedules_.erase(it);
    return task;
}

Status TTask::RemoveTask(std::int32_t id) {
    TSchedule* task = FindById(id);
    if (!task)
        return Status::Error("no task has the ID " + std::to_string(id));
    if (task->IsRunning)
        return Status::Error("the task '" + task->Name + "' is running");
    std::error_code ec;
    std::filesystem::remove(task->ResultsFilePath(), ec);
    if (ec)
        return Status::Error("cannot delete \"" + task->ResultsFilePath() + "\": " + ec.message());
    const RowChange change = task->DeleteRow();
    Remove(id);
    return change.write;
}

bool TTask::AnyRunning() const {
    return std::any_of(schedules_.begin(), schedules_.end(),
                       [](const auto& task) { return task->IsRunning; });
}

void TTask::BeginExit() {
    exitPending_ = true;
    for (const auto& task : schedules_)
        if (task->IsRunning)
            task->StopRun();
}

void TTask::dropRemovedTasks() {
    std::erase_if(schedules_, [](const auto& task) { return task->Removed && !task->IsRunning; });
}

TickOutcome TTask::Tick(TDateTime now) {
    if (exitPending_)
        return AnyRunning() ? TickOutcome::Waiting : TickOutcome::Close;
    if (tickInProgress_)
        return TickOutcome::Busy;
    tickInProgress_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{tickInProgress_};

    dropRemovedTasks();
    const std::int64_t nowKey = minuteKey(now);
    const TDateTime nowMinute = fromMinuteKey(nowKey);
    // By index: the observer may look at the list, but nothing here adds or removes tasks.
    for (std::size_t i = 0; i < schedules_.size(); ++i) {
        TSchedule& task = *schedules_[i];
        if (!task.Status || task.Removed || task.NextRunDateTime == 0)
            continue;
        std::int64_t next = minuteKey(task.NextRunDateTime);
        // A recurring task that missed its time (the program was not running, or the task was
        // still busy) runs at once; a single run whose time has passed does not.
        if (next < nowKey && task.ScheduleType != ScheduleKind::Once)
            next = nowKey;
        if (next != nowKey || task.IsRunning)
            continue;
        task.IsRunning = true;
        task.StartRun();
        task.LastRunDateTime = nowMinute;
        task.NextRunDateTime = task.NextRunAfter(nowMinute);
        task.UpdateRow();
        if (observer_)
            observer_->TaskStarted(task);
    }
    return TickOutcome::Checked;
}

bool TTask::ReloadIfChanged() {
    const FileStamp stamp = stampOfFile();
    if (stamp == savedStamp_)
        return false;

    StoredTable fresh;
    fresh.setPath(table_.path());
    fresh.setName(table_.name());
    defineTaskTable(fresh);
    const LoadOutcome outcome = fresh.Load();
    loadProblem_ = LoadProblemText(outcome, FilePath());
    if (!outcome.ok()) {
        // The file was moved aside (or cannot be read): keep the tasks as they are; the next
        // write puts them back.
        savedStamp_ = stampOfFile();
        return true;
    }
    table_ = std::move(fresh);
    rememberFile();

    std::vector<std::unique_ptr<TSchedule>> merged;
    for (table_.first(); !table_.eof(); table_.next()) {
        const std::int32_t id = table_.asInteger("ID");
        auto it = std::find_if(schedules_.begin(), schedules_.end(),
                               [id](const auto& task) { return task && task->ID == id; });
        std::unique_ptr<TSchedule> task = it != schedules_.end() ? std::move(*it) : NewSchedule();
        task->readColumns(table_);
        task->Removed = false;
        merged.push_back(std::move(task));
    }
    for (auto& task : schedules_) {
        if (!task)
            continue;
        if (task->IsRunning) {
            task->Removed = true;
            merged.push_back(std::move(task));
        }
    }
    schedules_ = std::move(merged);
    return true;
}

} // namespace ferrisk
