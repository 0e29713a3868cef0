// Helpers for tests that run a whole search of a folder tree and read what it logged.
// Header-only.
#pragma once

#include "catalogues/config.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ferrisk::test {

/// Runs `request` with `config` to its end; the coordinator's own table of rows.
inline const ResultStore& SearchToTheEnd(EventLoopDispatcher& dispatcher, TThreadManager& manager,
                                         TConfig& config, const SearchRequest& request) {
    int finished = 0;
    manager.SetConfig(&config);
    manager.OnFinished = [&](TThreadManager&, const std::string&) { ++finished; };
    manager.Start(request);
    dispatcher.WaitUntil([&] { return finished > 0; });
    dispatcher.RunPending();
    return manager.Results();
}

/// The "Skipped: FOLDER/..." lines of the activity log `log`, each from after "FOLDER/" on.
inline std::vector<std::string> SkippedLinesUnder(const std::filesystem::path& log,
                                                  const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    const std::string text = readFile(log);
    const std::string marker = "Skipped: " + folder.string() + "/";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + 1)) {
        std::string line =
            text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace ferrisk::test
