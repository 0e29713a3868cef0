// Fuzzy similarity: words, word similarity and text relevancy.
#include "engine/match/fuzzy_similarity.h"

#include "base/char_tables.h"
#include "base/utf8_fold.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// ASCII bytes, the bulk of most texts, are classified and folded by one small table instead of
// a UTF-8 decode and two look-ups in the large tables.
struct AsciiChars {
    bool word[128];
    char32_t folded[128];
    AsciiChars() {
        for (char32_t c = 0; c < 128; ++c) {
            word[c] = IsWordChar(c);
            folded[c] = FoldChar(c);
        }
    }
};

const AsciiChars& Ascii() {
    static const AsciiChars table;
    return table;
}

bool WordCharAt(std::string_view text, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte < 0x80 ? Ascii().word[byte] : IsWordChar(NextChar(text, pos).code);
}

// Calls `onWord(folded characters, hash of them, byte offset, byte length)` for each word.
template <class OnWord> void ForEachWord(std::string_view text, OnWord&& onWord) {
    const AsciiChars& ascii = Ascii();
    std::u32string word;
    word.reserve(64);
    std::uint64_t hash = 0;
    std::size_t wordStart = 0;
    std::size_t pos = 0;
    auto add = [&](char32_t c) {
        word.push_back(c);
        hash = hash * 31 + c; // cheap to chain; equal hashes are compared in full anyway
    };
    auto flush = [&](std::size_t end) {
        if (!word.empty()) {
            onWord(std::u32string_view(word), hash, wordStart, end - wordStart);
            word.clear();
        }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (pos < size) {
        const auto byte = bytes[pos];
        if (byte < 0x80 && ascii.word[byte]) {
            // A run of ASCII word characters, the bulk of most texts: folded and hashed in one
            // tight loop into room made for it at once.
            if (word.empty()) {
                wordStart = pos;
                hash = 0;
            }
            std::size_t end = pos + 1;
            while (end < size && bytes[end] < 0x80 && ascii.word[bytes[end]])
                ++end;
            const std::size_t old = word.size();
            word.resize(old + (end - pos));
            char32_t* out = word.data() + old;
            for (std::size_t k = pos; k < end; ++k) {
                const char32_t c = ascii.folded[bytes[k]];
                *out++ = c;
                hash = hash * 31 + c;
            }
            pos = end;
            continue;
        }
        char32_t code;
        std::size_t length = 1;
        bool isWord;
        if (byte < 0x80) {
            code = byte;
            isWord = ascii.word[byte];
        } else {
            const DecodedChar c = NextChar(text, pos);
            code = c.code;
            length = c.length;
            isWord = IsWordChar(code);
        }
        if (isWord) {
            if (word.empty()) {
                wordStart = pos;
                hash = 0;
            }
            add(byte < 0x80 ? ascii.folded[byte] : FoldChar(code));
        } else if (code == U'\'' && !word.empty() && pos + length < text.size() &&
                   WordCharAt(text, pos + length)) {
            add(U'\'');
        } else {
            flush(pos);
        }
        pos += length;
    }
    flush(pos);
}

/// The words of a text already rated, by their folded characters, so that a text that repeats
/// its words (as real texts do) rates each distinct word once. Holds at most `limit` characters
/// of words; a text with more than that rates the others each time they come. A text whose
/// words hardly ever repeat (random letters, encoded data) stops using it after a while, since
/// remembering would only cost time and memory there.
class RatedWords {
public:
    explicit RatedWords(std::size_t limit) : limit_(limit), slots_(1024) {}

    /// True when `word` was rated before; otherwise remembers it (when there is room).
    bool Seen(std::u32string_view word, std::uint64_t hash) {
        if (off_)
            return false;
        if (++asked_ == kTrial) {
            // Fewer than one word in eight seen before: not worth it for this text.
            if (hits_ * 8 < asked_) {
                off_ = true;
                return false;
            }
        }
        // Short ASCII words, most words of most texts, are kept as one number each: looked up
        // without comparing characters and without room in the pool.
        if (const std::uint64_t key = packed(word)) {
            if (findShort(key)) {
                ++hits_;
                return true;
            }
            insertShort(key);
            return false;
        }
        if (find(word, hash)) {
            ++hits_;
            return true;
        }
        if (pool_.size() + word.size() > limit_)
            return false;
        insert(word, hash);
        return false;
    }

private:
    static constexpr std::size_t kTrial = 4096;

    // The characters of a word of at most 8 ASCII characters, one byte each (words hold no
    // NUL, so words of different lengths differ); 0 for any other word.
    static std::uint64_t packed(std::u32string_view word) {
        if (word.size() > 8)
            return 0;
        std::uint64_t key = 0;
        for (const char32_t c : word) {
            if (c >= 0x80)
                return 0;
            key = key << 8 | c;
        }
        return key;
    }

    bool findShort(std::uint64_t key) const {
        const std::size_t mask = shortSlots_.size() - 1;
        for (std::size_t at = spread(key) & mask;; at = (at + 1) & mask) {
            if (shortSlots_[at] == key)
                return true;
            if (shortSlots_[at] == 0)
                return false;
        }
    }

    void insertShort(std::uint64_t key) {
        if ((shortCount_ + 1) * 2 > shortSlots_.size()) {
            // The same bound as the pool's: a text of ever new words stops being remembered.
            if (shortSlots_.size() * sizeof(std::uint64_t) >= limit_ * sizeof(char32_t))
                return;
            std::vector<std::uint64_t> old(shortSlots_.size() * 2);
            old.swap(shortSlots_);
            for (const std::uint64_t k : old)
                if (k != 0)
                    placeShort(k);
        }
        placeShort(key);
        ++shortCount_;
    }

    void placeShort(std::uint64_t key) {
        const std::size_t mask = shortSlots_.size() - 1;
        std::size_t at = spread(key) & mask;
        while (shortSlots_[at] != 0)
            at = (at + 1) & mask;
        shortSlots_[at] = key;
    }

    // Mixes the high bits of a hash into the low ones, which pick the slot.
    static std::size_t spread(std::uint64_t hash) {
        hash ^= hash >> 29;
        hash *= 0xbf58476d1ce4e5b9ull;
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }

    bool find(std::u32string_view word, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = spread(hash) & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.length == 0)
                break;
            if (slot.hash == hash && slot.length == word.size() &&
                std::u32string_view(pool_).substr(slot.offset, slot.length) == word)
                return true;
        }
        return false;
    }

    void insert(std::u32string_view word, std::uint64_t hash) {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        const std::size_t mask2 = slots_.size() - 1;
        std::size_t at = spread(hash) & mask2;
        while (slots_[at].length != 0)
            at = (at + 1) & mask2;
        slots_[at] = {hash, pool_.size(), word.size()};
        pool_.append(word);
        ++count_;
    }

    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = 0; // 0: empty (words are never empty)
    };
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.length == 0)
                continue;
            std::size_t at = spread(slot.hash) & mask;
            while (slots_[at].length != 0)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    std::size_t limit_;
    std::size_t count_ = 0;
    std::size_t asked_ = 0;
    std::size_t hits_ = 0;
    bool off_ = false;
    std::vector<Slot> slots_;
    std::u32string pool_;
    std::vector<std::uint64_t> shortSlots_ = std::vector<std::uint64_t>(1024);
    std::size_t shortCount_ = 0;
};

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
    ForEachWord(text, [&](std::u32string_view w, std::uint64_t, std::size_t, std::size_t) {
        words.emplace_back(w);
    });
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
    ForEachWord(text, [&](std::u32string_view, std::uint64_t, std::size_t start,
                          std::size_t length) { words.emplace_back(text.substr(start, length)); });
    return words;
}

std::optional<FuzzyWordMatch> BestWordMatch(std::string_view word, std::string_view text,
                                            int minimum) {
    const std::u32string folded = FoldedWord(word);
    std::optional<FuzzyWordMatch> best;
    ForEachWord(text, [&](std::u32string_view candidate, std::uint64_t, std::size_t start,
                          std::size_t length) {
        const int s = WordSimilarity(folded, candidate);
        // Strictly better only: the first of equally good words wins.
        if (s >= minimum && (!best || s > best->similarity))
            best = FuzzyWordMatch{std::string(text.substr(start, length)), s};
    });
    return best;
}

int SimilarityBound(std::size_t m, std::size_t n) {
    if (m == 0 || n == 0)
        return 0;
    // Every round of WordSimilarity consumes a character of both words and scores at most 200,
    // 300 in the first two rounds; each character by which the lengths differ is an extra or a
    // left-over character and costs at least 30.
    const auto shorter = static_cast<std::int64_t>(std::min(m, n));
    const auto difference = static_cast<std::int64_t>(m > n ? m - n : n - m);
    const std::int64_t score = 200 * shorter + 200;
    return static_cast<int>(score * 100 / (score + 30 * difference));
}

int TextRelevancy(std::string_view pattern, std::string_view text, int minimum) {
    return TextRelevancy(pattern, text, minimum, nullptr);
}

int TextRelevancy(std::string_view pattern, std::string_view text, int minimum,
                  const CancelToken* cancel) {
    const std::vector<std::u32string> words = FoldedWords(pattern);
    if (words.empty())
        return 0;
    // Best similarity of each pattern word so far; -1 while none reached the minimum.
    std::vector<int> best(words.size(), -1);
    // A word rated once is not rated again: the same word gives the same similarity, and only
    // a strictly better one changes the best. Real texts repeat their words a great deal.
    RatedWords rated(1 << 18); // characters: 1 MiB at most
    // Word lengths that no pattern word could rate at `minimum` or better.
    std::vector<char> hopeless;
    bool stopped = false;
    std::size_t sinceCheck = 0;
    auto isHopeless = [&](std::size_t n) {
        if (n >= hopeless.size()) {
            const std::size_t from = hopeless.size();
            hopeless.resize(n + 1);
            for (std::size_t k = from; k <= n; ++k) {
                bool any = false;
                for (const auto& word : words)
                    any = any || SimilarityBound(word.size(), k) >= minimum;
                hopeless[k] = !any;
            }
        }
        return hopeless[n] != 0;
    };
    ForEachWord(text,
                [&](std::u32string_view candidate, std::uint64_t hash, std::size_t, std::size_t) {
                    if (stopped || isHopeless(candidate.size()) ||
                        rated.Seen(candidate, hash))
                        return;
                    if (cancel && (++sinceCheck & 255) == 0 && cancel->IsCancelled()) {
                        stopped = true;
                        return;
                    }
                    for (std::size_t w = 0; w < words.size(); ++w) {
                        const int s = WordSimilarity(words[w], candidate);
                        if (s >= minimum && s > best[w])
                            best[w] = s;
                    }
                });
    if (stopped)
        return 0;
    std::int64_t sum = 0;
    for (int s : best) {
        if (s > 0)
            sum += s;
    }
    return static_cast<int>(sum / static_cast<std::int64_t>(words.size()));
}

} // namespace ferrisk
