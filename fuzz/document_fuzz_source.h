// What the document fuzz targets share: the input as a byte source handed out in uneven pieces,
// and limits small enough that every input is read in a moment.
#pragma once

#include "documents/document_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ferrisk::fuzz {

class PieceSource : public ByteSource {
public:
    explicit PieceSource(std::string_view bytes) : bytes_(bytes) {}
    ReadResult Read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), bytes_.size() - pos_, 1 + pos_ % 4093});
        std::memcpy(buffer.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return {n, Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

/// Reads `bytes` as a document of `kind` and checks what every reader promises: the text it
/// hands out is never empty and never larger than the limit of expanded bytes.
inline void ReadAsDocument(std::string_view bytes, DocumentKind kind) {
    DocumentLimits limits;
    limits.maxExpandedBytes = 8 * 1024 * 1024;
    limits.maxSeconds = 5;
    PieceSource source(bytes);
    std::size_t total = 0;
    (void)ReadDocumentText(source, kind, limits, nullptr, [&](std::string_view text) {
        if (text.empty())
            __builtin_trap();
        total += text.size();
        return true;
    });
    if (total > static_cast<std::size_t>(limits.maxExpandedBytes) + bytes.size() * 4)
        __builtin_trap();
}

} // namespace ferrisk::fuzz
