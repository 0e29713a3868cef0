// Tests of the document text readers: which files are documents, the text of each format read
// from bytes in pieces of any size, and the documents that are skipped and why.
#include "documents/document_text.h"

#include "engine/memory_byte_source.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::MemoryByteSource;

std::string FixtureBytes(const std::string& name) {
    std::ifstream in(fs::path(FERRISK_FIXTURES_DIR) / "documents" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReadOutcome {
    DocumentKind kind = DocumentKind::None;
    Status status;
    std::string text;
    int pieces = 0;
};

// Detects and reads `name` from memory, handed out `chunk` bytes at a time (never a local file,
// so the containers go through a temporary copy).
ReadOutcome ReadFixture(const std::string& name, std::size_t chunk = 1 << 20,
                        const DocumentLimits& limits = {}, const CancelToken* cancel = nullptr) {
    const std::string bytes = FixtureBytes(name);
    EXPECT_FALSE(bytes.empty()) << name;
    ReadOutcome out;
    out.kind = DetectDocument(
        name, std::span<const char>(bytes.data(), std::min<std::size_t>(bytes.size(), 4096)));
    MemoryByteSource source(bytes, chunk);
    out.status = ReadDocumentText(source, out.kind, limits, cancel, [&](std::string_view piece) {
        out.text.append(piece);
        ++out.pieces;
        return true;
    });
    return out;
}

struct TextCase {
    const char* file;
    DocumentKind kind;
    std::string_view holds;  ///< text the document's text must hold
    std::string_view absent; ///< markup or data that must not come out as text ("" for none)
};

class DocumentTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DocumentTextTest, GivesTheTextOfTheDocumentInAnyPieces) {
    const TextCase& c = GetParam();
    // Whole, and in pieces of 7 bytes: a UTF-16 character, an RTF control word or a \'hh escape
    // cut in two must come out the same.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}}) {
        const ReadOutcome read = ReadFixture(c.file, chunk);
        EXPECT_EQ(read.kind, c.kind) << c.file;
        ASSERT_TRUE(read.status.ok()) << c.file << ": " << read.status.message();
        EXPECT_NE(read.text.find(c.holds), std::string::npos) << c.file << " gave: " << read.text;
        if (!c.absent.empty()) {
            EXPECT_EQ(read.text.find(c.absent), std::string::npos)
                << c.file << " gave: " << read.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DocumentTextTest,
    ::testing::Values(
        // Word splits "quokka" over two runs; the paragraph before ends with a line break.
        TextCase{"report.docx", DocumentKind::OfficeOpenXml, "office\nThe quokka census", "w:t"},
        TextCase{"report.docx", DocumentKind::OfficeOpenXml, "Signed\tthe warden", ""},
        // The shared string is found once, and its index 0 in the cell is not text.
        TextCase{"budget.xlsx", DocumentKind::OfficeOpenXml, "Lighthouse maintenance", "\n0\t"},
        TextCase{"budget.xlsx", DocumentKind::OfficeOpenXml, "31415\tbudget of the keepers", ""},
        TextCase{"slides.pptx", DocumentKind::OfficeOpenXml, "Ferry timetable for winter", ""},
        TextCase{"minutes.odt", DocumentKind::OpenDocument, "Minutes of the pelican committee",
                 "application/vnd"},
        TextCase{"notice.pdf", DocumentKind::Pdf, "albatross pier", "Helvetica"},
        // The font table, the optional destination and the picture are not text.
        TextCase{"letter.rtf", DocumentKind::Rtf, "the narwhal arrived at the café € 12.",
                 "Zeppelin"},
        TextCase{"letter.rtf", DocumentKind::Rtf, "Dear captain,\n", "?"},
        TextCase{"utf16le-bom.txt", DocumentKind::Utf16Text, "Cargo manifest: walrus tusks",
                 "\xEF\xBB\xBF"},
        TextCase{"utf16le-nobom.txt", DocumentKind::Utf16Text, "Cargo manifest: sea otter pelts",
                 std::string_view("\0", 1)},
        TextCase{"utf16be-bom.txt", DocumentKind::Utf16Text, "Cargo manifest: puffin colony",
                 "\xEF\xBB\xBF"},
        TextCase{"utf8-bom.txt", DocumentKind::Utf8BomText, "Tide table: cormorant rock",
                 "\xEF\xBB\xBF"}));

struct SkipCase {
    const char* file;
    const char* because; ///< the start of the message
};

class DocumentSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(DocumentSkipTest, FailsWithTheReason) {
    const SkipCase& c = GetParam();
    const ReadOutcome read = ReadFixture(c.file);
    ASSERT_FALSE(read.status.ok()) << c.file << " gave: " << read.text;
    EXPECT_EQ(read.status.message().rfind(c.because, 0), 0u)
        << c.file << ": " << read.status.message();
    EXPECT_EQ(read.text.find("quokka"), std::string::npos) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentSkipTest,
    ::testing::Values(SkipCase{"encrypted.docx", "encrypted"},
                      SkipCase{"protected.docx", "encrypted"}, SkipCase{"corrupt.docx", "corrupt"},
                      SkipCase{"corrupt.pdf", "corrupt"},
                      // Six megabytes of XML from a file of a few kilobytes.
                      SkipCase{"bomb.docx", "expands more than 200 times its size"}));

// A damaged ZIP whose fault libarchive reports without any words, read as an office document
// (found by the fuzzer: the reason was read from a null pointer and the reader crashed).
TEST(DocumentSkipTest, DamageWithoutWordsIsStillCorrupt) {
    const std::string bytes = FixtureBytes("corrupt-silent.docx");
    ASSERT_FALSE(bytes.empty());
    MemoryByteSource source(bytes, 1 << 20);
    const Status status = ReadDocumentText(source, DocumentKind::OfficeOpenXml, {}, nullptr,
                                           [](std::string_view) { return true; });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message().rfind("corrupt", 0), 0u) << status.message();
}

TEST(DocumentLimitsTest, EachLimitSkipsTheDocumentWithItsOwnReason) {
    struct Case {
        const char* file;
        DocumentLimits limits;
        const char* because;
    };
    const Case cases[] = {
        // The copy of a document from a share is bounded too, not only what it expands to.
        {"notice.pdf", {100, 200, 30}, "larger than 100 bytes"},
        {"bomb.docx", {1024 * 1024 * 1024, 2000, 30}, ""}, // under a looser ratio it is read
        {"bomb.docx", {5 * 1024 * 1024, 2000, 30}, "expands to more than 5 MB"},
        {"report.docx",
         {DocumentLimits{}.maxExpandedBytes, 200, 0},
         "takes longer than 0 seconds to read"},
    };
    for (const Case& c : cases) {
        const ReadOutcome read = ReadFixture(c.file, 1 << 20, c.limits);
        if (*c.because == '\0') {
            EXPECT_TRUE(read.status.ok()) << c.file << ": " << read.status.message();
            EXPECT_NE(read.text.find("quokka"), std::string::npos);
        } else {
            EXPECT_EQ(read.status.message(), c.because) << c.file;
        }
    }
}

TEST(DocumentTextStopTest, TheSinkStopsTheReadingAndThatIsASuccess) {
    for (const char* file : {"report.docx", "notice.pdf", "letter.rtf", "utf16le-bom.txt"}) {
        const std::string bytes = FixtureBytes(file);
        MemoryByteSource source(bytes, 3);
        int pieces = 0;
        const Status status = ReadDocumentText(
            source, DetectDocument(file, std::span<const char>(bytes.data(), bytes.size())), {},
            nullptr, [&](std::string_view) { return ++pieces < 1; });
        EXPECT_TRUE(status.ok()) << file << ": " << status.message();
        EXPECT_EQ(pieces, 1) << file;
    }
}

TEST(DocumentTextStopTest, ACancelledReadSaysSo) {
    CancelToken cancel;
    cancel.Cancel();
    for (const char* file : {"report.docx", "minutes.odt", "notice.pdf", "letter.rtf"}) {
        const ReadOutcome read = ReadFixture(file, 1 << 20, {}, &cancel);
        EXPECT_EQ(read.status.message(), "cancelled") << file;
        EXPECT_EQ(read.text, "") << file;
    }
}

// The copy of a document read from a share lies in $TMPDIR, unlinked before the reading starts:
// while its text is being read the folder is already empty again.
TEST(DocumentTextCopyTest, TheTemporaryCopyIsGoneWhileItIsRead) {
    test::TempDir tmp;
    test::ScopedEnv env("TMPDIR", tmp.path().string());
    for (const char* file : {"report.docx", "notice.pdf", "corrupt.docx"}) {
        const std::string bytes = FixtureBytes(file);
        MemoryByteSource source(bytes);
        bool sawEmptyFolder = false;
        (void)ReadDocumentText(
            source, DetectDocument(file, std::span<const char>(bytes.data(), bytes.size())), {},
            nullptr, [&](std::string_view) {
                sawEmptyFolder = fs::is_empty(tmp.path());
                return true;
            });
        EXPECT_TRUE(fs::is_empty(tmp.path())) << file;
        if (std::string(file) != "corrupt.docx") {
            EXPECT_TRUE(sawEmptyFolder) << file;
        }
    }
}

TEST(DetectDocumentTest, KnowsDocumentsByExtensionAndSignature) {
    struct Case {
        const char* name;
        std::string head;
        DocumentKind kind;
    };
    using K = DocumentKind;
    const std::string zip("PK\x03\x04\x14\0\0\0", 8);
    const Case cases[] = {
        {"a.docx", zip, K::OfficeOpenXml},
        {"folder.x/REPORT.DOCX", zip, K::OfficeOpenXml},
        {"a.xlsx", zip, K::OfficeOpenXml},
        {"a.pptx", zip, K::OfficeOpenXml},
        {"a.odt", zip, K::OpenDocument},
        {"a.ods", zip, K::OpenDocument},
        {"a.odp", zip, K::OpenDocument},
        {"a.docx", "plain text named .docx", K::None},
        {"a.odt", "", K::None},
        {"a.zip", zip, K::None}, // an archive, not a document
        {"docx", zip, K::None},  // no extension
        {"a.docx", std::string(kCompoundFileMagic) + std::string(8, '\0'), K::OfficeOpenXml},
        {"a.doc", std::string(kCompoundFileMagic) + std::string(8, '\0'), K::None},
        {"scan.bin", "%PDF-1.7\n", K::Pdf},
        {"a.pdf", "not a pdf", K::None},
        {"letter.txt", "{\\rtf1\\ansi", K::Rtf},
        {"a.txt", "\xFF\xFEh\0i\0", K::Utf16Text},
        {"a.txt", "\xFE\xFF\0h\0i", K::Utf16Text},
        {"a.txt", std::string("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0", 22), K::Utf16Text},
        {"a.txt", std::string("\0h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d", 22), K::Utf16Text},
        {"a.txt", "\xEF\xBB\xBFhello", K::Utf8BomText},
        {"a.txt", "hello world", K::None},
        // A binary file with some NUL bytes is not UTF-16 text.
        {"a.out",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0",
                     24),
         K::None},
        {"a.txt", std::string(40, '\0'), K::None},
        {"a.txt", "", K::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectDocument(c.name, std::span<const char>(c.head.data(), c.head.size())),
                  c.kind)
            << c.name << " " << testing::PrintToString(c.head);
}

} // namespace
} // namespace ferrisk
