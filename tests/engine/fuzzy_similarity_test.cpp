// Tests of the fuzzy similarity: the worked word pairs, the helpers, word splitting, the best
// word of a text and the relevancy of a text, and the character tables.
#include "base/char_tables.h"
#include "engine/match/fuzzy_similarity.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

// One case for WordSimilarity: a pattern word, a text word and the score expected for the pair.
struct WordPair {
    const char* p;
    const char* t;
    int similarity;
};

// Lets gtest name a failing parameter by its two words instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& os, const WordPair& c) {
    return os << c.p << " vs " << c.t;
}

class WordSimilarityTest : public ::testing::TestWithParam<WordPair> {};

TEST_P(WordSimilarityTest, Scores) {
    const WordPair& c = GetParam();
    EXPECT_EQ(WordSimilarity(std::string_view(c.p), std::string_view(c.t)), c.similarity);
}

// Both words go in as string_view, so these cases check the byte-string form. The cases show the
// score ignores case, including Cyrillic (ЖУК and жук give 100). An empty word on either side
// gives 0, as do two different single letters. The swapped "ab"/"ba" gives 0 while "abc"/"acb"
// keeps 71. For "search"/"serch", both orders give 93.
INSTANTIATE_TEST_SUITE_P(
    Pairs, WordSimilarityTest,
    ::testing::Values(WordPair{"network", "network", 100}, WordPair{"Search", "SEARCH", 100},
                      WordPair{"search", "serch", 93}, WordPair{"serch", "search", 93},
                      WordPair{"abc", "acb", 71}, WordPair{"ab", "ba", 0}, WordPair{"a", "b", 0},
                      WordPair{"color", "colour", 91}, WordPair{"form", "from", 78},
                      WordPair{"network", "netwrok", 95}, WordPair{"file", "files", 97},
                      WordPair{"report", "reprot", 94}, WordPair{"report", "export", 84},
                      WordPair{"ЖУК", "жук", 100}, WordPair{"", "abc", 0}, WordPair{"abc", "", 0}));

// Small lengths each map to a fixed expected value. The last case checks that the arithmetic is
// kept to 32 bits and is not widened.
TEST(ExpectedLength, UsesUnsigned32BitArithmetic) {
    EXPECT_EQ(ExpectedLength(2), 1u);
    EXPECT_EQ(ExpectedLength(6), 2u);
    EXPECT_EQ(ExpectedLength(10), 3u);
    EXPECT_EQ(ExpectedLength(12), 4u);
    // 5x wraps around at 2^32: (0x40000000 + 0x10000000 + 8) shr 4.
    EXPECT_EQ(ExpectedLength(0x40000000u), 0x05000000u);
}

// The penalty steps by integer half of the limit. With limit 4, k of 1 or 2 gives 100, 3 or 4
// gives 80, and 5 gives 30. With limit 3, half is 1, so only k = 1 gets 100. With limit 1, half is
// 0, so k = 1 already drops to 80. Limit 0 always gives 30.
TEST(PositionPenalty, ByHalfOfTheLimit) {
    const struct {
        std::uint32_t k, limit;
        int penalty;
    } cases[] = {{1, 4, 100}, {2, 4, 100}, {3, 4, 80}, {4, 4, 80}, {5, 4, 30}, {1, 3, 100},
                 {2, 3, 80},  {3, 3, 80},  {4, 3, 30}, {1, 1, 80}, {1, 0, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(PositionPenalty(c.k, c.limit), c.penalty) << c.k << " of " << c.limit;
}

// A text and the words SplitWords must return, in order.
struct SplitCase {
    std::string text;
    std::vector<std::string> words;
};

class SplitWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordsTest, Splits) {
    EXPECT_EQ(SplitWords(GetParam().text), GetParam().words);
}

// An apostrophe stays only between letters ("don't", "a'b'c"). It is dropped at a word's edge or
// when doubled. Underscore, hyphen, CR/LF and punctuation separate words. Digits are word
// characters. Superscripts, fractions, × and ÷ separate, while ª, µ and º count as letters. UTF-8
// letters keep a word whole. A text of only separators, or an empty text, gives no words.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitWordsTest,
    ::testing::Values(SplitCase{"don't stop", {"don't", "stop"}}, SplitCase{"'tis", {"tis"}},
                      SplitCase{"dogs' toys", {"dogs", "toys"}},
                      SplitCase{"rock''n", {"rock", "n"}}, SplitCase{"a'b'c", {"a'b'c"}},
                      SplitCase{"snake_case-word", {"snake", "case", "word"}},
                      SplitCase{"Report 2004\r\nx1", {"Report", "2004", "x1"}},
                      SplitCase{"x² ½ ª µ º × ÷", {"x", "ª", "µ", "º"}},
                      SplitCase{"Grüße, Жук!", {"Grüße", "Жук"}},
                      // A Latin-1 byte is read as its letter: é stays inside the word.
                      SplitCase{"caf\xE9 ok", {"caf\xE9", "ok"}}, SplitCase{".,;!?", {}},
                      SplitCase{"", {}}));

// The match carries the word as written in the text with its score. "reprot" at 94 passes minimum
// 85, and nothing passes 95, so the result is then empty.
TEST(BestWordMatch, TakesTheBestWordReachingTheMinimum) {
    const auto m = BestWordMatch("report", "The annual reprot of 2004", 85);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->word, "reprot");
    EXPECT_EQ(m->similarity, 94);
    EXPECT_FALSE(BestWordMatch("report", "The annual reprot of 2004", 95).has_value());
}

// Ties keep the earliest word: "Color" and "COLOR" rate the same against "colour", and the first
// one wins. An exact "colour" later in the text still wins because its 100 is higher.
TEST(BestWordMatch, FirstOfEquallyGoodWordsWins) {
    const auto m = BestWordMatch("colour", "Color COLOR colour", 85);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->word, "colour");
    EXPECT_EQ(m->similarity, 100);
    const auto first = BestWordMatch("colour", "Color COLOR", 85);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->word, "Color");
}

struct RelevancyCase {
    const char* pattern;
    const char* text;
    int minimum;
    int relevancy;
};

std::ostream& operator<<(std::ostream& os, const RelevancyCase& c) {
    return os << c.pattern << " in " << c.text << " min " << c.minimum;
}

class TextRelevancyTest : public ::testing::TestWithParam<RelevancyCase> {};

// Called without a cancel token.
TEST_P(TextRelevancyTest, Rates) {
    const RelevancyCase& c = GetParam();
    EXPECT_EQ(TextRelevancy(c.pattern, c.text, c.minimum), c.relevancy);
}

// The relevancy is the integer mean of each pattern word's best score, with a word below the
// minimum counting 0. "annual" 100 plus "reprot" 94 gives 194/2 = 97. The text "annual" alone
// gives 100/2 = 50. "report report missing" gives (100+100+0)/3 = 66. A pattern with no words
// rates 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextRelevancyTest,
    ::testing::Values(RelevancyCase{"annual report", "The annual reprot of 2004", 85, 97},
                      RelevancyCase{"annual report", "annual", 85, 50},
                      RelevancyCase{"!?, ...", "anything at all", 0, 0},
                      RelevancyCase{"Search", "SEARCH", 85, 100},
                      RelevancyCase{"report", "the export list", 85, 0},
                      RelevancyCase{"report", "the export list", 84, 84},
                      // Each pattern word counts, also when repeated.
                      RelevancyCase{"report report missing", "report", 85, 66}));

// The length bound lets the rating skip words: it must never be below a real similarity.
TEST(SimilarityBound, IsNeverBelowTheSimilarity) {
    // A fixed seed makes the 20000 pairs the same on every run. Each step keeps 16 bits from the
    // middle of the state.
    std::uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
    auto word = [&](std::size_t length) {
        std::u32string w;
        for (std::size_t i = 0; i < length; ++i)
            w += static_cast<char32_t>(U'a' + next() % 3); // few letters: many near matches
        return w;
    };
    for (int round = 0; round < 20000; ++round) {
        // SimilarityBound sees only the two lengths (1 to 14 here). So one bound must cover every
        // pair of words with those lengths. These words are u32string, which exercises the
        // char32_t form of WordSimilarity.
        const std::u32string p = word(1 + next() % 14), t = word(1 + next() % 14);
        ASSERT_LE(WordSimilarity(p, t), SimilarityBound(p.size(), t.size()))
            << std::string(p.begin(), p.end()) << " " << std::string(t.begin(), t.end());
    }
    // Equal lengths must allow 100, since identical words score 100. A 12-to-3 length gap must
    // keep the bound under 75.
    EXPECT_EQ(SimilarityBound(5, 5), 100);
    EXPECT_LT(SimilarityBound(12, 3), 75);
}

// Rated once per distinct word and skipped by length, the text still gets the relevancy that
// rating every word with BestWordMatch gives.
TEST(TextRelevancy, EqualsTheBestMatchOfEveryPatternWord) {
    // Exact words, misspellings, case variants and very short words all appear. So random texts
    // repeat words and give the length skip both near and far lengths.
    const std::vector<std::string> vocabulary = {"report",  "reprot",  "annual", "anual",  "a",
                                                 "network", "netwrok", "files",  "file",   "x",
                                                 "colour",  "color",   "Report", "ANNUAL", "rep"};
    const std::vector<std::string> patterns = {"annual report", "network files", "colour",
                                               "a x rep", "reports annually"};
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
    // Each of the 300 texts has 1 to 40 words. Each word is followed by a space, or by a comma and
    // space when next() % 5 is 0.
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t words = 1 + next() % 40;
        for (std::size_t i = 0; i < words; ++i)
            text += vocabulary[next() % vocabulary.size()] + (next() % 5 ? " " : ", ");
        for (const auto& pattern : patterns)
            for (int minimum : {0, 50, 75, 85, 95}) {
                // The expected value is rebuilt from scratch: each pattern word's BestWordMatch
                // score is summed and divided with integer division by the word count. Every
                // pattern here has at least one word, so that count is never zero.
                int sum = 0;
                const auto patternWords = SplitWords(pattern);
                for (const auto& w : patternWords)
                    if (const auto best = BestWordMatch(w, text, minimum))
                        sum += best->similarity;
                const int expected = sum / static_cast<int>(patternWords.size());
                ASSERT_EQ(TextRelevancy(pattern, text, minimum), expected)
                    << pattern << " in \"" << text << "\", minimum " << minimum;
            }
    }
}

// Words that mix ASCII letters with others, apostrophes and digits are folded the same way
// whether they are rated in a text or alone.
TEST(FuzzyWords, MixedWordsInATextRateAsTheWordsAlone) {
    // Each pair is a pattern and the word as it appears in the text. Non-ASCII letters are written
    // as UTF-8 byte escapes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"STRASSE", "Stra\xc3\x9f" "e"}, {"naive", "NA\xc3\x8fVE"}, {"dont", "Don't"},
        {"ete", "\xc3\x89t\xc3\xa9"}, {"report2026", "Report2026"}, {"caf\xc3\xa9s", "CAF\xc3\x89S"}};
    for (const auto& [pattern, word] : cases) {
        // Surrounding the word with other words and a comma makes it be cut out of a text. The
        // word must come back byte for byte. Minimum 0 keeps it from dropping out, so both text
        // ratings must equal the pair rated alone.
        const std::string text = "x, " + word + " y";
        const auto best = BestWordMatch(pattern, text, 0);
        ASSERT_TRUE(best) << word;
        EXPECT_EQ(best->word, word);
        EXPECT_EQ(best->similarity, WordSimilarity(pattern, word)) << word;
        EXPECT_EQ(TextRelevancy(pattern, text, 0), WordSimilarity(pattern, word)) << word;
    }
}

// Thousands of distinct short words, each said twice, and a few long ones: the words already
// rated are remembered (and their table grows) without changing any rating.
TEST(FuzzyWords, ATextOfManyRepeatedWordsRatesAsItsWordsAlone) {
    // The text holds all 17576 three-letter words, each written twice. After each word ending in
    // 'm' comes one longer word ("longer" + word + "words"), 676 of those in all.
    std::string text;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                const std::string word{a, b, c};
                text += word + " " + word + (c == 'm' ? " longer" + word + "words " : " ");
            }
    // Each pattern is a single word, so the text relevancy must equal its best word's score, or 0
    // when no word reaches the minimum.
    for (const std::string pattern : {"zzy", "qqqq", "longerqqxwords", "abcdefghij"})
        for (int minimum : {0, 60}) {
            const auto best = BestWordMatch(pattern, text, minimum);
            EXPECT_EQ(TextRelevancy(pattern, text, minimum), best ? best->similarity : 0)
                << pattern << ", minimum " << minimum;
        }
}

// The table is indexed by code point. Of the 128 ASCII entries, only digits and letters are set,
// so apostrophe and underscore are not word characters here.
TEST(CharTables, AsciiWordCharactersAreDigitsAndLetters) {
    for (char32_t c = 0; c < 128; ++c) {
        const bool expected =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(WordCharTable()[c], expected) << static_cast<int>(c);
    }
}

// From 0xC0 to 0xFF, every code point but × and ÷ is a word character. ª, µ and º also are.
// Superscript digits, fractions, underscore and apostrophe are not.
TEST(CharTables, Latin1LettersAreWordCharacters) {
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        EXPECT_EQ(IsWordChar(c), c != 0xD7 && c != 0xF7) << std::hex << static_cast<int>(c);
    for (char32_t c : {U'ª', U'µ', U'º'})
        EXPECT_TRUE(IsWordChar(c));
    for (char32_t c : {U'¹', U'²', U'³', U'¼', U'½', U'¾', U'_', U'\''})
        EXPECT_FALSE(IsWordChar(c));
}

// FoldChar maps one character to one character. Upper case goes to lower case, and both sigma
// forms fold to the same value. ß and digits stay as they are.
TEST(CharTables, FoldingMakesCaseVariantsEqual) {
    EXPECT_EQ(FoldChar(U'A'), U'a');
    EXPECT_EQ(FoldChar(U'Ж'), U'ж');
    EXPECT_EQ(FoldChar(U'Σ'), FoldChar(U'ς'));
    EXPECT_EQ(FoldChar(U'ß'), U'ß');
    EXPECT_EQ(FoldChar(U'1'), U'1');
    EXPECT_EQ(FoldChar(U'\U00010400'), U'\U00010428'); // beyond the tables: asked of ICU
    // CaseFoldTable is indexed directly by code point.
    EXPECT_EQ(CaseFoldTable()[U'É'], U'é');
}

} // namespace
} // namespace ferrisk
