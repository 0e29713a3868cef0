// Fuzz target: the exact content search and the fuzzy relevancy over arbitrary bytes. Input: the
// search text, NUL, the file's bytes; the exact search, fed in uneven pieces, is checked against
// a search of the whole stream folded at once.
#include "base/byte_source.h"
#include "base/utf8_fold.h"
#include "engine/match/content_search.h"
#include "engine/match/fuzzy_similarity.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Serves the bytes in small, uneven pieces so block boundaries fall everywhere.
class PieceSource : public ferrisk::ByteSource {
public:
    explicit PieceSource(std::string_view bytes) : bytes_(bytes) {}
    ferrisk::ReadResult Read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), bytes_.size() - pos_, 1 + pos_ % 7});
        std::memcpy(buffer.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return {n, ferrisk::Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view text = input.substr(0, split);
    const std::string_view bytes = input.substr(split + 1);
    PieceSource source(bytes);
    const auto result = ferrisk::FindTextInSource(source, text);
    // Reference: the first occurrence of the folded text in the whole stream folded at once.
    if (result.status.ok()) {
        const auto at = ferrisk::FoldUtf8(bytes).find(ferrisk::FoldUtf8(text));
        const std::int64_t expected =
            text.empty() || at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
        if (result.offset != expected)
            std::abort();
    }
    (void)ferrisk::TextRelevancy(text, bytes, 0);
    return 0;
}
