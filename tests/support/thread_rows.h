// ThreadRows: a run observer that keeps only the threads view's rows (resource, progress, files),
// for tests that check how each target of a run ended. Header-only.
#pragma once

#include "engine/run_observer.h"

#include <map>
#include <string>
#include <vector>

namespace ferrisk::test {

class ThreadRows : public RunObserver {
public:
    void SetStatusText(int, const std::string&) override {}
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressVisible(bool) override {}
    int AddThreadRow() override {
        rows.push_back({"", "", "0"});
        return static_cast<int>(rows.size()) - 1;
    }
    void SetThreadRow(int row, ThreadColumn column, const std::string& text) override {
        rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
    }
    void ResultsAppended(int, int) override {}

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

    std::vector<std::vector<std::string>> rows;
};

} // namespace ferrisk::test
