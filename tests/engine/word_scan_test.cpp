// Tests of the fast word loop of the fuzzy relevancy against the plain one: ScanWords gives the
// words that ForEachWord gives, and TextRelevancy (words rated once per thread, skipped by
// length) gives the relevancy of rating every word of the text.
#include "base/char_tables.h"
#include "base/utf8_fold.h"
#include "engine/match/fuzzy_similarity.h"
#include "engine/match/word_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

std::string Utf8(std::u32string_view word) {
    std::string out;
    for (const char32_t c : word)
        AppendUtf8(out, c);
    return out;
}

// Collects what ScanWords hands over, as UTF-8 words.
struct CollectingSink {
    std::vector<std::string> words;
    std::size_t skipLength = 0; // words of this length are refused
    bool Wants(std::size_t n) const { return n != skipLength; }
    void Packed(std::uint64_t lo, std::uint64_t hi, std::size_t n) {
        char32_t chars[kPackedWordMax];
        const std::size_t length = UnpackWord(lo, hi, chars);
        EXPECT_EQ(length, n);
        words.push_back(Utf8(std::u32string_view(chars, length)));
    }
    void Chars(std::u32string_view word, std::uint64_t hash) {
        std::uint64_t lo, hi;
        EXPECT_FALSE(PackWord(word, lo, hi)) << Utf8(word) << ": short ASCII words come packed";
        std::uint64_t expected = 0;
        for (const char32_t c : word)
            expected = expected * 31 + c;
        EXPECT_EQ(hash, expected) << Utf8(word);
        words.push_back(Utf8(word));
    }
    bool Stopped() const { return false; }
};

// The folded words of the plain loop, as UTF-8.
std::vector<std::string> PlainWords(std::string_view text, std::size_t skipLength = 0) {
    std::vector<std::string> words;
    ForEachWord(text, [&](std::u32string_view w, std::uint64_t, std::size_t, std::size_t) {
        if (w.size() != skipLength)
            words.push_back(Utf8(w));
    });
    return words;
}

// A deterministic text of the pieces that make the fast loop take its different ways: short and
// long ASCII words in either case, digits, apostrophes inside and around words, UTF-8 letters,
// Latin-1 bytes, a cut-off UTF-8 character, separators of every kind.
std::string MixedText(std::uint32_t seed, std::size_t pieces) {
    static const char* const kPieces[] = {
        "report", "Report", "REPORT2026", "a", "x1", "don't", "'tis", "dogs'", "rock''n",
        "a'b'c", "sixteencharacter", "SeventeenLetters1", "averyveryverylongwordindeedyes",
        "Gr\xc3\xbc\xc3\x9f" "e", "\xd0\x96\xd1\x83\xd0\xba", "caf\xe9", "na\xc3\xafve'x",
        "\xe2\x82", "x\xc2", "\xc3\x89t\xc3\xa9", "'\xc3\xa9", "\xc3\xa9'", "0123456789",
        "snake_case", "a-b", "Z"};
    static const char* const kGaps[] = {" ", "  ", "\r\n", "\n", ", ", ".", "\t", "'", " '",
                                        "' ", "_", "\x01", "\x7f", "~"};
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += kPieces[(seed >> 8) % (sizeof kPieces / sizeof *kPieces)];
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 8) % 7 != 0) // sometimes two pieces touch
            text += kGaps[(seed >> 12) % (sizeof kGaps / sizeof *kGaps)];
    }
    return text;
}

TEST(ScanWords, GivesTheWordsOfThePlainLoop) {
    std::vector<std::string> texts = {
        "",
        "a",
        "don't stop",
        "'tis dogs' toys rock''n a'b'c",
        "Report 2004\r\nx1 snake_case-word",
        "Gr\xc3\xbc\xc3\x9f" "e, \xd0\x96\xd1\x83\xd0\xba! caf\xe9 ok",
        std::string(63, ' ') + "word",          // a word starting at the end of a block
        std::string(62, 'x') + " abcdefgh",      // one ending across the boundary
        std::string(60, ' ') + "abcdefghijklmnop", // sixteen letters across it
        std::string(200, 'q'),                   // one word over several blocks
        std::string(64, 'a') + "'" + std::string(64, 'b'),
        std::string(63, 'a') + "\xc3\xa9" + std::string(20, 'b'),
        "ends with a cut-off \xc3",
        "abcdefghijklmnop",   // sixteen: packed, the text ending right after it
        "abcdefghijklmnopq",  // seventeen: as characters
    };
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
        texts.push_back(MixedText(seed, 1 + seed % 90));
    for (const std::string& text : texts) {
        CollectingSink sink;
        ScanWords(text, sink);
        EXPECT_EQ(sink.words, PlainWords(text)) << text;
        for (const std::size_t skip : {1, 6, 16, 17}) {
            CollectingSink refusing;
            refusing.skipLength = skip;
            ScanWords(text, refusing);
            EXPECT_EQ(refusing.words, PlainWords(text, skip)) << text << ", without length " << skip;
        }
    }
}

TEST(ScanWords, EndsWhenTheSinkStops) {
    struct StoppingSink : CollectingSink {
        int blocks = 0;
        bool Stopped() { return ++blocks > 2; }
    } sink;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "word" + std::to_string(i) + " ";
    ScanWords(text, sink);
    EXPECT_FALSE(sink.words.empty());
    EXPECT_LT(sink.words.size(), 40u); // two blocks of 64 bytes, about 24 words
}

TEST(PackWord, PacksShortAsciiWordsOnly) {
    std::uint64_t lo = 0, hi = 0;
    ASSERT_TRUE(PackWord(U"ab", lo, hi));
    EXPECT_EQ(lo, 0x6261u);
    EXPECT_EQ(hi, 0u);
    ASSERT_TRUE(PackWord(U"abcdefghijklmnop", lo, hi));
    char32_t chars[kPackedWordMax];
    EXPECT_EQ(std::u32string(chars, UnpackWord(lo, hi, chars)), U"abcdefghijklmnop");
    EXPECT_FALSE(PackWord(U"abcdefghijklmnopq", lo, hi));
    EXPECT_FALSE(PackWord(U"caf\u00e9", lo, hi));
}

// The fast loop folds an ASCII letter or digit by setting its case bit: that is what the
// tables say for every one of them.
TEST(ScanWords, AsciiFoldingIsTheCaseBit) {
    for (char32_t c = 0; c < 128; ++c) {
        if (IsWordChar(c)) {
            EXPECT_EQ(FoldChar(c), c | 0x20) << static_cast<int>(c);
        }
    }
    EXPECT_EQ(FoldChar(U'\''), U'\'');
    EXPECT_EQ(U'\'' | 0x20, U'\'');
}

// The relevancy the plain way: every word of the text rated against every search word.
int PlainRelevancy(std::string_view pattern, std::string_view text, int minimum) {
    const std::vector<std::string> searched = SplitWords(pattern);
    if (searched.empty())
        return 0;
    const std::vector<std::string> words = SplitWords(text);
    std::int64_t sum = 0;
    for (const std::string& w : searched) {
        int best = -1;
        for (const std::string& t : words) {
            const int s = WordSimilarity(w, t);
            if (s >= minimum && s > best)
                best = s;
        }
        if (best > 0)
            sum += best;
    }
    return static_cast<int>(sum / static_cast<std::int64_t>(searched.size()));
}

TEST(TextRelevancy, FastPathEqualsThePlainRating) {
    const std::vector<std::string> patterns = {
        "report", "annual reprot", "dont", "Gr\xc3\xbc\xc3\x9f" "e Jukk", "cafe", "x",
        "sixteencharactr longwordindeed", "a'b", "seventeenletter 2026"};
    // Texts rated one after another by the same thread with changing search texts: the words
    // remembered for one search text must never answer for another.
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        const std::string text = MixedText(seed * 7919, 1 + seed % 200);
        for (const std::string& pattern : patterns)
            for (const int minimum : {0, 40, 70, 90, 100})
                ASSERT_EQ(TextRelevancy(pattern, text, minimum),
                          PlainRelevancy(pattern, text, minimum))
                    << pattern << " in \"" << text << "\", minimum " << minimum;
    }
}

// More distinct words than the thread's tables hold: they are emptied and filled again, and
// every rating stays that of the plain way; the next text is rated with the same words known.
TEST(TextRelevancy, ManyDistinctWordsFillTheTablesWithoutChangingRatings) {
    std::string text;
    std::uint32_t seed = 5;
    for (int i = 0; i < 450000; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t v = seed;
        const int length = 3 + static_cast<int>(v % 14);
        for (int k = 0; k < length; ++k, v = v * 69069u + 1u)
            text += static_cast<char>('a' + (v >> 24) % 26);
        if (i % 97 == 0) // some long and some non-ASCII words too
            text += i % 2 ? "\xc3\xa9t\xc3\xa9" : "abcdefghijklmnopqrstuvwxyz";
        text += ' ';
    }
    text += "reqort";
    for (int minimum : {0, 80})
        EXPECT_EQ(TextRelevancy("report", text, minimum), PlainRelevancy("report", text, minimum))
            << minimum;
    EXPECT_EQ(TextRelevancy("report", "x reqort", 0), PlainRelevancy("report", "x reqort", 0));
}

} // namespace
} // namespace ferrisk
