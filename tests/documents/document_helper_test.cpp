// Tests of the document helpers: documents read in ferrisk-docs processes, and what a hostile
// document, a crashing, hanging or spinning helper, and a stopped run cost (that one document,
// reported with its reason, never the program).
#include "documents/document_helper_pool.h"

#include "documents/document_budget.h"
#include "documents/document_helper_protocol.h"
#include "documents/document_text.h"
#include "engine/memory_byte_source.h"
#include "hostile_pdf.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A local file: the helper is handed its descriptor, no copy is made.
class PathSource : public ByteSource {
public:
    explicit PathSource(fs::path path) : path_(std::move(path)), in_(path_, std::ios::binary) {}
    ReadResult Read(std::span<char> buffer) override {
        in_.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        return {static_cast<std::size_t>(in_.gcount()), Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override {
        return static_cast<std::int64_t>(fs::file_size(path_));
    }
    std::optional<std::string> LocalPath() const override { return path_.string(); }

private:
    fs::path path_;
    std::ifstream in_;
};

fs::path Beside(const char* name) {
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// True once `pid` is a zombie (or gone): /proc/PID/stat says "Z".
bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

struct Outcome {
    Status status;
    std::string text;
};

Outcome ReadWith(DocumentHelperPool& pool, ByteSource& source, DocumentKind kind,
                 const DocumentLimits& limits = {}, const CancelToken* cancel = nullptr,
                 std::string_view stopAt = {}) {
    Outcome out;
    out.status = ReadDocumentIsolated(
        source, kind, limits, cancel,
        [&](std::string_view piece) {
            out.text.append(piece);
            return stopAt.empty() || out.text.find(stopAt) == std::string::npos;
        },
        &pool);
    return out;
}

Outcome ReadBytes(DocumentHelperPool& pool, const std::string& bytes, DocumentKind kind,
                  const DocumentLimits& limits = {}, const CancelToken* cancel = nullptr) {
    test::MemoryByteSource source(bytes, 64 * 1024);
    return ReadWith(pool, source, kind, limits, cancel);
}

// The hostile page is written once for the whole suite: zlib takes a moment over 100 MB.
const std::string& Hostile() {
    static const std::string pdf = test::HostilePdf();
    return pdf;
}

TEST(DocumentHelperTest, HostilePdfCostsItsHelperWhileAPlainPdfBesideItIsRead) {
    if (!kDocumentHelperMemoryLimit)
        GTEST_SKIP() << "helpers built with a sanitizer run without their memory limit";
    ASSERT_LT(Hostile().size(), 1024u * 1024) << "the fixture is small; its page is not";
    test::TempDir dir;
    const fs::path hostile = dir.write("hostile.pdf", Hostile());
    const fs::path plain = dir.write("plain.pdf", test::PlainPdf("the needle is here"));
    DocumentHelperPool pool(Beside("ferrisk-docs"));

    PathSource hostileSource(hostile);
    const Outcome bad = ReadWith(pool, hostileSource, DocumentKind::Pdf);
    ASSERT_FALSE(bad.status.ok()) << bad.text.size() << " bytes of text";
    EXPECT_NE(bad.status.message().find("not searched: the document helper ran out of memory"),
              std::string::npos)
        << bad.status.message();

    PathSource plainSource(plain);
    const Outcome good = ReadWith(pool, plainSource, DocumentKind::Pdf);
    ASSERT_TRUE(good.status.ok()) << good.status.message();
    EXPECT_NE(good.text.find("the needle is here"), std::string::npos) << good.text;

    // The helper's limit bounded the hostile page; this process never held its text.
    rusage children{}, self{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    ::getrusage(RUSAGE_SELF, &self);
    EXPECT_LE(children.ru_maxrss * 1024L, DocumentLimits{}.maxMemoryBytes);
    EXPECT_LT(self.ru_maxrss * 1024L, 400L * 1024 * 1024);
}

struct PagesCase {
    const char* name;
    int pages;
    std::int64_t maxExpandedBytes;
    bool read;                ///< true: read to the end; false: skipped by the limit
    std::string_view message; ///< the skip's message when not read
};

class SharedContentTest : public ::testing::TestWithParam<PagesCase> {};

// 20,000 pages drawing one small content stream: every page's text is counted against the
// document's limits, so the file is read when they allow it and skipped when they do not.
TEST_P(SharedContentTest, EveryPageOfOneSharedStreamCountsAgainstTheLimits) {
    const PagesCase& c = GetParam();
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "(the same words on every page) Tj 0 -14 Td ";
    static const std::string pdf =
        test::PdfWithSharedContent("BT /F1 12 Tf 72 720 Td " + lines + "ET", 20000, true);
    DocumentHelperPool pool(Beside("ferrisk-docs"));
    DocumentLimits limits;
    limits.maxExpandedBytes = c.maxExpandedBytes;
    const Outcome out = ReadBytes(pool, pdf, DocumentKind::Pdf, limits);
    if (c.read) {
        ASSERT_TRUE(out.status.ok()) << out.status.message();
        EXPECT_GE(out.text.size(), 20000u * 290);
    } else {
        ASSERT_FALSE(out.status.ok());
        EXPECT_EQ(out.status.message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, SharedContentTest,
                         ::testing::Values(PagesCase{"within_limits", 20000, 256LL << 20, true, ""},
                                           PagesCase{"over_the_expanded_bytes", 20000, 4LL << 20,
                                                     false, "expands to more than 4 MB"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MisbehaviourCase {
    const char* name;
    const char* document; ///< an RTF document naming a hook of the test helper
    DocumentLimits limits;
    std::string_view reason; ///< what the failure says
};

DocumentLimits Limits(int seconds, int cpuSeconds, std::int64_t memoryBytes) {
    DocumentLimits limits;
    limits.maxSeconds = seconds;
    limits.maxCpuSeconds = cpuSeconds;
    limits.maxMemoryBytes = memoryBytes;
    return limits;
}

class MisbehavingHelperTest : public ::testing::TestWithParam<MisbehaviourCase> {};

// Whatever the helper does wrong costs the one document, says why, and the next document is read
// by a new helper.
TEST_P(MisbehavingHelperTest, CostsOneDocumentWithTheReasonAndTheNextIsRead) {
    const MisbehaviourCase& c = GetParam();
    if (!kDocumentHelperMemoryLimit && c.limits.maxMemoryBytes != DocumentLimits{}.maxMemoryBytes)
        GTEST_SKIP() << "helpers built with a sanitizer run without their memory limit";
    DocumentHelperPool pool(Beside("ferrisk-docs-test-hooks"));
    const Outcome bad = ReadBytes(pool, c.document, DocumentKind::Rtf, c.limits);
    ASSERT_FALSE(bad.status.ok());
    EXPECT_NE(bad.status.message().find(c.reason), std::string::npos) << bad.status.message();
    EXPECT_EQ(pool.Idle(), 0u) << "a broken helper is not kept";

    const Outcome good = ReadBytes(pool, "{\\rtf1 plain words}", DocumentKind::Rtf, c.limits);
    ASSERT_TRUE(good.status.ok()) << good.status.message();
    EXPECT_EQ(good.text, "plain words");
    EXPECT_EQ(pool.Idle(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, MisbehavingHelperTest,
    ::testing::Values(
        MisbehaviourCase{"segfault",
                         "{\\rtf1 ferrisk-test:crash}",
                         {},
                         "not searched: the document helper crashed (Segmentation fault)"},
        MisbehaviourCase{"hangs", "{\\rtf1 ferrisk-test:hang}", Limits(1, 30, 512LL << 20),
                         "not searched: the document helper took longer than 1 second"},
        MisbehaviourCase{"spins", "{\\rtf1 ferrisk-test:spin}", Limits(60, 1, 512LL << 20),
                         "not searched: the document helper used more than 1 second of "
                         "processor time"},
        MisbehaviourCase{"allocates", "{\\rtf1 ferrisk-test:allocate}", Limits(60, 30, 256LL << 20),
                         "not searched: the document helper ran out of memory (its limit is "
                         "256 MB)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop (the run's token) kills the helper mid-document: a hung helper and the hostile page both
// end well within the bound, with the cancelled message the engine expects.
TEST(DocumentHelperTest, StopEndsTheReadingOfAnyDocumentAtOnce) {
    struct StopCase {
        const char* program;
        std::string document;
        DocumentKind kind;
    };
    const StopCase cases[] = {
        {"ferrisk-docs-test-hooks", "{\\rtf1 ferrisk-test:hang}", DocumentKind::Rtf},
        {"ferrisk-docs", Hostile(), DocumentKind::Pdf},
    };
    for (const StopCase& c : cases) {
        DocumentHelperPool pool(Beside(c.program));
        CancelToken cancel;
        auto reading = std::async(std::launch::async,
                                  [&] { return ReadBytes(pool, c.document, c.kind, {}, &cancel); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopped = Clock::now();
        cancel.Cancel();
        ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << c.program;
        const Outcome out = reading.get();
        EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(5));
        ASSERT_FALSE(out.status.ok());
        EXPECT_EQ(out.status.message(), kDocumentCancelled);
    }
}

// No lock is shared between helpers: a PDF is read to its end while another helper is still
// busy with a document that never ends.
TEST(DocumentHelperTest, ReadsDocumentsInParallelHelpers) {
    DocumentHelperPool pool(Beside("ferrisk-docs-test-hooks"));
    CancelToken cancel;
    auto hung = std::async(std::launch::async, [&] {
        return ReadBytes(pool, "{\\rtf1 ferrisk-test:hang}", DocumentKind::Rtf,
                         Limits(120, 120, 512LL << 20), &cancel);
    });
    const Outcome pdf =
        ReadBytes(pool, test::PlainPdf("read beside a busy helper"), DocumentKind::Pdf);
    ASSERT_TRUE(pdf.status.ok()) << pdf.status.message();
    EXPECT_NE(pdf.text.find("read beside a busy helper"), std::string::npos);
    cancel.Cancel();
    const Outcome other = hung.get();
    EXPECT_EQ(other.status.message(), kDocumentCancelled) << "it was still being read";
}

// A sink that has what it wants ends the reading with success, and the helper is kept for the
// next document.
TEST(DocumentHelperTest, ASinkThatStopsEarlyKeepsItsHelper) {
    std::string content = "BT /F1 12 Tf 72 720 Td ";
    for (int i = 0; i < 2000; ++i)
        content += "(line " + std::to_string(i) + ") Tj 0 -1 Td ";
    content += "ET";
    const std::string pdf = test::PdfWithSharedContent(content, 300, true);
    DocumentHelperPool pool(Beside("ferrisk-docs"));
    test::MemoryByteSource source(pdf);
    const Outcome out = ReadWith(pool, source, DocumentKind::Pdf, {}, nullptr, "line 5");
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_LT(out.text.size(), 300u * 2000 * 8) << "the reading stopped early";
    const Outcome next = ReadBytes(pool, test::PlainPdf("next one"), DocumentKind::Pdf);
    ASSERT_TRUE(next.status.ok()) << next.status.message();
    EXPECT_NE(next.text.find("next one"), std::string::npos);
    EXPECT_EQ(pool.Idle(), 1u);
}

// The sink found what it looked for: a helper that fails after that (here it crashes before it
// sees the request to stop) does not turn the success into a failure.
TEST(DocumentHelperTest, AFailureAfterTheSinkHasEnoughIsStillASuccess) {
    DocumentHelperPool pool(Beside("ferrisk-docs-test-hooks"));
    test::MemoryByteSource source("{\\rtf1 ferrisk-test:crash-after-text}");
    const Outcome out =
        ReadWith(pool, source, DocumentKind::Rtf, {}, nullptr, "the text looked for");
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.text, "the text looked for");
}

// A helper killed from outside while it waits for work costs nothing: the next document is read by
// a new helper.
TEST(DocumentHelperTest, AHelperKilledWhileIdleIsReplacedForTheNextDocument) {
    DocumentHelperPool pool(Beside("ferrisk-docs"));
    ASSERT_TRUE(ReadBytes(pool, "{\\rtf1 first}", DocumentKind::Rtf).status.ok());
    const std::vector<pid_t> idle = pool.IdlePids();
    ASSERT_EQ(idle.size(), 1u);
    ASSERT_EQ(::kill(idle[0], SIGKILL), 0);
    // The helper is a child of this process and stays a zombie until it is reaped, so the kill
    // has landed once the process no longer runs.
    for (int i = 0; i < 500 && !ProcessEnded(idle[0]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Outcome next = ReadBytes(pool, "{\\rtf1 second}", DocumentKind::Rtf);
    ASSERT_TRUE(next.status.ok()) << next.status.message();
    EXPECT_EQ(next.text, "second");
    ASSERT_EQ(pool.IdlePids().size(), 1u);
    EXPECT_NE(pool.IdlePids()[0], idle[0]);
}

// The helper cannot create files nor open sockets once locked down (where the kernel has
// Landlock; the socket filter needs only seccomp).
TEST(DocumentHelperTest, TheHelperCannotWriteFilesNorOpenSockets) {
    test::TempDir dir;
    const fs::path target = dir.path() / "written-by-the-helper";
    DocumentHelperPool pool(Beside("ferrisk-docs-test-hooks"));
    const Outcome out =
        ReadBytes(pool, "{\\rtf1 ferrisk-test:write " + target.string() + "}", DocumentKind::Rtf);
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    const bool landlock = ::syscall(444, nullptr, 0, 1U) >= 1;
    EXPECT_EQ(out.text, landlock ? "write denied, socket denied" : "write allowed, socket denied");
    EXPECT_EQ(fs::exists(target), !landlock);
}

} // namespace
} // namespace ferrisk
