// The exact content search: the first place where a text occurs in a file, ignoring letter case.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrisk {

/// Bytes asked of the source per read by the fuzzy test.
inline constexpr std::size_t kSearchBlockSize = 32768;
/// Bytes asked for by one read of the exact search.
inline constexpr std::size_t kSearchReadSize = 256 * 1024;

/// The answer of an exact search. When `status` is ok, `offset` is the byte offset of the first
/// match or -1 for "not found". A file that cannot be opened or read, and a search stopped by its
/// cancellation token, give a failed `status` (`cancelled` tells the latter apart) and no answer.
struct TextSearchResult {
    std::int64_t offset = -1;
    bool cancelled = false;
    Status status;

    /// True when the search completed and found the text.
    bool found() const { return status.ok() && offset >= 0; }
};

/// Searches `text` in the bytes of `source`, read in blocks of kSearchReadSize bytes; the token
/// (may be null) is checked before each block. ASCII letters compare regardless of case, and so
/// do other letters whose simple case folding keeps their UTF-8 length; other bytes compare as
/// themselves. A match never spans a NUL byte, and one that crosses a block boundary is found.
/// Texts of any length work: the overlap between blocks is kept in memory, so a text of 32 768
/// bytes or more needs no larger block. An empty text is never found.
TextSearchResult FindTextInSource(ByteSource& source, std::string_view text,
                                  const CancelToken* cancel = nullptr);

/// FindTextInSource over the local file `path`. An empty text or an empty path gives -1; a file
/// that cannot be opened gives a failure, not "not found".
TextSearchResult FindTextInFile(const std::string& path, std::string_view text,
                                const CancelToken* cancel = nullptr);

} // namespace ferrisk
