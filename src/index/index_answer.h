// AnswerFromIndex: a search answered from the file index instead of a walk, told to a run sink
// as a run would tell it, so the window and ferrisk-cli show and print it as they do a walk's.
#pragma once

#include "engine/cancel_token.h"
#include "engine/search_request.h"
#include "index/file_index.h"

#include <functional>

namespace ferrisk {

/// What an answer from the index leaves to say.
struct IndexAnswerSummary {
    int files = 0;
    std::int64_t bytes = 0;
    /// The oldest last-seen time of the files answered (seconds since 1970); 0 for none.
    std::int64_t oldestSeen = 0;
    /// Files that passed the masks and the filter but whose content was not tested, because
    /// only local files are opened from the index (shares and FTP servers are searched live).
    int contentNotTested = 0;
};

/// Answers `request` from `store` into `sink`: RunStarted, the rows in batches (target 0),
/// RunFinished. Masks and `filter` are tested on what the index holds; a search text is then
/// tested on each local file that passes, read from the disk now. `within` limits the answer to
/// files below those folders. `onAnswer`, when set, sees every row answered with its folder's
/// last-seen time.
Status AnswerFromIndex(IndexStore& store, const SearchRequest& request,
                       const SearchFilterValues* filter, int minSimilarity,
                       const std::vector<std::string>& within, RunSink& sink,
                       IndexAnswerSummary& summary, const CancelToken* cancel = nullptr,
                       const std::function<void(const ResultRow&, std::int64_t lastSeen)>&
                           onAnswer = {});

/// How old `seenAt` is at `now`, in words: "12 seconds", "5 minutes", "3 hours", "2 days".
std::string AgeText(std::int64_t seenAt, std::int64_t now);

} // namespace ferrisk
