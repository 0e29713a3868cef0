// ThreadsViewSink: a run's events as the main window shows them: the status line's panels, the
// progress bar over the targets, and one row per worker with its target, its progress and the
// files it found. It keeps what it shows (tests read it); the window overrides the view
// functions to put the same texts into its widgets.
#pragma once

#include "engine/run/run_sink.h"

#include <array>
#include <string>
#include <vector>

namespace ferrisk {

/// Columns of a worker's row in the threads view.
enum class ThreadColumn {
    Resource,       ///< the worker's target ("ftp://host" for the FTP worker)
    SearchProgress, ///< "Get Resources", the folder being searched, "Stopped (...)"
    Files,          ///< files found by the worker, in decimal
};

class ThreadsViewSink : public TableSink {
public:
    ThreadsViewSink() = default;
    /// Found rows are appended to `table` (the window's results table).
    explicit ThreadsViewSink(ResultStore& table) : TableSink(table) {}

    bool WantsProgress() const override { return true; }
    void RunStarted() override;
    void TargetsQueued(int count, bool discovered) override;
    void ActiveWorkers(int count) override;
    void TargetStarted(int target, TargetKind kind, const std::string& name) override;
    void TargetProgress(int target, TargetStage stage, const std::string& where) override;
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override;
    void TargetEnded(int target, const TargetEnd& end) override;
    /// A row of its own per file not searched: its path, and "Not searched: " with why. After
    /// kNotSearchedRows of them, one more row counts the rest.
    void FileNotSearched(int target, const std::string& path, const std::string& why) override;
    static constexpr int kNotSearchedRows = 200;

    /// What the default view functions keep: the rows (resource, progress, files), the status
    /// panels and the progress bar.
    std::vector<std::array<std::string, 3>> rows;
    std::array<std::string, 3> status;
    int progressMaximum = 0;
    int progressPosition = 0;
    bool progressVisible = false;

    /// The threads view row of a run's target, -1 when it has none.
    int RowOf(int target) const;
    /// Number of folder targets (shares, computers, local folders) the run started so far.
    int FolderTargets() const;

protected:
    // The view: the window puts these into its widgets instead.
    /// Appends an empty row ("0" files) and returns its index.
    virtual int AddRow();
    virtual void SetRow(int row, ThreadColumn column, const std::string& text);
    virtual void SetStatus(int panel, const std::string& text);
    virtual void ShowProgress(int maximum, int position, bool visible);
    /// `count` rows were appended to the table, the first at `first`.
    virtual void Appended(int first, int count) {
        (void)first;
        (void)count;
    }

private:
    struct Target {
        int row = -1;
        TargetKind kind = TargetKind::Folder;
        int files = 0;
    };
    Target* targetAt(int target);
    void progress(int maximum, int position, bool visible);

    std::vector<Target> targets_;
    int notSearched_ = 0;   // files not searched in this run
    int moreRow_ = -1;      // the row that counts those past kNotSearchedRows
};

} // namespace ferrisk
