// Tests of the fuzzy relevancy of files: the text read from a file, the 10 MiB rule, the minimum,
// and failures.
#include "engine/match/fuzzy_file_relevancy.h"
#include "engine/match/fuzzy_similarity.h"
#include "memory_byte_source.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

TEST(FuzzyFileText, JoinsLinesWithCrLfAndStopsAtNul) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"one", "one\r\n"},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\n\r", "a\r\n\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {std::string("x\0y\nz", 5), "x\r\n"},
        {std::string("\0abc", 4), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyFileText(c.bytes), c.text) << c.bytes;
}

// A file of `size` bytes of text lines, with `insert` placed in the middle when given.
std::string LargeText(std::size_t size, const std::string& insert) {
    std::string line = "lorem ipsum dolor sit amet consectetur\n";
    std::string out;
    out.reserve(size);
    while (out.size() + line.size() <= size)
        out += line;
    out.resize(size, '.');
    if (!insert.empty())
        out.replace(size / 2, insert.size(), insert);
    return out;
}

TEST(FuzzyFileRelevancy, LargeFileIsSearchedExactly) {
    test::TempDir dir;
    const std::size_t twelveMiB = 12 * 1024 * 1024;
    const auto with = dir.write("with.txt", LargeText(twelveMiB, " Annual Report "));
    const auto without = dir.write("without.txt", LargeText(twelveMiB, " annual reprot "));

    const RelevancyResult hit = FuzzyFileRelevancy(with.string(), "annual report", 85);
    ASSERT_TRUE(hit.status.ok());
    EXPECT_EQ(hit.relevancy, kLargeFileRelevancy);
    // A near miss that the fuzzy rating would take is not looked at in a large file.
    const RelevancyResult miss = FuzzyFileRelevancy(without.string(), "annual report", 85);
    ASSERT_TRUE(miss.status.ok());
    EXPECT_EQ(miss.relevancy, 0);
}

TEST(FuzzyFileRelevancy, TenMiBExactlyIsLarge) {
    test::MemoryByteSource atLimit(LargeText(kFuzzyMaxFileSize, " reprot "));
    EXPECT_EQ(FuzzySourceRelevancy(atLimit, "report", 85).relevancy, 0);
    test::MemoryByteSource belowLimit(LargeText(kFuzzyMaxFileSize - 1, " reprot "));
    EXPECT_EQ(FuzzySourceRelevancy(belowLimit, "report", 85).relevancy, 94);
}

TEST(FuzzyFileRelevancy, SourceOfUnknownSizeSwitchesToExactSearchAt10MiB) {
    test::MemoryByteSource source(LargeText(11 * 1024 * 1024, "report") + " tail", 65536, false);
    const RelevancyResult r = FuzzySourceRelevancy(source, "REPORT", 85);
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.relevancy, kLargeFileRelevancy);
    test::MemoryByteSource small("the annual reprot", 3, false);
    EXPECT_EQ(FuzzySourceRelevancy(small, "annual report", 85).relevancy, 97);
}

TEST(FuzzyFileRelevancy, RatesSmallFilesAgainstTheMinimum) {
    test::TempDir dir;
    const auto annual = dir.write("annual.txt", "The annual\r\nreprot of 2004\n");
    const auto exportList = dir.write("export.txt", "the export list");
    const struct {
        std::filesystem::path path;
        const char* text;
        int minimum;
        int relevancy;
    } cases[] = {
        // A word below the minimum counts 0: with 95 "reprot" (94) drops out and 50 remains.
        {annual, "annual report", 85, 97}, {annual, "annual report", 94, 97},
        {annual, "annual report", 95, 0},  {exportList, "report", 84, 84},
        {exportList, "report", 85, 0},
    };
    for (const auto& c : cases) {
        const RelevancyResult r = FuzzyFileRelevancy(c.path.string(), c.text, c.minimum);
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.relevancy, c.relevancy) << c.path << " " << c.text << " " << c.minimum;
    }
}

TEST(FuzzyFileRelevancy, TextAfterTheFirstNulIsNotRated) {
    test::TempDir dir;
    const auto path = dir.write("nul.txt", std::string("annual\0report", 13));
    EXPECT_EQ(FuzzyFileRelevancy(path.string(), "annual", 85).relevancy, 100);
    EXPECT_EQ(FuzzyFileRelevancy(path.string(), "report", 85).relevancy, 0);
}

TEST(FuzzyFileRelevancy, MissingFileIsAFailure) {
    test::TempDir dir;
    const RelevancyResult r = FuzzyFileRelevancy((dir.path() / "gone.txt").string(), "x", 85);
    EXPECT_FALSE(r.status.ok());
    EXPECT_FALSE(r.cancelled);
}

TEST(FuzzyFileRelevancy, ReadFailureRatesZero) {
    test::MemoryByteSource source("annual report annual report", 4);
    source.FailAt(8);
    const RelevancyResult r = FuzzySourceRelevancy(source, "annual", 85);
    EXPECT_TRUE(r.status.ok());
    EXPECT_EQ(r.relevancy, 0);
}

TEST(FuzzyFileRelevancy, CancelledTokenIsReported) {
    CancelToken token;
    token.Cancel();
    test::MemoryByteSource small("annual report");
    EXPECT_TRUE(FuzzySourceRelevancy(small, "annual", 85, &token).cancelled);
    test::MemoryByteSource large(LargeText(kFuzzyMaxFileSize, "annual"));
    EXPECT_TRUE(FuzzySourceRelevancy(large, "annual", 85, &token).cancelled);
}

// Stop while a long search text is rated against a long file: the rating itself stops (it took
// minutes before), and the result says cancelled, not "no match".
TEST(FuzzyFileRelevancy, StopDuringTheRatingEndsIt) {
    std::string pattern, text;
    std::uint32_t seed = 5;
    auto word = [&seed] {
        std::string w;
        for (int i = 0; i < 8; ++i) {
            seed = seed * 1103515245u + 12345u;
            w += static_cast<char>('a' + (seed >> 16) % 26);
        }
        return w;
    };
    for (int i = 0; i < 300; ++i)
        pattern += word() + " ";
    while (text.size() < (2u << 20))
        text += word() + " ";
    CancelToken token;
    // The token is set once the last byte has been read: from then on only the rating runs.
    class CancelAtEnd : public test::MemoryByteSource {
    public:
        CancelAtEnd(std::string data, CancelToken& token)
            : MemoryByteSource(std::move(data)), token_(token) {}
        ReadResult Read(std::span<char> buffer) override {
            const ReadResult r = MemoryByteSource::Read(buffer);
            if (r.count == 0)
                token_.Cancel();
            return r;
        }

    private:
        CancelToken& token_;
    };
    CancelAtEnd source(text, token);
    const RelevancyResult r = FuzzySourceRelevancy(source, pattern, 0, &token);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.relevancy, 0);
    // The rating looks at the token between words, not only before and after.
    const std::string known = text.substr(0, 1 << 16) + " needle";
    EXPECT_EQ(TextRelevancy("needle", known, 50), 100);
    EXPECT_EQ(TextRelevancy("needle", known, 50, &token), 0);
}

} // namespace
} // namespace ferrisk
