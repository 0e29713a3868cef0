// DocumentContentTest: TextScanner and TextRelevancy fed with the text of a document.
#include "engine/match/document_content_test.h"

#include "documents/document_helper_pool.h"
#include "engine/match/fuzzy_file_relevancy.h"
#include "engine/match/fuzzy_similarity.h"
#include "engine/match/text_scanner.h"

#include <string>

namespace ferrisk {

namespace {

// When the token is set, the reader's failure is taken as the cancellation, so the file is not
// logged as a skipped document; otherwise the reader's reason is kept, with `documentSkipped` set.
ContentTestResult Failed(const Status& read, const CancelToken* cancel) {
    ContentTestResult result;
    if (IsCancelled(cancel)) {
        result.cancelled = true;
        result.status = Status::Error("The search was cancelled");
    } else {
        result.documentSkipped = true;
        result.status = read;
    }
    return result;
}

} // namespace

ContentTestResult DocumentContentTest(ByteSource& source, DocumentKind kind,
                                      const ContentCriteria& criteria, const DocumentLimits& limits,
                                      const CancelToken* cancel) {
    ContentTestResult result;
    TextScanner scanner(criteria.searchText);
    bool found = false;
    // Inclusive exact tests and all exclusive tests, fuzzy or not, only look for the exact text.
    if (!criteria.textInclusive || !criteria.fuzzy) {
        const Status read =
            ReadDocumentIsolated(source, kind, limits, cancel, [&](std::string_view text) {
                found = scanner.Feed(text);
                return !found; // the first match decides
            });
        if (!read.ok())
            return Failed(read, cancel);
        // Finish runs only when no piece matched, and it settles the search at the end of the
        // text.
        found = found || scanner.Finish();
        // An inclusive test passes when the text is found, and an exclusive one when it is not.
        result.passes = criteria.textInclusive == found;
        return result;
    }

    // Fuzzy: the document's text is rated as a whole, as a plain file's bytes are; text too large
    // to rate is searched for the exact text, as a large file is.
    std::string text;
    bool large = false;
    const Status read =
        ReadDocumentIsolated(source, kind, limits, cancel, [&](std::string_view piece) {
            if (large) {
                found = scanner.Feed(piece);
                return !found;
            }
            text.append(piece);
            // Once the gathered text reaches kFuzzyMaxFileSize, it is fed to the scanner in one
            // piece and freed, and later pieces go straight to the scanner, which keeps memory
            // near that limit.
            if (static_cast<std::int64_t>(text.size()) >= kFuzzyMaxFileSize) {
                large = true;
                found = scanner.Feed(text);
                text.clear();
                text.shrink_to_fit();
                return !found;
            }
            return true;
        });
    if (!read.ok())
        return Failed(read, cancel);
    int relevancy = 0;
    if (large) {
        relevancy = found || scanner.Finish() ? kLargeFileRelevancy : 0;
    } else {
        // The rating stops at the first NUL, so "abc\0def" is rated as "abc"; with no NUL, find
        // gives npos and the whole text is rated.
        const int rated =
            TextRelevancy(criteria.searchText, std::string_view(text).substr(0, text.find('\0')),
                          criteria.minSimilarity, cancel);
        // A rating cut short by cancellation is not used; Failed reports the cancellation.
        if (IsCancelled(cancel))
            return Failed(read, cancel);
        // A rating below the minimum counts as no match: with a minimum of 70, a rating of 65
        // gives 0.
        relevancy = rated >= criteria.minSimilarity ? rated : 0;
    }
    if (relevancy == 0)
        return result;
    result.passes = true;
    result.relevancy =
        relevancy == kLargeFileRelevancy ? std::string("--") : std::to_string(relevancy) + "%";
    return result;
}

} // namespace ferrisk
