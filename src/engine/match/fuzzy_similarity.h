// Fuzzy similarity of texts: how well a file's text matches a search text, word by word, as a
// relevancy in percent.
#pragma once

#include "base/cancel_token.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The best match of a search word in a text.
struct FuzzyWordMatch {
    std::string word;   ///< the word as it is written in the text
    int similarity = 0; ///< WordSimilarity of the search word and this word
};

/// (5x + x div 4 + 8) shr 4 in unsigned 32-bit arithmetic: the position limit of a word of x/2
/// characters.
std::uint32_t ExpectedLength(std::uint32_t x);

/// Penalty of a difference at 1-based position `k` of a word: 100 in the first half of `limit`,
/// 80 in the second half, 30 beyond it.
int PositionPenalty(std::uint32_t k, std::uint32_t limit);

/// Similarity 0..100 of two words given as case-folded characters (see FoldChar). Matching
/// characters score, single insertions, deletions and swaps of neighbours score less, and
/// differences cost more near the start of a word than near its end. An empty word scores 0.
int WordSimilarity(std::u32string_view p, std::u32string_view t);

/// The highest WordSimilarity that two words of `m` and `n` characters can have, whatever their
/// characters (a bound: the real similarity is never above it).
int SimilarityBound(std::size_t m, std::size_t n);

/// WordSimilarity of two UTF-8 words, ignoring letter case.
int WordSimilarity(std::string_view p, std::string_view t);

/// The words of a UTF-8 text in order. A word is a maximal run of letters and decimal digits; an
/// apostrophe between two characters of a word belongs to it ("don't"). Bytes that are not valid
/// UTF-8 are read as the Latin-1 characters of the same value, so the letters of a legacy 8-bit
/// text still form words.
std::vector<std::string> SplitWords(std::string_view text);

/// The first word of `text` with the highest similarity to `word` that is at least `minimum`;
/// nothing when no word reaches `minimum`.
std::optional<FuzzyWordMatch> BestWordMatch(std::string_view word, std::string_view text,
                                            int minimum);

/// Relevancy 0..100 of `text` for the search text `pattern`: the average over the pattern's
/// words of their best similarity in the text, a word without a match of at least `minimum`
/// counting 0. A pattern without words gives 0. The text is read once, whatever the number of
/// pattern words.
int TextRelevancy(std::string_view pattern, std::string_view text, int minimum);

/// TextRelevancy that stops rating once `cancel` is set (checked between the text's words; a
/// long search text against a long file takes minutes otherwise). The result is then 0.
int TextRelevancy(std::string_view pattern, std::string_view text, int minimum,
                  const CancelToken* cancel);

} // namespace ferrisk
