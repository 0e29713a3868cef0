// Tests of the content test: empty text, exact and fuzzy inclusive, exclusive, relevancy texts,
// and failures that must never count as "the file does not hold the text".
#include "engine/match/content_test.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

class ContentTestFixture : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& content) {
        return dir_.write(name, content).string();
    }
    // Builds a path inside the temp folder that no test writes, so ContentTest has to fail when it
    // tries to open it.
    std::string Missing() const { return (dir_.path() / "missing.txt").string(); }

    test::TempDir dir_;
};

struct ContentCase {
    const char* what;
    const char* content;
    // Brace order is text, inclusive, fuzzy, then the lowest rating that still passes, as the 84
    // and 85 cases below show.
    ContentCriteria criteria;
    bool passes;
    // Expected relevancy text: empty for exact, exclusive and failed tests, a percentage only for
    // a passing inclusive fuzzy match.
    const char* relevancy;
};

// The pair of "export list" cases pins the threshold: "report" rates 84 there, so a minimum of 85
// rejects it and a minimum of 84 accepts it and shows "84%".
TEST_F(ContentTestFixture, Cases) {
    const ContentCase cases[] = {
        {"exact, found", "xxABCxx", {"abc", true, false, 85}, true, ""},
        {"exact, not found", "xxABxCx", {"abc", true, false, 85}, false, ""},
        {"fuzzy, rated",
         "The annual reprot of 2004",
         {"annual report", true, true, 85},
         true,
         "97%"},
        {"fuzzy, 84 below 85", "the export list", {"report", true, true, 85}, false, ""},
        {"fuzzy, 84 at 84", "the export list", {"report", true, true, 84}, true, "84%"},
        {"exclusive, not there", "xxABxCx", {"abc", false, false, 85}, true, ""},
        {"exclusive, there", "xxABCxx", {"abc", false, false, 85}, false, ""},
        // Exclusive ignores fuzzy: a near miss does not hold the text exactly, so it is taken.
        {"exclusive fuzzy, near miss",
         "The annual reprot of 2004",
         {"annual report", false, true, 85},
         true,
         ""},
        {"exclusive fuzzy, exact",
         "The Annual Report of 2004",
         {"annual report", false, true, 85},
         false,
         ""},
    };
    for (const ContentCase& c : cases) {
        const ContentTestResult r = ContentTest(File("f.txt", c.content), c.criteria);
        // ASSERT rather than EXPECT: a failed status makes the passes and relevancy checks
        // meaningless, so the loop stops there.
        ASSERT_TRUE(r.status.ok()) << c.what << ": " << r.status.message();
        EXPECT_EQ(r.passes, c.passes) << c.what;
        EXPECT_EQ(r.relevancy, c.relevancy) << c.what;
    }
}

TEST_F(ContentTestFixture, EmptyTextPassesWithoutReadingTheFile) {
    for (bool inclusive : {true, false}) {
        for (bool fuzzy : {true, false}) {
            // A missing path still passes in all four mode pairs, which shows an empty text
            // returns before the file is opened.
            const ContentTestResult r = ContentTest(Missing(), {"", inclusive, fuzzy, 85});
            EXPECT_TRUE(r.status.ok());
            EXPECT_TRUE(r.passes);
            EXPECT_EQ(r.relevancy, "");
        }
    }
}

// A 12 MiB file with the text at 6 MiB; a passing fuzzy match in a file this large reports "--"
// instead of a percentage, and the upper-case text still matches.
TEST_F(ContentTestFixture, LargeFileShowsTwoHyphens) {
    std::string content(12 * 1024 * 1024, 'x');
    content.replace(6 * 1024 * 1024, 8, " needle ");
    const ContentTestResult r = ContentTest(File("big.bin", content), {"NEEDLE", true, true, 85});
    ASSERT_TRUE(r.status.ok());
    EXPECT_TRUE(r.passes);
    EXPECT_EQ(r.relevancy, "--");
}

TEST_F(ContentTestFixture, UnreadableFileIsAnErrorInEveryMode) {
    // Above all, exclusive mode must not take a file it could not read.
    const ContentCriteria modes[] = {{"abc", true, false, 85},
                                     {"abc", true, true, 85},
                                     {"abc", false, false, 85},
                                     {"abc", false, true, 85}};
    for (const ContentCriteria& criteria : modes) {
        const ContentTestResult r = ContentTest(Missing(), criteria);
        EXPECT_FALSE(r.status.ok());
        EXPECT_FALSE(r.passes);
    }
}

TEST_F(ContentTestFixture, CancelledTestNeverPasses) {
    CancelToken token;
    token.Cancel();
    const ContentTestResult r =
        ContentTest(File("f.txt", "xyz"), {"abc", false, false, 85}, &token);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.passes);
}

} // namespace
} // namespace ferrisk
