// The content test over a local file or a byte source.
#include "engine/match/content_test.h"

#include "engine/match/content_search.h"
#include "engine/match/document_content_test.h"
#include "engine/match/fuzzy_file_relevancy.h"
#include "engine/walk/file_byte_source.h"
#include "engine/walk/replayed_byte_source.h"

namespace ferrisk {

namespace {

// Builds a result that carries only the test's answer and, for a fuzzy match, the relevancy text
// that the file's row shows; the cancellation flag and the status are not set.
ContentTestResult Passed(bool passes, std::string relevancy = {}) {
    ContentTestResult result;
    result.passes = passes;
    result.relevancy = std::move(relevancy);
    return result;
}

// Builds a result that carries a read's failure, with `passes` not set, so a caller that checks
// the status first drops the file.
ContentTestResult Failed(const Status& status, bool cancelled) {
    ContentTestResult result;
    result.cancelled = cancelled;
    result.status = status;
    return result;
}

// Only a completed search decides. An offset of 120 passes an inclusive test and fails an
// exclusive one, while -1 does the opposite.
ContentTestResult FromSearch(const TextSearchResult& found, bool inclusive) {
    if (!found.status.ok())
        return Failed(found.status, found.cancelled);
    // An unreadable file is a failure above, never "does not hold the text".
    return Passed(inclusive ? found.offset >= 0 : found.offset < 0);
}

ContentTestResult FromRelevancy(const RelevancyResult& rated) {
    if (!rated.status.ok())
        return Failed(rated.status, rated.cancelled);
    // A rating of 0 means the file is not taken, and the default-built result sets neither
    // `passes` nor a relevancy.
    if (rated.relevancy == 0)
        return {};
    // kLargeFileRelevancy marks a file too large to rate that held the exact text, so it shows
    // "--"; any other rating shows as a percentage, so 87 gives "87%".
    return Passed(true, rated.relevancy == kLargeFileRelevancy
                            ? std::string("--")
                            : std::to_string(rated.relevancy) + "%");
}

ContentTestResult BytesTest(ByteSource& source, const ContentCriteria& criteria,
                            const CancelToken* cancel) {
    // Only an inclusive fuzzy test rates; an exclusive test with `fuzzy` set still searches for
    // the exact text.
    if (criteria.textInclusive && criteria.fuzzy)
        return FromRelevancy(
            FuzzySourceRelevancy(source, criteria.searchText, criteria.minSimilarity, cancel));
    return FromSearch(FindTextInSource(source, criteria.searchText, cancel),
                      criteria.textInclusive);
}

} // namespace

ContentTestResult ContentTestSource(ByteSource& source, const ContentCriteria& criteria,
                                    const CancelToken* cancel, const DocumentReading* documents) {
    // An empty text passes before any byte is read, so the source is left untouched.
    if (criteria.searchText.empty())
        return Passed(true);
    if (documents == nullptr)
        return BytesTest(source, criteria, cancel);
    // The first bytes tell a document; they are read again by whichever test follows.
    ReplayedByteSource replayed(source);
    // A head that cannot be read fails with its reason and is never counted as cancelled.
    if (Status head = replayed.ReadHead(kDocumentHeadSize); !head.ok())
        return Failed(head, false);
    const DocumentKind kind = DetectDocument(documents->fileName, replayed.Head());
    if (kind == DocumentKind::None)
        return BytesTest(replayed, criteria, cancel);
    return DocumentContentTest(replayed, kind, criteria, documents->limits, cancel);
}

ContentTestResult ContentTest(const std::string& path, const ContentCriteria& criteria,
                              const CancelToken* cancel, bool documents) {
    if (criteria.searchText.empty())
        return Passed(true);
    FileByteSource file;
    if (Status opened = file.Open(path); !opened.ok())
        return Failed(opened, false);
    // The path stands in as the file name, and the limits keep their defaults; `reading` outlives
    // the call, so its string_view stays valid.
    const DocumentReading reading{path, {}};
    return ContentTestSource(file, criteria, cancel, documents ? &reading : nullptr);
}

} // namespace ferrisk
