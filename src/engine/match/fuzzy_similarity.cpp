// Fuzzy similarity: words, word similarity and text relevancy.
#include "engine/match/fuzzy_similarity.h"

#include "base/char_tables.h"
#include "engine/match/word_scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrisk {

namespace {

using word_scan_detail::DecodedChar;
using word_scan_detail::NextChar;

/// The similarity of words of texts to each word of one search text, remembered by the thread
/// that rates files, so that a word is rated once for all the files it reads with that search
/// text (real texts share most of their words). A similarity depends on the two words alone, so
/// a remembered one is exactly what rating the word again gives.
///
/// Short ASCII words, most words of most texts, are kept as their packed bytes (PackWord); other
/// words as their folded characters in a pool. Each table has a fixed room at most; once it is
/// full it is emptied and fills again with the words met from then on.
class WordRatings {
public:
    /// Answers for `pattern` (its folded words) from now on; forgets everything when the words
    /// remembered were rated for another search text.
    void Use(const std::vector<std::u32string>& pattern) {
        if (pattern == pattern_)
            return;
        pattern_ = pattern;
        stride_ = pattern.size();
        packedBits_ = 12;
        packedKeys_.assign(std::size_t{1} << packedBits_, PackedKey{});
        packedSims_.assign(packedKeys_.size() * stride_, 0);
        packedCount_ = 0;
        clearChars(10);
        scratch_.assign(stride_, 0);
        recent_.clear(); // filled anew by the next text
    }

    /// Starts a text: it remembers new words until it shows that its words hardly repeat.
    void BeginText() {
        asked_ = 0;
        hits_ = 0;
        remember_ = true;
        if (recent_.empty() || ++stamp_ == 0) {
            recent_.assign(std::size_t{1} << kRecentBits, RecentSlot{});
            recentSims_.assign(recent_.size() * stride_, 0);
            stamp_ = 1;
        }
    }

    /// Packed, but nothing (null) for a word already taken in the same text. The words met
    /// last (by this text and the ones before it) are kept with their similarities in a small
    /// table of their own, one place a word, that stays in the processor's cache; the large
    /// table, which mostly does not, is asked only when the word is not there.
    const std::uint8_t* PackedOnce(std::uint64_t lo, std::uint64_t hi) {
        const std::size_t at =
            static_cast<std::size_t>(mixPacked(lo, hi) >> (64 - kRecentBits));
        RecentSlot& slot = recent_[at];
        std::uint8_t* kept = &recentSims_[at * stride_];
        if (slot.lo == lo && slot.hi == hi) {
            if (slot.stamp == stamp_)
                return nullptr;
            slot.stamp = stamp_;
            return kept;
        }
        const std::uint8_t* sims = Packed(lo, hi);
        slot = {lo, hi, stamp_};
        std::copy_n(sims, stride_, kept);
        return kept;
    }

    /// The similarities (one a search word, in order) of the word packed as `lo`, `hi`.
    const std::uint8_t* Packed(std::uint64_t lo, std::uint64_t hi) {
        count();
        const unsigned shift = 64 - packedBits_;
        const std::size_t mask = packedKeys_.size() - 1;
        std::size_t at = static_cast<std::size_t>(mixPacked(lo, hi) >> shift);
        for (;; at = (at + 1) & mask) {
            const PackedKey& key = packedKeys_[at];
            if (key.lo == lo && key.hi == hi) {
                ++hits_;
                return &packedSims_[at * stride_];
            }
            if (key.lo == 0)
                break;
        }
        char32_t chars[kPackedWordMax];
        const std::size_t n = UnpackWord(lo, hi, chars);
        if (!remember_) {
            rate(std::u32string_view(chars, n), scratch_.data());
            return scratch_.data();
        }
        if ((packedCount_ + 1) * 4 > packedKeys_.size() * 3) {
            growPacked();
            return Packed(lo, hi); // placed anew, and counted twice: of no consequence
        }
        packedKeys_[at] = {lo, hi};
        ++packedCount_;
        std::uint8_t* sims = &packedSims_[at * stride_];
        rate(std::u32string_view(chars, n), sims);
        return sims;
    }

    /// The similarities of any other word (folded characters and ForEachWord's hash of them).
    const std::uint8_t* Chars(std::u32string_view word, std::uint64_t hash) {
        count();
        const std::uint64_t mixed = mix(hash);
        const std::size_t mask = charSlots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(mixed >> (64 - charBits_));
        for (;; at = (at + 1) & mask) {
            const CharSlot& slot = charSlots_[at];
            if (slot.length == 0)
                break;
            if (slot.hash == mixed && slot.length == word.size() &&
                std::u32string_view(pool_).substr(slot.offset, slot.length) == word) {
                ++hits_;
                return &charSims_[at * stride_];
            }
        }
        if (!remember_ || word.size() > kPoolLimit / 4) {
            rate(word, scratch_.data());
            return scratch_.data();
        }
        if ((charCount_ + 1) * 4 > charSlots_.size() * 3 ||
            pool_.size() + word.size() > kPoolLimit) {
            if (charBits_ < kMaxCharBits && pool_.size() + word.size() <= kPoolLimit)
                growChars();
            else
                clearChars(charBits_);
            return Chars(word, hash);
        }
        charSlots_[at] = {mixed, static_cast<std::uint32_t>(pool_.size()),
                          static_cast<std::uint32_t>(word.size())};
        pool_.append(word);
        ++charCount_;
        std::uint8_t* sims = &charSims_[at * stride_];
        rate(word, sims);
        return sims;
    }

private:
    // Room for 393,216 short words (8 MiB of keys) and 98,304 others of 2^20 characters in
    // all (4 MiB): a thread holds at most about 13 MiB, times the search words for the ratings.
    static constexpr unsigned kMaxPackedBits = 19;
    static constexpr unsigned kMaxCharBits = 17;
    static constexpr std::size_t kPoolLimit = std::size_t{1} << 20;
    // A text whose words hardly ever repeat (random letters, encoded data) stops filling the
    // tables after this many words when fewer than one in eight was known.
    static constexpr std::size_t kTrial = 4096;

    struct PackedKey {
        std::uint64_t lo = 0; // 0: empty (a word has at least one character)
        std::uint64_t hi = 0;
    };
    // The words met last, one place a word (a word taken in the current text has its stamp);
    // lo == 0: empty.
    static constexpr unsigned kRecentBits = 13;
    struct RecentSlot {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        std::uint32_t stamp = 0;
    };

    struct CharSlot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0; // 0: empty
    };

    void count() {
        if (++asked_ == kTrial && hits_ * 8 < asked_)
            remember_ = false;
    }

    void rate(std::u32string_view word, std::uint8_t* sims) const {
        for (std::size_t w = 0; w < stride_; ++w)
            sims[w] = static_cast<std::uint8_t>(WordSimilarity(pattern_[w], word));
    }

    static std::uint64_t mixPacked(std::uint64_t lo, std::uint64_t hi) {
        // Multiplying carries every bit of the key into the high bits, which pick the slot.
        return (lo ^ (hi * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
    }
    static std::uint64_t mix(std::uint64_t hash) {
        hash ^= hash >> 29;
        return hash * 0xBF58476D1CE4E5B9ull;
    }

    void growPacked() {
        if (packedBits_ >= kMaxPackedBits) {
            // Full: start again with the words to come.
            std::fill(packedKeys_.begin(), packedKeys_.end(), PackedKey{});
            packedCount_ = 0;
            return;
        }
        ++packedBits_;
        doubleTable(packedKeys_, packedSims_, [](const PackedKey& key) { return key.lo == 0; },
                    [this](const PackedKey& key) {
                        return static_cast<std::size_t>(mixPacked(key.lo, key.hi) >>
                                                        (64 - packedBits_));
                    });
    }

    // Doubles an open-addressed table and its similarities (a row of `stride_` a slot): each
    // slot that is not `empty` goes to its `home` in the larger table, or the next free one.
    template <class Slot, class Empty, class Home>
    void doubleTable(std::vector<Slot>& table, std::vector<std::uint8_t>& sims, Empty empty,
                     Home home) const {
        std::vector<Slot> larger(table.size() * 2);
        std::vector<std::uint8_t> largerSims(larger.size() * stride_);
        const std::size_t mask = larger.size() - 1;
        for (std::size_t from = 0; from < table.size(); ++from) {
            if (empty(table[from]))
                continue;
            std::size_t at = home(table[from]);
            while (!empty(larger[at]))
                at = (at + 1) & mask;
            larger[at] = table[from];
            std::copy_n(&sims[from * stride_], stride_, &largerSims[at * stride_]);
        }
        table.swap(larger);
        sims.swap(largerSims);
    }

    void clearChars(unsigned bits) {
        charBits_ = bits;
        charSlots_.assign(std::size_t{1} << bits, CharSlot{});
        charSims_.assign(charSlots_.size() * stride_, 0);
        charCount_ = 0;
        pool_.clear();
    }

    void growChars() {
        ++charBits_;
        doubleTable(charSlots_, charSims_, [](const CharSlot& slot) { return slot.length == 0; },
                    [this](const CharSlot& slot) {
                        return static_cast<std::size_t>(slot.hash >> (64 - charBits_));
                    });
    }

    std::vector<std::u32string> pattern_;
    std::size_t stride_ = 0;
    std::vector<PackedKey> packedKeys_;
    std::vector<std::uint8_t> packedSims_;
    std::size_t packedCount_ = 0;
    unsigned packedBits_ = 0;
    std::vector<CharSlot> charSlots_;
    std::vector<std::uint8_t> charSims_;
    std::u32string pool_;
    std::size_t charCount_ = 0;
    unsigned charBits_ = 0;
    std::vector<std::uint8_t> scratch_;
    std::vector<RecentSlot> recent_;
    std::vector<std::uint8_t> recentSims_;
    std::uint32_t stamp_ = 0;
    std::size_t asked_ = 0;
    std::size_t hits_ = 0;
    bool remember_ = true;
};

/// The relevancy of one text, its words handed over by ScanWords: the best similarity of each
/// search word so far, and which word lengths could still raise one of them.
class RelevancyScan {
public:
    RelevancyScan(const std::vector<std::u32string>& pattern, int minimum, WordRatings& ratings,
                  const CancelToken* cancel)
        : pattern_(pattern), minimum_(minimum), ratings_(ratings), cancel_(cancel),
          best_(pattern.size(), -1) {
        bounds_.resize(pattern.size() * kShortLengths);
        for (std::size_t w = 0; w < pattern.size(); ++w)
            for (std::size_t n = 1; n < kShortLengths; ++n)
                bounds_[w * kShortLengths + n] = SimilarityBound(pattern[w].size(), n);
        updateUseful();
    }

    bool Wants(std::size_t n) const {
        if (n < kShortLengths)
            return (useful_ >> n) & 1;
        for (std::size_t w = 0; w < pattern_.size(); ++w)
            if (SimilarityBound(pattern_[w].size(), n) > floor(w))
                return true;
        return false;
    }
    void Packed(std::uint64_t lo, std::uint64_t hi, std::size_t) {
        if (const std::uint8_t* sims = ratings_.PackedOnce(lo, hi))
            take(sims);
    }
    void Chars(std::u32string_view word, std::uint64_t hash) { take(ratings_.Chars(word, hash)); }
    bool Stopped() {
        if (done_)
            return true;
        // The token every 64 KiB of text: a long file is stopped promptly.
        if (cancel_ && (++blocks_ & 1023) == 0 && cancel_->IsCancelled())
            cancelled_ = done_ = true;
        return done_;
    }

    bool Cancelled() const { return cancelled_; }
    const std::vector<int>& Best() const { return best_; }

private:
    // Word lengths below this have their bound in a table and a bit in `useful_`.
    static constexpr std::size_t kShortLengths = 64;

    // A word changes the best of search word `w` only with a similarity above this.
    int floor(std::size_t w) const { return std::max(best_[w], minimum_ - 1); }

    void take(const std::uint8_t* sims) {
        bool changed = false;
        for (std::size_t w = 0; w < best_.size(); ++w) {
            const int s = sims[w];
            if (s >= minimum_ && s > best_[w]) {
                best_[w] = s;
                changed = true;
            }
        }
        if (changed)
            updateUseful();
    }

    // Only a strictly better similarity changes a best, so a word whose length keeps it at or
    // below every search word's best (or below the minimum) need not be looked at.
    void updateUseful() {
        useful_ = 0;
        bool open = false;
        for (std::size_t w = 0; w < pattern_.size(); ++w) {
            const int bar = floor(w);
            open = open || bar < 100;
            for (std::size_t n = 1; n < kShortLengths; ++n)
                if (bounds_[w * kShortLengths + n] > bar)
                    useful_ |= std::uint64_t{1} << n;
        }
        // Every search word at 100: nothing in the rest of the text can change the relevancy.
        if (!open)
            done_ = true;
    }

    const std::vector<std::u32string>& pattern_;
    int minimum_;
    WordRatings& ratings_;
    const CancelToken* cancel_;
    std::vector<int> best_; // -1 while no word reached the minimum
    std::vector<int> bounds_;
    std::uint64_t useful_ = 0;
    std::size_t blocks_ = 0;
    bool done_ = false;
    bool cancelled_ = false;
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
    // Each thread keeps the similarities of the words it met with this search text, so that a
    // word is rated once for all the files the thread reads; ScanWords hands over only the
    // words whose length lets them raise a best similarity.
    thread_local WordRatings ratings;
    ratings.Use(words);
    ratings.BeginText();
    RelevancyScan scan(words, minimum, ratings, cancel);
    ScanWords(text, scan);
    if (scan.Cancelled())
        return 0;
    const std::vector<int>& best = scan.Best();
    std::int64_t sum = 0;
    for (int s : best) {
        if (s > 0)
            sum += s;
    }
    return static_cast<int>(sum / static_cast<std::int64_t>(words.size()));
}

} // namespace ferrisk
