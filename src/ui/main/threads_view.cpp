// ThreadsViewSink.
#include "ui/main/threads_view.h"

#include "engine/results/result_store.h"
#include "engine/run/run_texts.h"

namespace ferrisk {

// Returns a pointer into targets_, which stays valid only until TargetStarted resizes the vector;
// a negative or too-large number gives null, so every event for an unknown target is ignored.
ThreadsViewSink::Target* ThreadsViewSink::targetAt(int target) {
    if (target < 0 || target >= static_cast<int>(targets_.size()))
        return nullptr;
    return &targets_[static_cast<std::size_t>(target)];
}

int ThreadsViewSink::RowOf(int target) const {
    if (target < 0 || target >= static_cast<int>(targets_.size()))
        return -1;
    return targets_[static_cast<std::size_t>(target)].row;
}

// Counts only targets that got a row: a slot that resize made for a skipped number keeps row -1
// and the default Folder kind, so it is left out.
int ThreadsViewSink::FolderTargets() const {
    int count = 0;
    for (const Target& t : targets_)
        if (t.row >= 0 && t.kind == TargetKind::Folder)
            ++count;
    return count;
}

// The values go into the public fields before the view call, so tests read the same numbers that
// the window shows.
void ThreadsViewSink::progress(int maximum, int position, bool visible) {
    progressMaximum = maximum;
    progressPosition = position;
    progressVisible = visible;
    ShowProgress(maximum, position, visible);
}

void ThreadsViewSink::RunStarted() {
    // Target numbers start again with each run; the rows of earlier runs stay in the view.
    targets_.clear();
    // A new run lists its own first kNotSearchedRows files and makes a fresh count row; the
    // previous run's count row stays in the view unchanged.
    notSearched_ = 0;
    moreRow_ = -1;
    progressVisible = false;
    // Only panel 2 is cleared here; panels 0 and 1 get new text from TargetsQueued and
    // ActiveWorkers.
    SetStatus(2, "");
}

void ThreadsViewSink::TargetsQueued(int count, bool discovered) {
    SetStatus(0, TargetsQueuedText(count, discovered));
    // Restarts the bar at 0 of `count` and keeps its visibility, so after RunStarted it stays
    // hidden until a folder target ends.
    progress(count, 0, progressVisible);
}

void ThreadsViewSink::ActiveWorkers(int count) { SetStatus(1, ActiveThreadsText(count)); }

void ThreadsViewSink::TargetStarted(int target, TargetKind kind, const std::string& name) {
    if (target < 0)
        return;
    // Numbers may come with gaps or out of order: if target 3 comes first, the vector grows to 4
    // and slots 0 to 2 keep row -1.
    if (target >= static_cast<int>(targets_.size()))
        targets_.resize(static_cast<std::size_t>(target) + 1);
    Target& t = targets_[static_cast<std::size_t>(target)];
    // A target started again gets a new row; its old row stays in the view but is no longer
    // updated, and its file count carries on.
    t.row = AddRow();
    t.kind = kind;
    if (!name.empty())
        SetRow(t.row, ThreadColumn::Resource, name);
}

void ThreadsViewSink::TargetProgress(int target, TargetStage stage, const std::string& where) {
    const Target* t = targetAt(target);
    if (!t)
        return;
    if (stage == TargetStage::Named)
        SetRow(t->row, ThreadColumn::Resource, where);
    else
        SetRow(t->row, ThreadColumn::SearchProgress, StageText(stage, where));
}

SinkAnswer ThreadsViewSink::RowsFound(int target, std::span<const ResultRow> found) {
    // The table size before the base class appends gives the index of the first new row: 10 rows
    // before and 13 after give Appended(10, 3).
    const int first = Table().Count();
    (void)TableSink::RowsFound(target, found);
    Appended(first, Table().Count() - first);
    if (Target* t = targetAt(target)) {
        // A slot that never started still counts its files, but SetRow ignores its row -1.
        t->files += static_cast<int>(found.size());
        SetRow(t->row, ThreadColumn::Files, std::to_string(t->files));
    }
    // The base class's answer is dropped; the run is always told to go on.
    return SinkAnswer::Continue();
}

void ThreadsViewSink::TargetEnded(int target, const TargetEnd& end) {
    const Target* t = targetAt(target);
    if (!t)
        return;
    // The bar counts the targets of folder workers; it hides when the last one ended.
    if (t->kind == TargetKind::Folder) {
        // One step per ended folder target: with a maximum of 4, the first three ends keep the bar
        // shown and the fourth hides it.
        const int position = progressPosition + 1;
        progress(progressMaximum, position, position != progressMaximum);
    }
    SetRow(t->row, ThreadColumn::SearchProgress, TargetEndText(end));
}

void ThreadsViewSink::FileNotSearched(int, const std::string& path, const std::string& why) {
    ++notSearched_;
    // The first 200 such files each get a row; the 201st creates the count row, which later calls
    // rewrite, so the 203rd shows "3 more files not searched".
    if (notSearched_ <= kNotSearchedRows) {
        const int row = AddRow();
        SetRow(row, ThreadColumn::Resource, path);
        SetRow(row, ThreadColumn::SearchProgress, "Not searched: " + why);
        // Clears the "0" that AddRow puts into the files column.
        SetRow(row, ThreadColumn::Files, "");
        return;
    }
    if (moreRow_ < 0) {
        moreRow_ = AddRow();
        SetRow(moreRow_, ThreadColumn::Files, "");
    }
    const int more = notSearched_ - kNotSearchedRows;
    SetRow(moreRow_, ThreadColumn::Resource,
           std::to_string(more) + (more == 1 ? " more file" : " more files") +
               " not searched (the activity log lists them when it is on)");
}

int ThreadsViewSink::AddRow() {
    // The three texts follow ThreadColumn's order: resource, progress, files.
    rows.push_back({"", "", "0"});
    return static_cast<int>(rows.size()) - 1;
}

void ThreadsViewSink::SetRow(int row, ThreadColumn column, const std::string& text) {
    // Row -1, the row of a target that never started, is ignored here.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

void ThreadsViewSink::SetStatus(int panel, const std::string& text) {
    if (panel >= 0 && panel < static_cast<int>(status.size()))
        status[static_cast<std::size_t>(panel)] = text;
}

// The default view draws nothing; the bar's state is kept only in the progress fields that
// progress() sets.
void ThreadsViewSink::ShowProgress(int, int, bool) {}

} // namespace ferrisk
