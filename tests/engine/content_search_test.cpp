// Tests of the exact content search: letter case, NUL bytes, matches across block boundaries
// (also with short reads and texts longer than a block), and failures kept apart from
// "not found".
#include "base/utf8_fold.h"
#include "engine/match/content_search.h"
#include "engine/match/text_scanner.h"
#include "engine/walk/file_byte_source.h"
#include "memory_byte_source.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace ferrisk {
namespace {

struct SearchCase {
    const char* what;
    std::string content;
    std::string text;
    std::int64_t offset;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) {
    return os << c.what;
}

std::string Filler(std::size_t n) {
    return std::string(n, 'x');
}

// A block boundary falls at 32 768; "boundary" cases put the text across it.
const std::vector<SearchCase> kCases = {
    {"xxABCxx holds abc", "xxABCxx", "abc", 2},
    {"text in upper case", "xxabcxx", "ABC", 2},
    {"a NUL byte splits the text", std::string("ab\0c", 4), "abc", -1},
    {"a match right after a NUL", std::string("ab\0abc", 6), "abc", 3},
    {"first of two matches", "one two one", "one", 0},
    {"not there", "hello world", "bye", -1},
    {"at the very end", "hello world", "WORLD", 6},
    {"longer than the data", "ab", "abc", -1},
    {"non-ASCII letters", "Straße ÄRGER und ЖУК", "ärger und жук", 8},
    {"invalid bytes compare as themselves", "caf\xC9", "caf\xE9", -1},
    {"invalid bytes equal the same byte", "CAF\xC9!", "caf\xC9", 0},
    {"across the block boundary", Filler(32766) + "NeedLE" + Filler(10), "needle", 32766},
    {"ends on the block boundary", Filler(32762) + "needle" + Filler(10), "needle", 32762},
    {"starts on the block boundary", Filler(32768) + "needle", "needle", 32768},
    {"a two-byte letter split by the boundary", Filler(32767) + "Ä!", "ä!", 32767},
    {"a NUL across the boundary", Filler(32766) + std::string("ne\0edle", 7), "needle", -1},
    {"in the third block", Filler(70000) + "needle", "needle", 70000},
};

class FindTextInFileTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindTextInFileTest, FindsTheFirstMatch) {
    const SearchCase& c = GetParam();
    test::TempDir dir;
    const auto path = dir.write("data.bin", c.content);
    const TextSearchResult r = FindTextInFile(path.string(), c.text);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTextInFileTest, ::testing::ValuesIn(kCases));

// The same cases through a source that returns few bytes per read, so matches cross many reads.
class FindTextInSourceTest : public ::testing::TestWithParam<std::tuple<SearchCase, std::size_t>> {
};

TEST_P(FindTextInSourceTest, FindsTheSameWithShortReads) {
    const auto& [c, chunk] = GetParam();
    test::MemoryByteSource source(c.content, chunk);
    const TextSearchResult r = FindTextInSource(source, c.text);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTextInSourceTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(std::size_t{1}, std::size_t{5},
                                                              std::size_t{4093})));

TEST(FindTextInFile, TextLongerThanABlockIsFound) {
    // A text of 40 000 bytes that occurs once, at 50 000, in 100 000 bytes.
    std::string text;
    for (int k = 0; text.size() < 40000; ++k)
        text += std::to_string(k) + ",";
    text.resize(40000);
    const std::string content = Filler(50000) + text + Filler(10000);
    test::TempDir dir;
    const auto path = dir.write("long.txt", content);
    const TextSearchResult r = FindTextInFile(path.string(), text);
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.offset, 50000);
    // Just short of the whole text: not found.
    EXPECT_EQ(FindTextInFile(path.string(), text + "!").offset, -1);
}

// A file that grows while it is read (a log being written), or a pseudo-file without a size,
// was read for gigabytes: reading ends one block past the size seen when it was opened.
TEST(FileByteSource, ReadsNoFurtherThanTheSizeAtOpenAndOneBlock) {
    test::TempDir dir;
    const auto path = dir.write("growing.log", std::string(1000, 'a'));
    FileByteSource file;
    ASSERT_TRUE(file.Open(path.string()).ok());
    {
        std::ofstream more(path, std::ios::app | std::ios::binary);
        more << std::string(1 << 20, 'b');
    }
    std::int64_t total = 0;
    std::vector<char> buffer(32768);
    for (ReadResult r; (r = file.Read(buffer)).count > 0;)
        total += static_cast<std::int64_t>(r.count);
    EXPECT_EQ(total, 1000 + FileByteSource::kReadBeyondSize);
    // A pseudo-file reports size 0 and would go on: one block of it at most.
    if (std::filesystem::exists("/proc/self/mountinfo")) {
        ASSERT_TRUE(file.Open("/proc/self/mountinfo").ok());
        total = 0;
        for (ReadResult r; (r = file.Read(buffer)).count > 0;)
            total += static_cast<std::int64_t>(r.count);
        EXPECT_LE(total, FileByteSource::kReadBeyondSize);
    }
}

TEST(FindTextInFile, MissingFileIsAFailureNotNotFound) {
    test::TempDir dir;
    const TextSearchResult r = FindTextInFile((dir.path() / "missing.txt").string(), "abc");
    EXPECT_FALSE(r.status.ok());
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.found());
    EXPECT_NE(r.status.message().find("missing.txt"), std::string::npos);
}

TEST(FindTextInFile, FolderIsAFailure) {
    test::TempDir dir;
    EXPECT_FALSE(FindTextInFile(dir.path().string(), "abc").status.ok());
}

TEST(FindTextInFile, EmptyTextOrPathIsNotFound) {
    test::TempDir dir;
    const auto path = dir.write("a.txt", "abc");
    for (const auto& r : {FindTextInFile(path.string(), ""), FindTextInFile("", "abc")}) {
        EXPECT_TRUE(r.status.ok());
        EXPECT_EQ(r.offset, -1);
    }
}

TEST(FindTextInSource, ReadFailureIsAFailure) {
    test::MemoryByteSource source(Filler(100000), 1000);
    source.FailAt(40000);
    const TextSearchResult r = FindTextInSource(source, "needle");
    EXPECT_FALSE(r.status.ok());
    EXPECT_FALSE(r.cancelled);
}

TEST(FindTextInSource, CancelledTokenStopsBeforeReading) {
    CancelToken token;
    token.Cancel();
    test::MemoryByteSource source(Filler(100000));
    const TextSearchResult r = FindTextInSource(source, "needle", &token);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(source.reads(), 0);
}

TEST(FindTextInSource, StopsReadingAtTheFirstMatch) {
    test::MemoryByteSource source("needle" + Filler(10 * kSearchBlockSize));
    EXPECT_EQ(FindTextInSource(source, "needle").offset, 0);
    EXPECT_EQ(source.reads(), 1);
}

// Fed in uneven pieces, the scanner finds what a search of the whole stream, folded at once,
// finds: ASCII texts (searched in the raw bytes) and others (searched in the folded bytes),
// in data that mixes ASCII, letters of other scripts, a sign whose folding is shorter (K) and
// bytes that are not UTF-8.
TEST(TextScanner, PiecesFindWhatTheWholeFoldedStreamHolds) {
    const std::vector<std::string> alphabet = {"a", "B", "c", "Q", " ", "\n", "\xC3\x84", "\xC3\xA4",
                                               "\xE2\x84\xAA", "k", "\xD0\x96", "\xFF", "\xC3",
                                               // bytes one case bit apart that are not letters
                                               "@", "`", "[", "{"};
    const std::vector<std::string> texts = {"q",   "aB",  "bca q", "QQQ",     "a k",
                                            "\xC3\xA4" "b", "\xD0\xB6" "a", "\xFF", "K\xC3", "cab cab",
                                            "@a[", "`B{", "[c@ q"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
    for (int round = 0; round < 300; ++round) {
        std::string stream;
        const std::size_t symbols = 1 + next() % 240;
        for (std::size_t i = 0; i < symbols; ++i)
            stream += alphabet[next() % alphabet.size()];
        for (const std::string& text : texts) {
            const std::size_t at = FoldUtf8(stream).find(FoldUtf8(text));
            const std::int64_t expected = at == std::string::npos ? -1 : std::int64_t(at);
            TextScanner pieces(text);
            std::size_t pos = 0;
            while (pos < stream.size()) {
                // Mostly short pieces, now and then one long enough for the vector scan.
                const std::size_t want = next() % 4 == 0 ? 1 + next() % 200 : 1 + next() % 9;
                const std::size_t n = std::min<std::size_t>(stream.size() - pos, want);
                if (pieces.Feed(std::string_view(stream).substr(pos, n)))
                    break;
                pos += n;
            }
            pieces.Finish();
            ASSERT_EQ(pieces.MatchOffset(), expected)
                << "round " << round << ", text \"" << text << "\" in \"" << stream << "\"";
        }
    }
}

TEST(TextScanner, CharacterCutOffAtTheEndIsComparedOnFinish) {
    // An invalid lead byte at the very end equals the same byte in the text.
    TextScanner scanner("a\xC3");
    EXPECT_FALSE(scanner.Feed("xa\xC3"));
    EXPECT_TRUE(scanner.Finish());
    EXPECT_EQ(scanner.MatchOffset(), 1);
}

} // namespace
} // namespace ferrisk
