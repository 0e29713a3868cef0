// The content test: whether a file is taken for the run's search text (exact or fuzzy, inclusive
// or exclusive), with the relevancy text that a fuzzy match shows.
#pragma once

#include "base/status.h"
#include "documents/document_text.h"
#include "base/byte_source.h"
#include "base/cancel_token.h"

#include <string>
#include <string_view>

namespace ferrisk {

/// The search text and how the run uses it.
struct ContentCriteria {
    std::string searchText;
    bool textInclusive = true; ///< true: the file must hold the text; false: must not
    bool fuzzy = false;        ///< inclusive only: rate by fuzzy similarity
    int minSimilarity = 0;     ///< MINSIMILARITY, in percent
};

/// The answer of the content test. When `status` is ok, `passes` tells whether the file is taken
/// and `relevancy` is the text to show: empty, "--" for a large file that holds the text, or the
/// relevancy followed by "%". A file that cannot be opened or read, or a test stopped by its
/// cancellation token (`cancelled`), gives a failed `status` and never passes. A document that
/// cannot be read as one (over a limit, encrypted, corrupt) sets `documentSkipped` too: the run
/// logs it even where it does not log unreadable files.
struct ContentTestResult {
    bool passes = false;
    std::string relevancy;
    bool cancelled = false;
    Status status;
    bool documentSkipped = false;
};

/// Documents in the content test ("Search inside documents and archives"): a file that
/// DetectDocument takes for a document, by `fileName` and its first bytes, is tested on its text.
struct DocumentReading {
    std::string_view fileName;
    DocumentLimits limits;
};

/// Bytes read from the start of a file to tell a document by its signature.
inline constexpr std::size_t kDocumentHeadSize = 4096;

/// The content test of the local file `path`:
/// - empty search text: passes without reading the file;
/// - inclusive, exact: passes when the text occurs (FindTextInFile);
/// - inclusive, fuzzy: passes when FuzzyFileRelevancy is not 0;
/// - exclusive (fuzzy or not): passes when the text does not occur exactly.
///
/// With `documents` true, a document is tested on its text (DocumentContentTest).
ContentTestResult ContentTest(const std::string& path, const ContentCriteria& criteria,
                              const CancelToken* cancel = nullptr, bool documents = false);

/// The same test over bytes read from `source` (a share file, a download). With `documents`
/// given, a document is tested on its text; every other file as without it.
ContentTestResult ContentTestSource(ByteSource& source, const ContentCriteria& criteria,
                                    const CancelToken* cancel = nullptr,
                                    const DocumentReading* documents = nullptr);

} // namespace ferrisk
