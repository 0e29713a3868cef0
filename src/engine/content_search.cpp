// The exact content search over a byte source or a local file.
#include "engine/content_search.h"

#include "engine/file_byte_source.h"
#include "engine/text_scanner.h"

#include <vector>

namespace ferrisk {

TextSearchResult FindTextInSource(ByteSource& source, std::string_view text,
                                  const CancelToken* cancel) {
    // An empty text returns the default result without reading the source.
    if (text.empty())
        return {};
    TextScanner scanner(text);
    std::vector<char> buffer(kSearchBlockSize);
    for (;;) {
        // Cancellation is looked at before each block is read, so it takes effect between blocks.
        if (IsCancelled(cancel))
            return {-1, true, Status::Error("The search was cancelled")};
        const ReadResult read = source.Read(buffer);
        if (!read.status.ok())
            return {-1, false, read.status};
        if (read.count == 0)
            break;
        // The search stops at the first block in which the scanner reports a match; the rest of
        // the source is not read.
        if (scanner.Feed(std::string_view(buffer.data(), read.count)))
            return {scanner.MatchOffset(), false, Status::Ok()};
    }
    // At the end of the source the scanner is finished before its offset is taken, whether or not
    // a match was found.
    scanner.Finish();
    return {scanner.MatchOffset(), false, Status::Ok()};
}

TextSearchResult FindTextInFile(const std::string& path, std::string_view text,
                                const CancelToken* cancel) {
    // No file is opened for an empty text or path.
    if (text.empty() || path.empty())
        return {};
    FileByteSource file;
    if (Status opened = file.Open(path); !opened.ok())
        return {-1, false, opened};
    return FindTextInSource(file, text, cancel);
}

} // namespace ferrisk
