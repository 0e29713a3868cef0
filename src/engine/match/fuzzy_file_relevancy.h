// The fuzzy relevancy of a whole file for a search text: the file's text rated by TextRelevancy,
// and large files only checked for the exact text.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrisk {

/// Files of this size or more are never loaded for the fuzzy rating.
inline constexpr std::int64_t kFuzzyMaxFileSize = 10485760;

/// The relevancy of a large file that holds the exact text.
inline constexpr int kLargeFileRelevancy = 101;

/// The answer of a fuzzy rating. When `status` is ok, `relevancy` is 0 (no match), 1..100 or
/// kLargeFileRelevancy. A file that cannot be opened, and a rating stopped by its cancellation
/// token, give a failed `status` (`cancelled` tells the latter apart).
struct RelevancyResult {
    int relevancy = 0;
    bool cancelled = false;
    Status status;
};

/// The text that the fuzzy rating reads of a file's bytes: everything before the first NUL byte,
/// cut into lines at CR, LF or CR LF, and each line followed by CR LF.
std::string FuzzyFileText(std::string_view bytes);

/// The fuzzy relevancy of the bytes of `source` for `text`. Data of kFuzzyMaxFileSize bytes or
/// more (by the source's size, or by what has been read when the size is unknown) gives
/// kLargeFileRelevancy when it holds `text` exactly (FindTextInSource), else 0. Smaller data is
/// rated with TextRelevancy(text, FuzzyFileText(data), minimum); a rating below `minimum` gives
/// 0. A read failure gives 0. The token (may be null) is checked before each block.
RelevancyResult FuzzySourceRelevancy(ByteSource& source, std::string_view text, int minimum,
                                     const CancelToken* cancel = nullptr);

/// FuzzySourceRelevancy over the local file `path`; a file that cannot be opened is a failure.
RelevancyResult FuzzyFileRelevancy(const std::string& path, std::string_view text, int minimum,
                                   const CancelToken* cancel = nullptr);

} // namespace ferrisk
