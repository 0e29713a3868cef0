// Every place where a text matches the search, for showing a file's hits: the exact text where
// the exact search would find it, or each word that the fuzzy rating would accept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// One hit: its byte offset in the text and its length in bytes.
struct TextHit {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool operator==(const TextHit&) const = default;
};

/// Finds the hits of a search text in bytes that arrive piece by piece, a hit cut by the end of
/// a piece included, by the rules of the search itself:
/// - exact: every place of the text, compared as TextScanner compares it (letter case ignored,
///   never across a NUL byte); hits do not overlap, each search going on after the last hit;
/// - fuzzy: the text is rated whole, as FuzzySourceRelevancy rates it (up to its first NUL
///   byte): each search word counts with its best match (WordSimilarity, at least the minimum
///   similarity and at least 1), so the words that reach a search word's best match are hits,
///   and with a minimum similarity above 0 so is every word that reaches it. From
///   kFuzzyMaxFileSize bytes on, the rating only looks for the exact text, and so does the
///   finder: the hits are then the exact ones.
/// Fuzzy hits come at Finish; the text is held until then (less than kFuzzyMaxFileSize bytes).
class HitFinder {
public:
    HitFinder(std::string_view text, bool fuzzy, int minSimilarity);
    HitFinder(const HitFinder&) = delete;
    HitFinder& operator=(const HitFinder&) = delete;

    /// False when the search text finds nothing (it is empty, or it has no words for a fuzzy
    /// search).
    bool Searches() const;
    /// Takes the next bytes and appends the hits they complete to `hits`, in order.
    void Feed(std::string_view bytes, std::vector<TextHit>& hits);
    /// Marks the end of the bytes: the hits that waited for more bytes are appended.
    void Finish(std::vector<TextHit>& hits);

private:
    void scanExact(bool atEnd, std::vector<TextHit>& hits);
    void scanWords(bool atEnd, std::vector<TextHit>& hits);

    std::string text_;
    bool fuzzy_ = false;
    int minimum_ = 1;
    bool minimumSet_ = false;
    std::vector<std::u32string> words_; // the search text's words, folded
    std::string buffer_;                // bytes not yet done with, from bufferStart_ on
    std::int64_t bufferStart_ = 0;
    std::int64_t nextAllowed_ = 0; // an exact hit may start here at the earliest
};

/// The hits of `text` in the whole of `bytes` (HitFinder over one piece).
std::vector<TextHit> FindTextHits(std::string_view bytes, std::string_view text, bool fuzzy,
                                  int minSimilarity);

} // namespace ferrisk
