// The exact content search over a byte source or a local file.
#include "engine/match/content_search.h"

#include "engine/match/text_scanner.h"
#include "engine/walk/file_byte_source.h"

#include <vector>

namespace ferrisk {

TextSearchResult FindTextInSource(ByteSource& source, std::string_view text,
                                  const CancelToken* cancel) {
    if (text.empty())
        return {};
    TextScanner scanner(text);
    // Each read costs a system call (or a round trip to a share's helper): large reads, reused
    // by the thread, keep that cost small. Where a match lies does not depend on the size of
    // the pieces the scanner is fed.
    thread_local std::vector<char> buffer(kSearchReadSize);
    for (;;) {
        if (IsCancelled(cancel))
            return {-1, true, Status::Error("The search was cancelled")};
        const ReadResult read = source.Read(buffer);
        if (!read.status.ok())
            return {-1, false, read.status};
        if (read.count == 0)
            break;
        if (scanner.Feed(std::string_view(buffer.data(), read.count)))
            return {scanner.MatchOffset(), false, Status::Ok()};
    }
    scanner.Finish();
    return {scanner.MatchOffset(), false, Status::Ok()};
}

TextSearchResult FindTextInFile(const std::string& path, std::string_view text,
                                const CancelToken* cancel) {
    if (text.empty() || path.empty())
        return {};
    FileByteSource file;
    if (Status opened = file.Open(path); !opened.ok())
        return {-1, false, opened};
    return FindTextInSource(file, text, cancel);
}

} // namespace ferrisk
