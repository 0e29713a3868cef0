// The content test of a document: the exact search and the fuzzy rating run on the document's
// text (its words, as a reader sees them) instead of its stored bytes.
#pragma once

#include "documents/document_text.h"
#include "engine/match/content_criteria.h"

namespace ferrisk {

/// The content test of the document of `kind` read from `source` (from its first byte), by the
/// rules of ContentTestSource applied to the document's text: inclusive exact and exclusive
/// searches look for the text in it, and the fuzzy rating rates it (text of kFuzzyMaxFileSize
/// bytes or more is only searched exactly, giving kLargeFileRelevancy when it holds the text).
/// A document that cannot be read (over a limit, encrypted, corrupt) fails with the reader's
/// reason and `documentSkipped` set; it never passes, whether the search is inclusive or not.
ContentTestResult DocumentContentTest(ByteSource& source, DocumentKind kind,
                                      const ContentCriteria& criteria, const DocumentLimits& limits,
                                      const CancelToken* cancel);

} // namespace ferrisk
