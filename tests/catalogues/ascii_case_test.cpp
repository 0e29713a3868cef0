// Tests of the ASCII letter case that host, share and month names are compared by: only a-z and
// A-Z change, whatever else the text holds.
#include "base/ascii_case.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

struct CaseRow {
    std::string text;
    std::string upper;
    std::string lower;
};

TEST(AsciiCaseTest, OnlyAsciiLettersChange) {
    const CaseRow rows[] = {
        {"", "", ""},
        {"Server-01\\C$", "SERVER-01\\C$", "server-01\\c$"},
        {"print$", "PRINT$", "print$"},
        // UTF-8 bytes and the bytes just outside the letter ranges stay as they are.
        {"caf\xC3\xA9 \xC3\x89t\xC3\xA9", "CAF\xC3\xA9 \xC3\x89T\xC3\xA9",
         "caf\xC3\xA9 \xC3\x89t\xC3\xA9"},
        {"@[`{", "@[`{", "@[`{"},
        {std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const CaseRow& row : rows) {
        EXPECT_EQ(AsciiUpper(row.text), row.upper) << row.text;
        EXPECT_EQ(AsciiLower(row.text), row.lower) << row.text;
        EXPECT_TRUE(EqualsNoCaseAscii(row.text, row.upper)) << row.text;
    }
}

TEST(AsciiCaseTest, EqualsNoCaseTellsOtherTextsApart) {
    EXPECT_TRUE(EqualsNoCaseAscii("Office", "oFFICE"));
    EXPECT_FALSE(EqualsNoCaseAscii("Office", "Offic"));
    EXPECT_FALSE(EqualsNoCaseAscii("@", "`")); // 0x40 and 0x60 differ by the case bit alone
    EXPECT_FALSE(EqualsNoCaseAscii("\xC3\xA9", "\xC3\x89")); // é and É are not ASCII letters
}

} // namespace
} // namespace ferrisk
