// Archives searched as folders by a run over a local folder: entries found by masks and content,
// rows named "<archive>|<entry>", nesting by the configured depth, the switch that turns it off,
// and the "Skipped" log lines of what could not be searched.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/search_run.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <utime.h>

// libarchive turns the DOS times of ZIP entries into dates with mktime, which re-reads the time
// zone under glibc's own lock; ThreadSanitizer does not see that lock and takes two walkers
// reading ZIP files at once for a race in tzset. Only that libc function is excused.
extern "C" const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

class ArchiveSearch : public ::testing::Test {
protected:
    static constexpr std::time_t kFileTime = 1700000000; // an even second

    void SetUp() override {
        for (const char* name : {"plain.zip", "plain.7z", "plain.tar.gz", "plain.tar.zst",
                                 "hello.txt.xz", "nested.zip", "deep.zip", "corrupt.zip",
                                 "encrypted.zip", "hostile.tar", "office.zip", "office.tar.gz"})
            fs::copy_file(test::fixture(std::string("archives/") + name), tree / name);
        const utimbuf times{kFileTime, kFileTime};
        ASSERT_EQ(::utime((tree / "hello.txt.xz").c_str(), &times), 0);
        dir.write("tree/readme.txt", "the hidden needle in a plain file");
        dir.write("tree/sub/other.txt", "nothing");
        LoggingEnabled = true;
        ASSERT_TRUE(StartActivityLog((dir.path() / "ferrisk.log").string()).ok());
    }
    void TearDown() override {
        StopActivityLog();
        LoggingEnabled = false;
    }

    /// Runs a search of the tree; the rows' names relative to it ("plain.zip|docs/hello.txt").
    std::vector<std::string> search(const std::string& masks, const std::string& text) {
        TThreadManager manager(dispatcher);
        SearchRequest request;
        request.masks = SplitList(masks);
        request.masksInclusive = true;
        request.searchText = text;
        request.fuzzy = fuzzy;
        request.onlySelected = true;
        request.selectedResources = {tree.string()};
        std::vector<std::string> names;
        const ResultStore& results = test::SearchToTheEnd(dispatcher, manager, config, request);
        for (int row = 0; row < results.Count(); ++row) {
            const std::string name = results.Filename(row);
            EXPECT_EQ(name.rfind(tree.string() + "/", 0), 0u) << name;
            names.push_back(name.substr(tree.string().size() + 1));
            sizes[names.back()] = results.Size(row).value_or(-1);
            relevancies[names.back()] = results.Relevancy(row);
            dates[names.back()] = results.Date(row).value_or(0) + results.Time(row).value_or(0);
        }
        return names;
    }

    /// The "Skipped" lines of the log so far, from the path on.
    std::vector<std::string> skippedLines() {
        return test::SkippedLinesUnder(dir.path() / "ferrisk.log", tree);
    }

    test::TempDir dir;
    fs::path tree = dir.mkdir("tree");
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
    bool fuzzy = false;
    std::map<std::string, std::int64_t> sizes;
    std::map<std::string, std::string> relevancies;
    std::map<std::string, TDateTime> dates;
};

TEST_F(ArchiveSearch, AContentSearchFindsTheTextInsideEveryKindOfArchive) {
    EXPECT_THAT(search("*.txt", "HIDDEN needle"), UnorderedElementsAreArray({
                                                      "plain.zip|docs/hello.txt",
                                                      "plain.7z|docs/hello.txt",
                                                      "plain.tar.gz|docs/hello.txt",
                                                      "plain.tar.zst|docs/hello.txt",
                                                      "hello.txt.xz|hello.txt",
                                                      "nested.zip|inner.tar.gz|deep/inner.txt",
                                                      "deep.zip|level1.txt",
                                                      "deep.zip|level2.zip|level2.txt",
                                                      "hostile.tar|a/back.txt",
                                                      "hostile.tar|abs.txt",
                                                      "hostile.tar|evil.txt",
                                                      "hostile.tar|x_y.txt",
                                                      "readme.txt",
                                                  }));
    // An entry's row has its expanded size and its date (TAR keeps UTC seconds).
    EXPECT_EQ(sizes["plain.tar.gz|docs/hello.txt"], 62);
    // A single compressed file tells no size: it is counted; nor a date: the file's own is shown.
    EXPECT_EQ(sizes["hello.txt.xz|hello.txt"], 62);
    EXPECT_NEAR(dates["hello.txt.xz|hello.txt"], FromTimeT(kFileTime), 1e-6);
    EXPECT_NEAR(dates["plain.tar.gz|docs/hello.txt"], FromTimeT(1715941800), 1e-6);
    // What could not be searched says so, each once, and nothing else is skipped.
    EXPECT_THAT(skippedLines(),
                ::testing::UnorderedElementsAre(
                    HasSubstr("corrupt.zip (not a readable archive"),
                    "encrypted.zip|locked.txt (encrypted)",
                    "deep.zip|level2.zip|level3.zip (archive nested more than 2 levels deep)"));
}

TEST_F(ArchiveSearch, DocumentsInsideArchivesAreSearchedByTheirText) {
    const struct {
        const char* text;
        bool fuzzy;
        const char* file;
    } cases[] = {
        {"quokka census", false, "report.docx"},
        {"albatross pier", false, "notice.pdf"},
        {"walrus tusks", false, "utf16le-bom.txt"},
        {"quokka census", true, "report.docx"}, // rated on the document's text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fuzzy = c.fuzzy;
        config.MINSIMILARITY = c.fuzzy ? 90 : 0;
        const std::string file = c.file;
        const auto rows = search("*.*", c.text);
        EXPECT_THAT(rows, UnorderedElementsAreArray(
                              {"office.zip|papers/" + file, "office.tar.gz|papers/" + file}));
        if (c.fuzzy) {
            EXPECT_EQ(relevancies["office.zip|papers/" + file], "100%");
        }
    }
}

TEST_F(ArchiveSearch, MasksTakeEntriesByTheirNamesAndArchivesByTheirOwn) {
    // Without a search text an archive is a file found by its name, and its entries too.
    EXPECT_THAT(search("hello*;*.7z", ""), UnorderedElementsAreArray({
                                               "plain.zip|docs/hello.txt",
                                               "plain.7z",
                                               "plain.7z|docs/hello.txt",
                                               "plain.tar.gz|docs/hello.txt",
                                               "plain.tar.zst|docs/hello.txt",
                                               "hello.txt.xz",
                                               "hello.txt.xz|hello.txt",
                                           }));
    // With one, an archive is searched as a folder: its own bytes are not a match.
    EXPECT_THAT(search("*.7z;*.zip", "needle"), Not(::testing::Contains("plain.7z")));
}

TEST_F(ArchiveSearch, TheConfigurationTurnsArchivesOffOrBoundsTheirDepth) {
    config.SEARCHDOCUMENTS = false;
    EXPECT_THAT(search("*.txt", "hidden needle"), UnorderedElementsAreArray({"readme.txt"}));
    EXPECT_THAT(skippedLines(), ::testing::IsEmpty());

    config.SEARCHDOCUMENTS = true;
    config.SetArchiveDepth(0);
    EXPECT_THAT(search("*.txt", "hidden needle"), UnorderedElementsAreArray({"readme.txt"}));

    config.SetArchiveDepth(1);
    const auto rows = search("*.txt", "hidden needle");
    EXPECT_THAT(rows, IsSupersetOf({"plain.zip|docs/hello.txt", "deep.zip|level1.txt"}));
    EXPECT_THAT(rows, Not(::testing::Contains("nested.zip|inner.tar.gz|deep/inner.txt")));
    EXPECT_THAT(skippedLines(),
                ::testing::Contains("nested.zip|inner.tar.gz (archive nested more than 1 level "
                                    "deep)"));

    config.SetArchiveDepth(3);
    EXPECT_THAT(search("level3*", "needle"),
                UnorderedElementsAreArray({"deep.zip|level2.zip|level3.zip|level3.txt"}));
}

} // namespace
} // namespace ferrisk
