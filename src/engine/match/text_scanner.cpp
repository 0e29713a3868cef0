// TextScanner: incremental case-insensitive search.
//
// Each block is folded (lengths kept, so offsets stay those of the file) and appended to a window
// that still holds the last (text length - 1) folded bytes of the blocks before: every match that
// crosses a block boundary lies inside that window. Keeping the overlap in memory instead of
// reading it again means a text of any length makes progress, also one longer than a block.
#include "engine/match/text_scanner.h"

#include "base/utf8_fold.h"

#include <algorithm>
#include <cstring> // memmem, a glibc extension with a linear-time worst case
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ferrisk {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// How common a byte is in ordinary text, higher for more common; the scan for candidates
/// looks for the text's least common byte so that it stops as rarely as possible.
int commonness(char c) {
    static constexpr std::string_view kLetters = "zqxjkvbpygfwmucldrhsnioate"; // rare first
    if (c == ' ')
        return 40;
    if (const auto at = kLetters.find(c); at != std::string_view::npos)
        return 10 + static_cast<int>(at);
    if (c >= '0' && c <= '9')
        return 12;
    if (c == '\n' || c == '\r' || c == '\t' || c == ',' || c == '.')
        return 30;
    return 5; // other punctuation and control bytes
}

bool equalsFoldedAscii(const char* raw, std::string_view folded) {
    for (std::size_t i = 0; i < folded.size(); ++i)
        if (lowerAscii(raw[i]) != folded[i])
            return false;
    return true;
}

} // namespace

TextScanner::TextScanner(std::string_view text)
    : text_(FoldUtf8(text)),
      searchable_(!text.empty() && text.find('\0') == std::string_view::npos) {
    ascii_ = std::all_of(text_.begin(), text_.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    for (std::size_t i = 1; i < text_.size(); ++i)
        if (commonness(text_[i]) < commonness(text_[rare_]))
            rare_ = i;
}

std::size_t TextScanner::FindAscii(std::string_view bytes) const {
    const std::size_t n = text_.size();
    if (bytes.size() < n)
        return std::string_view::npos;
    const std::size_t last = bytes.size() - n; // the last offset a match can start at
    const char* data = bytes.data();
    const char lower = text_[rare_];
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - ('a' - 'A')) : lower;
    std::size_t p = 0;
#ifdef __SSE2__
    // Sixteen candidate offsets at a time: those where the text's first byte, its last byte and
    // its rarest byte are all in their places. One byte alone stops every 13th offset or so in
    // text whose letters are evenly spread (no byte of it is rare there); three together stop
    // about once in 10,000 offsets, whatever the text. Letters are compared with the case bit
    // set on both sides (a non-letter byte that differs only in that bit passes the filter and
    // is turned away by the comparison that follows it).
    const std::size_t at1 = 0, at2 = rare_, at3 = n - 1;
    auto folded = [](char c) { return c >= 'a' && c <= 'z' ? 0x20 : 0; }; // text_ is folded
    const __m128i case1 = _mm_set1_epi8(static_cast<char>(folded(text_[at1])));
    const __m128i case2 = _mm_set1_epi8(static_cast<char>(folded(text_[at2])));
    const __m128i case3 = _mm_set1_epi8(static_cast<char>(folded(text_[at3])));
    const __m128i want1 = _mm_set1_epi8(text_[at1]);
    const __m128i want2 = _mm_set1_epi8(text_[at2]);
    const __m128i want3 = _mm_set1_epi8(text_[at3]);
    auto bytesAt = [data](std::size_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    };
    for (; p + 16 <= last + 1; p += 16) {
        const __m128i hit1 = _mm_cmpeq_epi8(_mm_or_si128(bytesAt(p + at1), case1), want1);
        const __m128i hit2 = _mm_cmpeq_epi8(_mm_or_si128(bytesAt(p + at2), case2), want2);
        const __m128i hit3 = _mm_cmpeq_epi8(_mm_or_si128(bytesAt(p + at3), case3), want3);
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(hit1, hit2), hit3)));
        while (mask != 0) {
            const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(mask));
            if (equalsFoldedAscii(data + at, text_))
                return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; p <= last; ++p) {
        const char c = data[p + rare_];
        if ((c == lower || c == upper) && equalsFoldedAscii(data + p, text_))
            return p;
    }
    return std::string_view::npos;
}

bool TextScanner::FeedAscii(std::string_view bytes) {
    const std::size_t keep = text_.size() - 1;
    // A match that starts in the bytes before this block and ends in it.
    if (!tail_.empty()) {
        seam_.assign(tail_);
        seam_.append(bytes.substr(0, std::min(keep, bytes.size())));
        if (const std::size_t at = FindAscii(seam_); at != std::string_view::npos) {
            match_ = windowStart_ + static_cast<std::int64_t>(at);
            return true;
        }
    }
    const std::int64_t blockStart = windowStart_ + static_cast<std::int64_t>(tail_.size());
    if (const std::size_t at = FindAscii(bytes); at != std::string_view::npos) {
        match_ = blockStart + static_cast<std::int64_t>(at);
        return true;
    }
    // Keep the last `keep` bytes of what was seen, for the next seam.
    if (bytes.size() >= keep) {
        tail_.assign(bytes.substr(bytes.size() - keep));
    } else {
        tail_.append(bytes);
        if (tail_.size() > keep)
            tail_.erase(0, tail_.size() - keep);
    }
    windowStart_ = blockStart + static_cast<std::int64_t>(bytes.size()) -
                   static_cast<std::int64_t>(tail_.size());
    return false;
}

bool TextScanner::Feed(std::string_view bytes) {
    if (match_ >= 0 || !searchable_ || bytes.empty())
        return match_ >= 0;
    if (ascii_)
        return FeedAscii(bytes);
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
