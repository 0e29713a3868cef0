// Documents searched by a run over a local folder: the exact and the fuzzy search find the words
// of each kind of document, the relevancy is the rating of the document's text, documents that
// cannot be read are logged as skipped, and with the setting off every file is searched by its
// bytes as before.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/match/content_test.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/search_run.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr const char* kDocuments[] = {
    "report.docx",    "budget.xlsx",     "slides.pptx",       "minutes.odt",     "notice.pdf",
    "letter.rtf",     "utf16le-bom.txt", "utf16le-nobom.txt", "utf16be-bom.txt", "utf8-bom.txt",
    "encrypted.docx", "protected.docx",  "corrupt.docx",      "corrupt.pdf",     "bomb.docx"};

class DocumentSearch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kDocuments)
            fs::copy_file(test::fixture(std::string("documents/") + name), tree / name);
        LoggingEnabled = true;
        ASSERT_TRUE(StartActivityLog((dir.path() / "ferrisk.log").string()).ok());
    }
    void TearDown() override {
        StopActivityLog();
        LoggingEnabled = false;
    }

    /// Runs a search of the tree for `text`; the rows' file names and relevancy texts.
    std::map<std::string, std::string> search(const std::string& text, bool fuzzy = false) {
        TThreadManager manager(dispatcher);
        SearchRequest request;
        request.masks = {"*"};
        request.masksInclusive = true;
        request.searchText = text;
        request.fuzzy = fuzzy;
        request.onlySelected = true;
        request.selectedResources = {tree.string()};
        std::map<std::string, std::string> rows;
        const ResultStore& results = test::SearchToTheEnd(dispatcher, manager, config, request);
        for (int row = 0; row < results.Count(); ++row)
            rows[fs::path(results.Filename(row)).filename().string()] = results.Relevancy(row);
        return rows;
    }

    std::vector<std::string> names(const std::map<std::string, std::string>& rows) {
        std::vector<std::string> out;
        for (const auto& [name, relevancy] : rows)
            out.push_back(name);
        return out;
    }

    /// The "Skipped" lines of the log so far, from the file name on.
    std::vector<std::string> skippedLines() {
        return test::SkippedLinesUnder(dir.path() / "ferrisk.log", tree);
    }

    test::TempDir dir;
    fs::path tree = dir.mkdir("tree");
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
};

TEST_F(DocumentSearch, TheExactSearchFindsTheWordsOfEveryKindOfDocument) {
    struct Case {
        const char* text;
        const char* file;
    };
    // None of these words stands in the stored bytes: they are compressed, split by markup, or
    // stored as UTF-16.
    const Case cases[] = {
        {"QUOKKA census", "report.docx"},   {"lighthouse maintenance", "budget.xlsx"},
        {"ferry timetable", "slides.pptx"}, {"pelican committee", "minutes.odt"},
        {"albatross pier", "notice.pdf"},   {"narwhal arrived", "letter.rtf"},
        {"the CAFÉ", "letter.rtf"},         {"walrus tusks", "utf16le-bom.txt"},
        {"sea otter", "utf16le-nobom.txt"}, {"puffin colony", "utf16be-bom.txt"},
        {"cormorant rock", "utf8-bom.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(names(search(c.text)), ElementsAre(c.file)) << c.text;
    }
    // With the setting off the same words are not found: the files are searched as bytes.
    config.SEARCHDOCUMENTS = false;
    for (const Case& c : cases) {
        if (std::string(c.file) == "utf8-bom.txt")
            EXPECT_THAT(names(search(c.text)), ElementsAre(c.file)) << "plain UTF-8 after all";
        else
            EXPECT_THAT(names(search(c.text)), IsEmpty()) << c.text;
    }
}

TEST_F(DocumentSearch, DocumentsThatCannotBeReadAreSkippedWithTheReason) {
    // "quokka" stands in every one of them, but only the report can be read.
    EXPECT_THAT(names(search("quokka")), ElementsAre("report.docx"));
    EXPECT_THAT(skippedLines(), UnorderedElementsAre(
                                    "encrypted.docx (encrypted)",
                                    "protected.docx (encrypted (a password-protected Office file))",
                                    ::testing::StartsWith("corrupt.docx (corrupt: "),
                                    ::testing::StartsWith("corrupt.pdf (corrupt: "),
                                    "bomb.docx (expands more than 200 times its size)"));
    // As bytes, the broken PDF holds the word in plain sight and nothing is skipped.
    config.SEARCHDOCUMENTS = false;
    EXPECT_THAT(names(search("quokka")), ElementsAre("corrupt.pdf"));
    EXPECT_EQ(skippedLines().size(), 5u);
}

// The relevancy of a fuzzy match in a document is the rating of its text: the same as that of a
// plain file holding that text, and not that of its compressed bytes.
TEST_F(DocumentSearch, TheFuzzyRelevancyIsTheRatingOfTheDocumentsText) {
    dir.write("tree/report-text.txt",
              "Quarterly report of the harbour office\nThe quokka census counted 42 animals on "
              "the island.\nSigned\tthe warden\n");
    config.MINSIMILARITY = 60;
    const std::map<std::string, std::string> rows = search("quokka censsus counted", true);
    ASSERT_TRUE(rows.count("report.docx")) << "fuzzy rows: " << rows.size();
    ASSERT_TRUE(rows.count("report-text.txt"));
    EXPECT_NE(rows.at("report.docx"), "");
    EXPECT_EQ(rows.at("report.docx"), rows.at("report-text.txt"));
    EXPECT_FALSE(rows.count("budget.xlsx"));

    config.SEARCHDOCUMENTS = false;
    EXPECT_FALSE(search("quokka censsus counted", true).count("report.docx"));
}

// ContentTest over a local path reads the document in place; the exclusive search takes a
// document only when its text does not hold the words, and never one that cannot be read.
TEST(DocumentContentTest, ExclusiveAndInclusiveOnTheDocumentsText) {
    struct Case {
        const char* file;
        const char* text;
        bool inclusive;
        bool passes;
        bool skipped;
    };
    const Case cases[] = {
        {"minutes.odt", "pelican committee", true, true, false},
        {"minutes.odt", "pelican committee", false, false, false},
        {"minutes.odt", "albatross", false, true, false},
        {"encrypted.docx", "albatross", false, false, true},
        {"bomb.docx", "quokka", true, false, true},
    };
    for (const Case& c : cases) {
        ContentCriteria criteria;
        criteria.searchText = c.text;
        criteria.textInclusive = c.inclusive;
        const ContentTestResult r = ContentTest(
            test::fixture(std::string("documents/") + c.file).string(), criteria, nullptr, true);
        EXPECT_EQ(r.passes, c.passes) << c.file << " " << c.text;
        EXPECT_EQ(r.documentSkipped, c.skipped) << c.file << " " << c.text;
        EXPECT_EQ(r.status.ok(), !c.skipped) << c.file << ": " << r.status.message();
    }
}

} // namespace
} // namespace ferrisk
