// The fuzzy relevancy of a file: its size decides between the fuzzy rating of its text and the
// exact search.
#include "engine/match/fuzzy_file_relevancy.h"

#include "engine/match/content_search.h"
#include "engine/match/fuzzy_similarity.h"
#include "engine/match/text_scanner.h"
#include "engine/walk/file_byte_source.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace ferrisk {

namespace {

RelevancyResult Cancelled() {
    return {0, true, Status::Error("The search was cancelled")};
}

// Finishes an exact search of data too large to rate: `head` has been read already, the rest
// comes from the source.
RelevancyResult LargeData(ByteSource& source, std::string_view text, std::string_view head,
                          const CancelToken* cancel) {
    TextScanner scanner(text);
    bool found = scanner.Feed(head);
    std::vector<char> buffer(kSearchBlockSize);
    while (!found) {
        if (IsCancelled(cancel))
            return Cancelled();
        const ReadResult read = source.Read(buffer);
        // A failure after the size is known rates the file 0.
        if (!read.status.ok())
            return {};
        if (read.count == 0) {
            found = scanner.Finish();
            break;
        }
        found = scanner.Feed(std::string_view(buffer.data(), read.count));
    }
    return {found ? kLargeFileRelevancy : 0, false, Status::Ok()};
}

// The bytes of the file being rated, in memory that a thread reuses from file to file.
class HeldBytes {
public:
    /// Room for `more` bytes after the first `have`, which are kept.
    char* Room(std::size_t have, std::size_t more) {
        if (have + more > capacity_) {
            const std::size_t capacity = std::max(have + more, 2 * capacity_);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            if (have > 0)
                std::memcpy(bigger.get(), bytes_.get(), have);
            bytes_ = std::move(bigger);
            capacity_ = capacity;
        }
        return bytes_.get() + have;
    }
    const char* Data() const { return bytes_.get(); }
    /// Lets go of the memory of an unusually large file.
    void Trim() {
        if (capacity_ > kKept) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

private:
    static constexpr std::size_t kKept = 2 << 20;
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

} // namespace

std::string FuzzyFileText(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            out.append(bytes.substr(pos));
            out.append("\r\n");
            break;
        }
        out.append(bytes.substr(pos, end - pos));
        out.append("\r\n");
        pos = end + 1;
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return out;
}

RelevancyResult FuzzySourceRelevancy(ByteSource& source, std::string_view text, int minimum,
                                     const CancelToken* cancel) {
    const std::optional<std::int64_t> size = source.Size();
    if (size && *size >= kFuzzyMaxFileSize) {
        const TextSearchResult found = FindTextInSource(source, text, cancel);
        if (found.cancelled)
            return Cancelled();
        return {found.found() ? kLargeFileRelevancy : 0, false, Status::Ok()};
    }

    // The bytes are read straight into memory that the thread keeps for its next file, in large
    // reads (each one a system call or a round trip to a share's helper).
    thread_local HeldBytes held;
    std::size_t have = 0;
    for (;;) {
        if (IsCancelled(cancel))
            return Cancelled();
        char* room = held.Room(have, kSearchReadSize);
        const ReadResult read = source.Read(std::span<char>(room, kSearchReadSize));
        if (!read.status.ok())
            return {};
        if (read.count == 0)
            break;
        const std::string_view block(room, read.count);
        have += read.count;
        // The size may be unknown or the file may have grown: never hold 10 MiB or more.
        if (static_cast<std::int64_t>(have) >= kFuzzyMaxFileSize) {
            const RelevancyResult large =
                LargeData(source, text, std::string_view(held.Data(), have), cancel);
            held.Trim();
            return large;
        }
        // With the size known the text ends at the first NUL, so the rest need not be read.
        if (size && block.find('\0') != std::string_view::npos)
            break;
    }
    // The text is read up to its first NUL. Its lines, joined again with CR LF (FuzzyFileText),
    // have exactly the words of the bytes themselves, since line ends separate words either
    // way: so the bytes are rated without a copy.
    const std::string_view data(held.Data(), have);
    const int r = TextRelevancy(text, data.substr(0, data.find('\0')), minimum, cancel);
    held.Trim();
    if (IsCancelled(cancel))
        return Cancelled();
    return {r >= minimum ? r : 0, false, Status::Ok()};
}

RelevancyResult FuzzyFileRelevancy(const std::string& path, std::string_view text, int minimum,
                                   const CancelToken* cancel) {
    FileByteSource file;
    if (Status opened = file.Open(path); !opened.ok())
        return {0, false, opened};
    return FuzzySourceRelevancy(file, text, minimum, cancel);
}

} // namespace ferrisk
