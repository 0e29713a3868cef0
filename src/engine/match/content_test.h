// The content test: whether a file is taken for the run's search text (exact or fuzzy, inclusive
// or exclusive), with the relevancy text that a fuzzy match shows.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "documents/document_text.h"
#include "engine/match/content_criteria.h"

#include <string>
#include <string_view>

namespace ferrisk {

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
