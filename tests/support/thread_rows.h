// ThreadRows: a sink for tests that keeps what a run told it, as the events came: one row per
// worker (its target, its last progress or how it ended, the files it found, in the engine's
// words of run_texts.h), the targets queued, the workers running and the run's totals.
// Header-only.
#pragma once

#include "engine/results/result_store.h"
#include "engine/run/run_sink.h"
#include "engine/run/run_texts.h"

#include <map>
#include <string>
#include <vector>

namespace ferrisk::test {

class ThreadRows : public TableSink {
public:
    ThreadRows() = default;
    /// Found rows go to `table`.
    explicit ThreadRows(ResultStore& table) : TableSink(table) {}

    /// A worker's row.
    struct Row {
        std::string resource; ///< its target, or the FTP server it searches
        std::string progress; ///< its stage ("Get Resources", a folder) or "Stopped (...)"
        int files = 0;
        TargetKind kind = TargetKind::Folder;
        bool ended = false;
        /// Resource, progress and files, as the window's threads view shows them.
        std::vector<std::string> Cells() const { return {resource, progress, std::to_string(files)}; }
    };
    /// Every worker of every run, in the order they started.
    std::vector<Row> rows;
    /// Every progress text in the order it came.
    std::vector<std::string> progressLog;
    int queued = -1;          ///< the targets of the last TargetsQueued
    bool discovered = false;  ///< whether discovery found them
    int activeWorkers = 0;    ///< the last ActiveWorkers
    int foldersEnded = 0;     ///< folder targets that ended in the current run
    int appended = 0;         ///< rows found in all runs
    bool finished = false;
    RunTotals totals;

    /// The "Search progress" text of every row, in row order.
    std::vector<std::string> Progress() const {
        std::vector<std::string> progress;
        for (const auto& row : rows)
            progress.push_back(row.progress);
        return progress;
    }
    /// Each row's resource and its "Search progress" text.
    std::map<std::string, std::string> Ended() const {
        std::map<std::string, std::string> ended;
        for (const auto& row : rows)
            ended[row.resource] = row.progress;
        return ended;
    }

    bool WantsProgress() const override { return true; }
    void RunStarted() override {
        // Target numbers start again with each run; the rows of earlier runs stay.
        firstRow_ = static_cast<int>(rows.size());
        foldersEnded = 0;
        finished = false;
    }
    void TargetsQueued(int count, bool wereDiscovered) override {
        queued = count;
        discovered = wereDiscovered;
    }
    void ActiveWorkers(int count) override { activeWorkers = count; }
    void TargetStarted(int target, TargetKind kind, const std::string& name) override {
        if (target < 0)
            return;
        const auto at = static_cast<std::size_t>(firstRow_ + target);
        if (at >= rows.size())
            rows.resize(at + 1);
        rows[at].resource = name;
        rows[at].kind = kind;
    }
    void TargetProgress(int target, TargetStage stage, const std::string& where) override {
        if (Row* row = rowOf(target)) {
            if (stage == TargetStage::Named)
                row->resource = where;
            else
                setProgress(*row, StageText(stage, where));
        }
    }
    SinkAnswer RowsFound(int target, std::span<const ResultRow> found) override {
        const int first = Table().Count();
        TableSink::RowsFound(target, found);
        appended += static_cast<int>(found.size());
        if (Row* row = rowOf(target))
            row->files += static_cast<int>(found.size());
        Appended(first, static_cast<int>(found.size()));
        return answer;
    }
    void TargetEnded(int target, const TargetEnd& end) override {
        if (Row* row = rowOf(target)) {
            row->ended = true;
            if (row->kind == TargetKind::Folder)
                ++foldersEnded;
            setProgress(*row, TargetEndText(end));
        }
    }
    void RunFinished(const RunTotals& runTotals) override {
        totals = runTotals;
        finished = true;
    }

    /// What RowsFound answers.
    SinkAnswer answer = SinkAnswer::Continue();

protected:
    /// `count` rows were appended to the table, the first at `first`.
    virtual void Appended(int first, int count) {
        (void)first;
        (void)count;
    }

private:
    Row* rowOf(int target) {
        const int at = firstRow_ + target;
        if (target < 0 || at >= static_cast<int>(rows.size()))
            return nullptr;
        return &rows[static_cast<std::size_t>(at)];
    }
    void setProgress(Row& row, const std::string& text) {
        row.progress = text;
        progressLog.push_back(text);
    }
    int firstRow_ = 0;
};

} // namespace ferrisk::test
