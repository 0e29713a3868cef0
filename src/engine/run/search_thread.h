// TSearchThread: the worker that searches one target of a run: a computer (all its disk shares),
// a share or a folder below one, a local folder, or the run's FTP servers. Its target's walks
// (TargetWalks) give it the trees to walk, one after the other: an entry source, its roots and
// the rules its files are matched by. It walks each (with more walker threads when the run's
// thread limit has room and the source allows them, see FolderWalk), has the files tested by a
// FileMatcher and hands the matches to the coordinator on the main thread.
#pragma once

#include "engine/match/file_matcher.h"
#include "engine/plan/run_plan.h"
#include "engine/results/results_table.h"
#include "engine/run/run_sink.h"
#include "engine/run/run_thread.h"
#include "engine/run/target_walks.h"
#include "engine/walk/folder_walk.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ferrisk {

class TSearchThread : public TRunThread {
public:
    /// A worker of `target` (a share, a computer or a local folder) of the run of `plan`, whose
    /// walks are made by MakeFolderWalks with share connections of `shareClients` (none: a share
    /// target cannot be reached). Takes a copy of what the plan asks.
    TSearchThread(RunLink& link, const RunPlan& plan,
                  std::function<std::unique_ptr<ShareClient>()> shareClients, std::string target);
    /// A worker of `kind` whose walks `makeWalks` makes when it starts (the FTP worker).
    TSearchThread(RunLink& link, const RunPlan& plan, Kind kind, std::string target,
                  TargetWalksFactory makeWalks);
    ~TSearchThread() override;

    const std::string& Target() const { return target_; }
    std::string TargetName() const override;

protected:
    void Execute() override;

private:
    /// Walks `site` until done or stopped; the rows go to the coordinator. Returns why the
    /// walk was given up, or an empty text.
    std::string walkSite(const WalkSite& site);
    /// Tells the run's sink where this worker is (when the sink wants progress).
    void progress(TargetStage stage, const std::string& where);
    /// Writes the "Skipped" log line of a file or folder that is left out on its own.
    void logSkipped(const std::string& path, const std::string& why);
    void flushResults();
    /// On the worker's own thread: hands over the rows the walk released and shows the folder
    /// being searched.
    void showWalk(std::vector<ResultRow>& ready, const std::string& folder);
    void maybeFlush();
    void showProgress(const std::string& folder);
    void showPendingProgress();
    /// Called for every block a content test reads: a long file must not hold back the rows
    /// found before it, nor the folder shown in the threads view.
    void keepWindowCurrent();

    std::string target_;
    /// What the files are tested for, filled from the run's question when the worker is made.
    MatchOptions match_;
    TargetWalksFactory makeWalks_;
    std::unique_ptr<TargetWalks> walks_;
    std::string runLabel_;

    FolderWalk* walk_ = nullptr; // while Execute walks
    std::thread::id ownerThread_;
    std::vector<ResultRow> pending_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::chrono::steady_clock::time_point lastProgress_;
    std::string progressFolder_; // the folder being searched
    bool progressShown_ = true;  // whether the threads view shows progressFolder_ yet
};

} // namespace ferrisk
