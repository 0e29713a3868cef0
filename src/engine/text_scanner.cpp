// TextScanner: incremental case-insensitive search.
//
// Each block is folded (lengths kept, so offsets stay those of the file) and appended to a window
// that still holds the last (text length - 1) folded bytes of the blocks before: every match that
// crosses a block boundary lies inside that window. Keeping the overlap in memory instead of
// reading it again means a text of any length makes progress, also one longer than a block.
#include "engine/text_scanner.h"

#include "engine/utf8_fold.h"

#include <cstring> // memmem, a glibc extension with a linear-time worst case

namespace ferrisk {

TextScanner::TextScanner(std::string_view text)
    : text_(FoldUtf8(text)),
      searchable_(!text.empty() && text.find('\0') == std::string_view::npos) {}

bool TextScanner::Feed(std::string_view bytes) {
    if (match_ >= 0 || !searchable_ || bytes.empty())
        return match_ >= 0;
    std::string raw;
    std::string_view input = bytes;
    if (!pending_.empty()) {
        raw = pending_ + std::string(bytes);
        input = raw;
    }
    const std::size_t consumed = FoldUtf8Prefix(input, window_, false);
    pending_.assign(input.substr(consumed));
    SearchWindow();
    return match_ >= 0;
}

bool TextScanner::Finish() {
    if (match_ < 0 && searchable_ && !pending_.empty()) {
        FoldUtf8Prefix(pending_, window_, true);
        pending_.clear();
        SearchWindow();
    }
    return match_ >= 0;
}

void TextScanner::SearchWindow() {
    if (window_.size() >= text_.size()) {
        const void* hit = ::memmem(window_.data(), window_.size(), text_.data(), text_.size());
        if (hit != nullptr) {
            match_ = windowStart_ + (static_cast<const char*>(hit) - window_.data());
            return;
        }
    }
    // Keep only what a later match could still start in.
    const std::size_t keep = text_.size() - 1;
    if (window_.size() > keep) {
        const std::size_t drop = window_.size() - keep;
        window_.erase(0, drop);
        windowStart_ += static_cast<std::int64_t>(drop);
    }
}

} // namespace ferrisk
