// A fixture for the task store and scheduler tests: a private data folder with a small folder
// tree to search, stored configurations over that tree, an injected clock, a task store, and
// helpers that read the results files and the activity log.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "scheduling/task.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ferrisk::test {

/// "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss" as a date-time; "none" is zero.
inline TDateTime At(const std::string& text) {
    if (text == "none")
        return 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    if (read < 5 || !IsValidDate(y, mo, d))
        ADD_FAILURE() << "bad date-time in the test: " << text;
    return EncodeDateTime({y, mo, d}, {h, mi, s, 0});
}

/// The inverse of At, to the second ("none" for zero), so that failures are readable.
inline std::string Stamp(TDateTime value) {
    if (value == 0)
        return "none";
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return buf;
}

/// Records the task store's events.
class RecordingTaskObserver : public TaskObserver {
public:
    struct Event {
        std::string what; ///< "started" or "finished"
        std::string task;
        RunEnd end;
    };
    void TaskStarted(TSchedule& task) override { events.push_back({"started", task.Name, {}}); }
    void TaskFinished(TSchedule& task, const RunEnd& end) override {
        events.push_back({"finished", task.Name, end});
    }
    /// "started Name" / "finished Name" in the order they came.
    std::vector<std::string> Summary() const {
        std::vector<std::string> lines;
        for (const auto& e : events)
            lines.push_back(e.what + " " + e.task);
        return lines;
    }
    std::vector<Event> events;
};

class SchedulingTest : public ::testing::Test {
protected:
    SchedulingTest() {
        DataFolder::Ensure();
        for (const char* f : {"tree/a.txt", "tree/b.doc", "tree/docs/c.txt", "tree/docs/d.txt"})
            dir.write(f, "some text");
    }

    ~SchedulingTest() override {
        if (store) {
            dispatcher.WaitUntil([&] { return !store->AnyRunning(); });
            store.reset();
        }
        dispatcher.RunPending();
        if (logging) {
            StopActivityLog();
            LoggingEnabled = false;
        }
    }

    std::string tree(const std::string& relative = "") const {
        const auto base = (dir.path() / "tree").string();
        return relative.empty() ? base : base + "/" + relative;
    }

    /// Stores a configuration that searches exactly `folder` (no network, no local drives) and
    /// returns its ID.
    std::int32_t storeConfiguration(const std::string& name, const std::string& folder) {
        TConfig config(ConfigRole::Main);
        config.NAME = name;
        config.SEARCHOPTION = 1;
        config.ListComputers = {folder};
        config.SEARCHONLOCAL = false;
        config.SEARCHONFTP = false;
        config.THREADSCOUNT = 2;
        const std::int32_t id = config.AppendCurrent();
        EXPECT_TRUE(config.SaveFile().ok());
        return id;
    }

    /// Creates the task store (after the configurations, so that runs find them).
    TTask& openStore() {
        store =
            std::make_unique<TTask>(dispatcher, TTask::ServicesFactory{}, [this] { return clock; });
        store->SetObserver(&observer);
        return *store;
    }

    /// Makes and appends a task whose schedule was set at `created`.
    TSchedule& addTask(const std::string& name, ScheduleKind kind, const std::string& periodicity,
                       const std::string& created, const std::string& masks = "*.txt",
                       std::int32_t configId = -1) {
        auto task = store->NewSchedule();
        task->Name = name;
        task->ConfigId = configId;
        task->WildCard = masks;
        TScheduleSetting setting([this] { return clock; });
        setting.Kind = kind;
        setting.PeriodicityText = periodicity;
        setting.ParsePeriodicity();
        EXPECT_EQ(setting.Kind, kind) << "malformed schedule text in the test: " << periodicity;
        task->ApplyEditedSchedule(setting, At(created));
        EXPECT_TRUE(task->AppendRow().ok());
        return store->Add(std::move(task));
    }

    /// One tick at `when`; the runs it starts are left going.
    TickOutcome tick(const std::string& when) {
        clock = At(when);
        return store->Tick(clock);
    }

    /// Lets every run end (the main thread's queue is worked off until none runs).
    void finishRuns() {
        dispatcher.WaitUntil([&] { return !store->AnyRunning(); });
        dispatcher.RunPending();
    }

    /// Ticks once a second from `from` to `to` (both included), letting every run end before the
    /// next tick, as a timer does when runs are short.
    void drive(const std::string& from, const std::string& to) {
        const std::int64_t first = std::llround(At(from) * 86400);
        const std::int64_t last = std::llround(At(to) * 86400);
        for (std::int64_t second = first; second <= last; ++second) {
            clock = static_cast<double>(second) / 86400;
            store->Tick(clock);
            finishRuns();
        }
    }

    /// Turns the activity log on, into the data folder.
    void startLog() {
        LoggingEnabled = true;
        logging = true;
        ASSERT_TRUE(StartActivityLog(logPath()).ok());
    }
    std::string logPath() const { return DataFolderPath() + "/ferrisk.log"; }

    /// The messages of the log lines that mention `word`, without their time stamps, the
    /// configuration blocks and the workers' folder lines.
    std::vector<std::string> logMessages(const std::string& word = "Sheduled") const {
        std::vector<std::string> messages;
        std::istringstream in(readFile(logPath()));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto bar = line.find("  |");
            if (bar == std::string::npos || line.find(word) == std::string::npos)
                continue;
            const std::string message = line.substr(bar + 3);
            // The configuration block and the folder lines of the workers are tested elsewhere.
            if (message.find("search Configuration:") == std::string::npos &&
                message.find("): Search in: ") == std::string::npos)
                messages.push_back(message);
        }
        return messages;
    }

    /// The Filename column of a task's results file, sorted; nothing when there is no file.
    std::vector<std::string> resultsOf(const std::string& path) const {
        CatalogTable table;
        if (!std::filesystem::exists(path) || !table.loadFrom(path, StreamFormat::Csv).ok())
            return {"<no results file>"};
        std::vector<std::string> names;
        for (table.first(); !table.eof(); table.next())
            names.push_back(table.asString("Filename"));
        std::sort(names.begin(), names.end());
        return names;
    }

    /// A second store over the same file, as another program would see it.
    std::unique_ptr<TTask> reopen() {
        return std::make_unique<TTask>(dispatcher, TTask::ServicesFactory{},
                                       [this] { return clock; });
    }

    TempDir dir;
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    EventLoopDispatcher dispatcher;
    TDateTime clock = At("2024-03-15 09:00");
    RecordingTaskObserver observer;
    std::unique_ptr<TTask> store;
    bool logging = false;
};

} // namespace ferrisk::test
