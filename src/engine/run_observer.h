// RunObserver: what an interactive search run shows in the main window (status line, progress
// bar, one row per worker, new result rows). The desktop application implements it; the
// command-line tool may. All calls come on the main thread.
#pragma once

#include <string>

namespace ferrisk {

/// Columns of a worker's row in the threads view.
enum class ThreadColumn {
    Resource,       ///< the row caption: the worker's target ("ftp://host" for the FTP worker)
    SearchProgress, ///< "Get Resources", the folder being searched, "Stopped (...)"
    Files,          ///< files found by the worker, in decimal
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    /// Status line panel 0 (what the run does), 1 ("Active threads: N") or 2.
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressVisible(bool visible) = 0;

    /// Appends a row to the threads view with an empty caption, an empty progress text and "0"
    /// files; returns its index. Rows stay until the window clears them, so indexes keep
    /// growing from run to run.
    virtual int AddThreadRow() = 0;
    virtual void SetThreadRow(int row, ThreadColumn column, const std::string& text) = 0;

    /// `count` rows were appended to the interactive results table, the first at `firstRow`
    /// (0-based position in the table).
    virtual void ResultsAppended(int firstRow, int count) = 0;

    /// The worker of threads view row `row` has ended: `error` is empty when its target was
    /// searched to the end, else why not (the text its row shows between "Stopped (" and ")").
    /// Called right after that row's "Stopped (...)" text is set, so that a program can tell
    /// the outcome without reading the text back.
    virtual void TargetEnded(int row, const std::string& error) {
        (void)row;
        (void)error;
    }
};

} // namespace ferrisk
