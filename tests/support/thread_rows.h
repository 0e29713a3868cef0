// ThreadRows: a sink that keeps the threads view's rows (resource, progress, files) as the window
// shows them, for tests that check how each target of a run ended. Header-only.
#pragma once

#include "engine/run/threads_view.h"

#include <map>
#include <string>
#include <vector>

namespace ferrisk::test {

class ThreadRows : public ThreadsViewSink {
public:
    ThreadRows() = default;
    /// Found rows go to `table`.
    explicit ThreadRows(ResultStore& table) : ThreadsViewSink(table) {}

    /// The "Search progress" text of every row, in row order.
    std::vector<std::string> Progress() const {
        std::vector<std::string> progress;
        for (const auto& row : rows)
            progress.push_back(row[static_cast<int>(ThreadColumn::SearchProgress)]);
        return progress;
    }
    /// Each row's resource and its "Search progress" text.
    std::map<std::string, std::string> Ended() const {
        std::map<std::string, std::string> ended;
        for (const auto& row : rows)
            ended[row[static_cast<int>(ThreadColumn::Resource)]] =
                row[static_cast<int>(ThreadColumn::SearchProgress)];
        return ended;
    }
};

} // namespace ferrisk::test
