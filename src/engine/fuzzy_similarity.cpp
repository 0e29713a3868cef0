// Fuzzy similarity: words, word similarity and text relevancy.
#include "engine/fuzzy_similarity.h"

#include "engine/char_tables.h"
#include "engine/utf8_fold.h"

#include <cstddef>

namespace ferrisk {

namespace {

struct DecodedChar {
    char32_t code;
    std::size_t length;
};

// One character of a text; a byte that is not valid UTF-8 stands for its Latin-1 character.
DecodedChar NextChar(std::string_view text, std::size_t pos) {
    const Utf8Char c = DecodeUtf8(text, pos);
    if (c.status == Utf8Status::Valid)
        return {c.code, c.length};
    return {static_cast<unsigned char>(text[pos]), 1};
}

// Calls `onWord(folded characters, byte offset, byte length)` for each word of the text.
template <class OnWord> void ForEachWord(std::string_view text, OnWord&& onWord) {
    std::u32string word;
    std::size_t wordStart = 0;
    std::size_t pos = 0;
    auto flush = [&](std::size_t end) {
        if (!word.empty()) {
            onWord(std::u32string_view(word), wordStart, end - wordStart);
            word.clear();
        }
    };
    while (pos < text.size()) {
        const DecodedChar c = NextChar(text, pos);
        if (IsWordChar(c.code)) {
            if (word.empty())
                wordStart = pos;
            word.push_back(FoldChar(c.code));
        } else if (c.code == U'\'' && !word.empty() && pos + c.length < text.size() &&
                   IsWordChar(NextChar(text, pos + c.length).code)) {
            word.push_back(U'\'');
        } else {
            flush(pos);
        }
        pos += c.length;
    }
    flush(pos);
}

std::u32string FoldedWord(std::string_view word) {
    std::u32string out;
    for (std::size_t pos = 0; pos < word.size();) {
        const DecodedChar c = NextChar(word, pos);
        out.push_back(FoldChar(c.code));
        pos += c.length;
    }
    return out;
}

std::vector<std::u32string> FoldedWords(std::string_view text) {
    std::vector<std::u32string> words;
    ForEachWord(text,
                [&](std::u32string_view w, std::size_t, std::size_t) { words.emplace_back(w); });
    return words;
}

} // namespace

std::uint32_t ExpectedLength(std::uint32_t x) {
    return (5u * x + x / 4u + 8u) >> 4;
}

int PositionPenalty(std::uint32_t k, std::uint32_t limit) {
    if (k > limit)
        return 30;
    if (k > limit / 2)
        return 80;
    return 100;
}

int WordSimilarity(std::u32string_view p, std::u32string_view t) {
    const std::size_t m = p.size();
    const std::size_t n = t.size();
    if (m == 0 || n == 0)
        return 0;
    const std::uint32_t lp = ExpectedLength(static_cast<std::uint32_t>(2 * m));
    const std::uint32_t lt = ExpectedLength(static_cast<std::uint32_t>(2 * n));
    auto penaltyP = [&](std::size_t k) {
        return PositionPenalty(static_cast<std::uint32_t>(k), lp);
    };
    auto penaltyT = [&](std::size_t k) {
        return PositionPenalty(static_cast<std::uint32_t>(k), lt);
    };
    // 1-based positions as in the rule: P(k) and T(k) are the k-th characters.
    auto P = [&](std::size_t k) { return p[k - 1]; };
    auto T = [&](std::size_t k) { return t[k - 1]; };

    // 64-bit sums: a word may be millions of characters long.
    std::int64_t score = 0;
    std::int64_t penalty = 0;
    std::size_t j = 1; // next unconsumed character of p
    std::size_t i = 1; // next unconsumed character of t
    while (j <= m && i <= n) {
        const char32_t c = P(j);
        const char32_t d = T(i);
        ++j;
        ++i;
        if (c == d) {
            // A match among the first two characters of both words weighs more.
            score += (j <= 3 && i <= 3) ? 300 : 200;
        } else if (j < m && i < n && c == T(i) && d == P(j)) {
            // Two neighbours swapped.
            penalty += penaltyP(j) + penaltyT(i);
            score += 100;
            ++j;
            ++i;
        } else if (j < m && P(j) == d) {
            // An extra character in p.
            penalty += penaltyP(j);
            score += 200;
            ++j;
        } else if (i < n && c == T(i)) {
            // An extra character in t.
            penalty += penaltyT(i);
            score += 200;
            ++i;
        } else {
            // A changed character.
            penalty += penaltyP(j) + penaltyT(i);
        }
    }
    for (std::size_t k = j; k <= m; ++k)
        penalty += penaltyP(k);
    for (std::size_t k = i; k <= n; ++k)
        penalty += penaltyT(k);
    // Every round adds to the score or the penalty, so the sum is not 0.
    return static_cast<int>(score * 100 / (score + penalty));
}

int WordSimilarity(std::string_view p, std::string_view t) {
    return WordSimilarity(std::u32string_view(FoldedWord(p)), std::u32string_view(FoldedWord(t)));
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    ForEachWord(text, [&](std::u32string_view, std::size_t start, std::size_t length) {
        words.emplace_back(text.substr(start, length));
    });
    return words;
}

std::optional<FuzzyWordMatch> BestWordMatch(std::string_view word, std::string_view text,
                                            int minimum) {
    const std::u32string folded = FoldedWord(word);
    std::optional<FuzzyWordMatch> best;
    ForEachWord(text, [&](std::u32string_view candidate, std::size_t start, std::size_t length) {
        const int s = WordSimilarity(folded, candidate);
        // Strictly better only: the first of equally good words wins.
        if (s >= minimum && (!best || s > best->similarity))
            best = FuzzyWordMatch{std::string(text.substr(start, length)), s};
    });
    return best;
}

int TextRelevancy(std::string_view pattern, std::string_view text, int minimum) {
    const std::vector<std::u32string> words = FoldedWords(pattern);
    if (words.empty())
        return 0;
    // Best similarity of each pattern word so far; -1 while none reached the minimum.
    std::vector<int> best(words.size(), -1);
    ForEachWord(text, [&](std::u32string_view candidate, std::size_t, std::size_t) {
        for (std::size_t w = 0; w < words.size(); ++w) {
            const int s = WordSimilarity(words[w], candidate);
            if (s >= minimum && s > best[w])
                best[w] = s;
        }
    });
    std::int64_t sum = 0;
    for (int s : best) {
        if (s > 0)
            sum += s;
    }
    return static_cast<int>(sum / static_cast<std::int64_t>(words.size()));
}

} // namespace ferrisk
