// What a content test asks (the search text and how the run uses it) and what it answers.
#pragma once

#include "base/status.h"

#include <string>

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

} // namespace ferrisk
