// Tests of the file mask rules: both flavours, character sets, letter case and the mask test.
#include "base/split_list.h"
#include "engine/match/mask_match.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

constexpr auto E = MaskFlavour::Enumeration;
constexpr auto P = MaskFlavour::Plain;

struct MaskCase {
    const char* name;
    const char* mask;
    MaskFlavour flavour;
    bool matches;
};

std::ostream& operator<<(std::ostream& os, const MaskCase& c) {
    return os << '"' << c.name << "\" vs \"" << c.mask << "\" "
              << (c.flavour == E ? "enumeration" : "plain");
}

class MatchesMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMaskTest, Matches) {
    const MaskCase& c = GetParam();
    const MaskResult r = MatchesMask(c.name, c.mask, c.flavour);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.taken, c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MatchesMaskTest,
    ::testing::Values(
        // "*.*": every name under the enumeration rule, only dotted names under the plain rule.
        MaskCase{"README", "*.*", E, true}, MaskCase{"README.txt", "*.*", E, true},
        MaskCase{".bashrc", "*.*", E, true}, MaskCase{"README", "*.*", P, false},
        MaskCase{"README.txt", "*.*", P, true},
        // Letter case never matters, in both flavours and beyond ASCII.
        MaskCase{"REPORT.TXT", "*.txt", E, true}, MaskCase{"report.txt", "*.TXT", P, true},
        MaskCase{"ÄPFEL.TXT", "äpfel.*", E, true}, MaskCase{"Жук.txt", "ЖУК.TXT", P, true},
        // "?" is one character, not one byte.
        MaskCase{"é.txt", "?.txt", P, true}, MaskCase{"é.txt", "??.txt", P, false},
        // Bytes that are not UTF-8 only equal themselves.
        MaskCase{"\xE9.txt", "?.txt", P, true}, MaskCase{"\xE9.TXT", "\xE9.txt", P, true},
        MaskCase{"\xE9.txt", "\xC9.txt", P, false},
        // The Kelvin sign folds to a shorter "k", so it is not taken for a "k".
        MaskCase{"\u212A.txt", "k.txt", P, false},
        // Enumeration rule: "*." before a dot stops at the last dot of the name.
        MaskCase{"a.b.txt", "*.txt", E, true}, MaskCase{"a.txt.log", "*.txt", E, false},
        MaskCase{"a.txtx", "*.txt", E, false},
        // A trailing ".*" also takes the name without extension; "*." takes only those.
        MaskCase{"notes", "notes.*", E, true}, MaskCase{"notes.md", "notes.*", E, true},
        MaskCase{"notesx", "notes.*", E, false}, MaskCase{"notes", "notes.*", P, false},
        MaskCase{"readme", "*.", E, true}, MaskCase{"readme.txt", "*.", E, false},
        // Enumeration "?" matches nothing at a dot or at the end of the name.
        MaskCase{"a", "a??", E, true}, MaskCase{"abc", "a??", E, true},
        MaskCase{"abcd", "a??", E, false}, MaskCase{"a.txt", "a??.txt", E, true},
        MaskCase{"a", "a??", P, false},
        // Brackets: character sets in the plain rule, plain characters in the enumeration rule.
        MaskCase{"c.txt", "[a-f].txt", P, true}, MaskCase{"C.TXT", "[a-f].txt", P, true},
        MaskCase{"g.txt", "[a-f].txt", P, false}, MaskCase{"x.log", "[!0-9].log", P, true},
        MaskCase{"5.log", "[!0-9].log", P, false}, MaskCase{"b.doc", "[abc].doc", P, true},
        MaskCase{"a-", "a[x-]", P, true}, MaskCase{"b", "[z-a]", P, false},
        MaskCase{"x", "[]", P, false}, MaskCase{"x", "[!]", P, true},
        MaskCase{"[ab].txt", "[ab].txt", E, true}, MaskCase{"a.txt", "[ab].txt", E, false},
        // "*" and "?" of the plain rule.
        MaskCase{"abbc", "a*c", P, true}, MaskCase{"ac", "a*c", P, true},
        MaskCase{"ac", "a?c", P, false}, MaskCase{"abc", "a?c", P, true},
        MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*b", P, false},
        // An empty mask matches no name.
        MaskCase{"file.txt", "", E, false}, MaskCase{"file.txt", "", P, false}));

TEST(MatchesMask, UnclosedBracketIsAnErrorNotAMatch) {
    const MaskResult r = MatchesMask("abc", "[abc", P);
    EXPECT_FALSE(r.status.ok());
    EXPECT_FALSE(r.taken);
    EXPECT_NE(r.status.message().find("[abc"), std::string::npos);
    // The enumeration rule has no sets, so the same text is an ordinary mask there.
    EXPECT_TRUE(MatchesMask("[abc", "[abc", E).status.ok());
    EXPECT_TRUE(MatchesMask("[abc", "[abc", E).taken);
}

struct MaskTestCase {
    const char* name;
    const char* masks; // a mask text as typed, split with SplitList
    bool inclusive;
    MaskFlavour flavour;
    bool taken;
};

std::ostream& operator<<(std::ostream& os, const MaskTestCase& c) {
    return os << '"' << c.name << "\" " << (c.inclusive ? "in " : "not in ") << '"' << c.masks
              << '"';
}

class MaskTestTest : public ::testing::TestWithParam<MaskTestCase> {};

TEST_P(MaskTestTest, TakesOrNot) {
    const MaskTestCase& c = GetParam();
    const MaskResult r = MaskTest(c.name, SplitList(c.masks), c.inclusive, c.flavour);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTestTest,
    ::testing::Values(MaskTestCase{"report.txt", "*.txt;*.log", true, E, true},
                      MaskTestCase{"a.txt.log", "*.txt;*.log", true, E, true},
                      MaskTestCase{"a.doc", "*.txt;*.log", true, E, false},
                      // Empty items (a trailing separator, an empty text) match nothing.
                      MaskTestCase{"x.txt", "*.txt; *.log,", true, E, true},
                      MaskTestCase{"x.md", "", true, E, false},
                      MaskTestCase{"x.md", "", false, P, true},
                      // Exclusive: taken when no mask matches.
                      MaskTestCase{"setup.exe", "*.exe;*.dll", false, P, false},
                      MaskTestCase{"LIB.DLL", "*.exe;*.dll", false, P, false},
                      MaskTestCase{"notes.md", "*.exe;*.dll", false, P, true},
                      // Exclusive "*.*" keeps the names without a dot.
                      MaskTestCase{"Makefile", "*.*", false, P, true},
                      // FTP names follow the plain rule for inclusive masks too.
                      MaskTestCase{"README", "*.*", true, P, false},
                      MaskTestCase{"README.txt", "*.*", true, P, true}));

TEST(MaskTest, MalformedMaskFailsWhateverTheOrderAndTheName) {
    for (const char* masks : {"*.txt;[a", "[a;*.txt"}) {
        for (bool inclusive : {true, false}) {
            const MaskResult r = MaskTest("a.txt", SplitList(masks), inclusive, P);
            EXPECT_FALSE(r.status.ok()) << masks << " inclusive=" << inclusive;
            EXPECT_FALSE(r.taken) << masks << " inclusive=" << inclusive;
        }
    }
}

} // namespace
} // namespace ferrisk
