// The content test over a local file or a byte source.
#include "engine/content_test.h"

#include "engine/content_search.h"
#include "engine/file_byte_source.h"
#include "engine/fuzzy_file_relevancy.h"

namespace ferrisk {

namespace {

// Inclusive passes when the text was found (offset 0 or more); exclusive passes when it was not. A
// failed search never passes and keeps its cancelled flag and status.
ContentTestResult FromSearch(const TextSearchResult& found, bool inclusive) {
    if (!found.status.ok())
        return {false, {}, found.cancelled, found.status};
    // An unreadable file is a failure above, never "does not hold the text".
    return {inclusive ? found.offset >= 0 : found.offset < 0, {}, false, Status::Ok()};
}

ContentTestResult FromRelevancy(const RelevancyResult& rated) {
    if (!rated.status.ok())
        return {false, {}, rated.cancelled, rated.status};
    // A relevancy of 0 does not pass and shows nothing.
    if (rated.relevancy == 0)
        return {};
    // A large file shows "--"; any other value is shown as a percentage, 73 as "73%".
    const std::string text = rated.relevancy == kLargeFileRelevancy
                                 ? std::string("--")
                                 : std::to_string(rated.relevancy) + "%";
    return {true, text, false, Status::Ok()};
}

} // namespace

ContentTestResult ContentTestSource(ByteSource& source, const ContentCriteria& criteria,
                                    const CancelToken* cancel) {
    // An empty search text passes every source without reading it.
    if (criteria.searchText.empty())
        return {true, {}, false, Status::Ok()};
    // Fuzzy rating applies only to inclusive tests; an exclusive test with fuzzy set uses the
    // exact search.
    if (criteria.textInclusive && criteria.fuzzy)
        return FromRelevancy(
            FuzzySourceRelevancy(source, criteria.searchText, criteria.minSimilarity, cancel));
    return FromSearch(FindTextInSource(source, criteria.searchText, cancel),
                      criteria.textInclusive);
}

ContentTestResult ContentTest(const std::string& path, const ContentCriteria& criteria,
                              const CancelToken* cancel) {
    // Checked before opening, so with no search text even a missing file passes.
    if (criteria.searchText.empty())
        return {true, {}, false, Status::Ok()};
    FileByteSource file;
    if (Status opened = file.Open(path); !opened.ok())
        return {false, {}, false, opened};
    return ContentTestSource(file, criteria, cancel);
}

} // namespace ferrisk
