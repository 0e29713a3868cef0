// A search answered from the file index, with content tests on the local files it names.
#include "index/index_answer.h"

#include "engine/content_test.h"
#include "engine/split_list.h"

namespace ferrisk {
namespace {

constexpr std::size_t kBatch = 512;

bool IsLocalFolder(const std::string& folder) { return folder.starts_with("/"); }

} // namespace

Status AnswerFromIndex(IndexStore& store, const SearchRequest& request,
                       const SearchFilterValues* filter, int minSimilarity,
                       const std::vector<std::string>& within, RunSink& sink,
                       IndexAnswerSummary& summary, const CancelToken* cancel,
                       const std::function<void(const ResultRow&, std::int64_t)>& onAnswer) {
    summary = {};
    IndexQuery query;
    query.masks = request.masks;
    query.masksInclusive = request.masksInclusive;
    query.filter = filter;
    query.within = within;
    ContentCriteria content;
    content.searchText = TrimBlanks(request.searchText);
    content.textInclusive = request.textInclusive;
    content.fuzzy = request.fuzzy;
    content.minSimilarity = minSimilarity;

    sink.RunStarted();
    std::vector<ResultRow> batch;
    const auto flush = [&] {
        if (!batch.empty())
            sink.RowsFound(0, batch);
        batch.clear();
    };
    const Status searched = SearchIndex(store, query, [&](const IndexAnswer& answer) {
        if (IsCancelled(cancel))
            return false;
        ResultRow row = answer.row;
        if (!content.searchText.empty()) {
            if (!IsLocalFolder(answer.file->folder)) {
                ++summary.contentNotTested;
                return true;
            }
            const ContentTestResult tested = ContentTest(row.filename, content, cancel);
            if (!tested.status || !tested.passes)
                return true; // gone, unreadable or without the text now
            row.relevancy = tested.relevancy;
        }
        ++summary.files;
        summary.bytes += row.size;
        if (summary.oldestSeen == 0 || answer.file->lastSeen < summary.oldestSeen)
            summary.oldestSeen = answer.file->lastSeen;
        if (onAnswer)
            onAnswer(row, answer.file->lastSeen);
        batch.push_back(std::move(row));
        if (batch.size() >= kBatch)
            flush();
        return true;
    });
    flush();
    RunTotals totals;
    totals.files = summary.files;
    totals.bytes = summary.bytes;
    totals.stopped = IsCancelled(cancel);
    sink.RunFinished(totals);
    return searched;
}

std::string AgeText(std::int64_t seenAt, std::int64_t now) {
    const std::int64_t age = now > seenAt ? now - seenAt : 0;
    const auto words = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (age < 120)
        return words(age, "second");
    if (age < 2 * 3600)
        return words(age / 60, "minute");
    if (age < 2 * 86400)
        return words(age / 3600, "hour");
    return words(age / 86400, "day");
}

} // namespace ferrisk
