// TextScanner: finds a text, ignoring letter case, in bytes that arrive block by block, including
// a match that straddles two blocks, without reading any byte twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrisk {

/// Case-insensitive search of one text in a stream of bytes. ASCII letters compare without
/// regard to case, and so do other letters whose case folding keeps their UTF-8 length; bytes
/// that are not valid UTF-8 compare as themselves. A match never spans a NUL byte: a text that
/// holds a NUL is never found, and an empty text is never found either.
class TextScanner {
public:
    explicit TextScanner(std::string_view text);
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    /// Takes the next bytes of the stream. Returns true once the text has been found; further
    /// bytes are then ignored.
    bool Feed(std::string_view bytes);

    /// Marks the end of the stream, so that a character cut off at the very end is compared too.
    /// Returns true when the text has been found.
    bool Finish();

    /// Byte offset of the first match in the stream, or -1.
    std::int64_t MatchOffset() const { return match_; }

private:
    void SearchWindow();
    bool FeedAscii(std::string_view bytes);
    /// Offset in `bytes` of the first case-insensitive match of an ASCII text, or npos.
    std::size_t FindAscii(std::string_view bytes) const;

    std::string text_; // the text, folded
    bool searchable_ = false;
    // An ASCII text is searched in the raw bytes: folding keeps lengths and never turns a
    // non-ASCII character into an ASCII one, so a folded ASCII byte at an offset always comes
    // from the same letter, in either case, at that offset of the raw bytes.
    bool ascii_ = false;
    std::size_t rare_ = 0; // the text's byte that is looked for first (the least common one)
    std::string tail_;     // the last (text length - 1) raw bytes before the next block
    std::string seam_;     // tail_ and the start of the next block, kept to reuse its memory
    std::string pending_; // raw bytes of a character that the last block cut off
    std::string window_;  // folded bytes: the tail of the earlier blocks, then the new bytes
    std::int64_t windowStart_ = 0;
    std::int64_t match_ = -1;
};

} // namespace ferrisk
