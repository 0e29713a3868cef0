// Rows that name entries of archives by their place: the walk gives each entry its position and
// stored name, an entry is taken out by them (names stored twice or cleaned alike never swap), a
// plain file or folder whose name holds "|" beside a real archive stays a file, and the place is
// kept in the export and the path output (the CSV layout's tests are in results_table_test.cpp).
#include "archives/archive_extract.h"
#include "base/split_list.h"
#include "catalogues/data_folder.h"
#include "engine/results/result_export.h"
#include "engine/results/result_store.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "engine/walk/file_byte_source.h"
#include "memory_byte_source.h"
#include "support/search_run.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The entries of tests/fixtures/archives/same_names.{tar,zip}, in stored order; entry N holds
// "entry N the hidden needle\n".
const std::vector<std::string> kSameNames = {"docs/r.txt",    "./docs/r.txt", "../docs/r.txt",
                                             "docs/r.txt",    "a|b",          "a_b"};

std::string entryText(int n) { return "entry " + std::to_string(n) + " the hidden needle\n"; }

std::string archiveFixture(const std::string& name) {
    return test::fixture("archives/" + name).string();
}

/// Takes the entry at `location` out into `folder` and returns its bytes ("" with `status` set
/// when it fails); the copy is removed.
std::string extractedBytes(const ItemLocation& location, const fs::path& folder, bool streamed,
                           Status& status) {
    std::string copy;
    if (streamed) {
        test::MemoryByteSource source(test::readFile(location.file), 100, false);
        copy = ExtractArchiveEntry(location, source, {}, folder.string(), nullptr, status);
    } else {
        FileByteSource source;
        EXPECT_TRUE(source.Open(location.file).ok());
        copy = ExtractArchiveEntry(location, source, location.file, folder.string(), nullptr,
                                   status);
    }
    if (copy.empty())
        return {};
    std::string bytes = test::readFile(copy);
    fs::remove(copy);
    return bytes;
}

TEST(EntryLocation, TheWalkGivesEveryEntryItsPositionAndStoredName) {
    for (const char* name : {"same_names.tar", "same_names.zip"}) {
        SCOPED_TRACE(name);
        const std::string archive = archiveFixture(name);
        std::vector<std::pair<std::string, std::vector<EntryStep>>> seen;
        ArchiveWalker::Hooks hooks;
        hooks.entry = [&](const ArchiveEntry& entry, ByteSource*) {
            seen.emplace_back(entry.rowName.substr(archive.size()), entry.steps);
        };
        FileByteSource source;
        ASSERT_TRUE(source.Open(archive).ok());
        EXPECT_TRUE(ArchiveWalker({}, std::move(hooks)).Walk(archive, source, archive));
        const std::vector<std::pair<std::string, std::vector<EntryStep>>> expected = {
            {"|docs/r.txt", {{"docs/r.txt", 0}}},    {"|docs/r.txt", {{"./docs/r.txt", 1}}},
            {"|docs/r.txt", {{"../docs/r.txt", 2}}}, {"|docs/r.txt", {{"docs/r.txt", 3}}},
            {"|a_b", {{"a|b", 4}}},                  {"|a_b", {{"a_b", 5}}},
        };
        EXPECT_EQ(seen, expected);
    }
}

TEST(EntryLocation, AnEntryIsTakenOutByItsPositionWhateverItsNameSharesWith) {
    test::TempDir out;
    struct Case {
        std::string archive;
        std::vector<EntryStep> entries;
        std::string holds;
    };
    std::vector<Case> cases;
    for (const char* name : {"same_names.tar", "same_names.zip"})
        for (int n = 0; n < static_cast<int>(kSameNames.size()); ++n)
            cases.push_back({name, {{kSameNames[static_cast<std::size_t>(n)], n}}, entryText(n)});
    // Two nested archives stored under one name, each holding "x".
    cases.push_back({"same_names_nested.zip", {{"inner.tar", 0}, {"x", 0}},
                     "inner 0 the hidden needle\n"});
    cases.push_back({"same_names_nested.zip", {{"inner.tar", 1}, {"x", 0}},
                     "inner 1 the hidden needle\n"});
    for (const Case& c : cases) {
        for (const bool streamed : {false, true}) {
            const ItemLocation location{archiveFixture(c.archive), c.entries};
            SCOPED_TRACE(ShownName(location) + " at " +
                         std::to_string(c.entries.back().position) +
                         (streamed ? " streamed" : " local"));
            Status status;
            EXPECT_EQ(extractedBytes(location, out.path(), streamed, status), c.holds);
            EXPECT_TRUE(status.ok()) << status.message();
        }
    }
}

// An archive changed since the search: the entry at the position is not the one stored under the
// name any more, and nothing else is given in its place.
TEST(EntryLocation, APlaceThatNoLongerHoldsTheNameGivesNothing) {
    test::TempDir out;
    const struct {
        const char* archive;
        std::vector<EntryStep> entries;
    } cases[] = {
        {"same_names.tar", {{"./docs/r.txt", 0}}},
        {"same_names.zip", {{"docs/r.txt", 1}}},
        {"same_names.zip", {{"docs/r.txt", 9}}},
        {"same_names_nested.zip", {{"inner.tar", 2}, {"x", 0}}},
        {"same_names_nested.zip", {{"inner.tar", 0}, {"y", 0}}},
    };
    for (const auto& c : cases) {
        const ItemLocation location{archiveFixture(c.archive), c.entries};
        SCOPED_TRACE(ShownName(location));
        Status status;
        EXPECT_EQ(extractedBytes(location, out.path(), false, status), "");
        EXPECT_THAT(status.message(), HasSubstr("no such entry in the archive"));
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

// A search of a folder where a real archive "a.zip" lies beside a folder "a.zip|docs" and a file
// "a.zip|a_b": their rows show the same texts as entries of the archive, yet each row names what
// it found, and the entries' places give back the bytes that matched.
TEST(EntryLocation, FilesNamedLikeEntriesStayFilesAndEveryEntryKeepsItsPlace) {
    test::TempDir dir;
    const fs::path tree = dir.mkdir("tree");
    fs::copy_file(archiveFixture("same_names.zip"), tree / "a.zip");
    dir.write("tree/a.zip|docs/r.txt", "plain file the hidden needle\n");
    dir.write("tree/a.zip|a_b", "plain file the hidden needle\n");
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
    TThreadManager manager(dispatcher);
    SearchRequest request;
    request.masks = SplitList("*");
    request.masksInclusive = true;
    request.searchText = "hidden needle";
    request.onlySelected = true;
    request.selectedResources = {tree.string()};
    const ResultStore& results = test::SearchToTheEnd(dispatcher, manager, config, request);

    const std::string archive = (tree / "a.zip").string();
    std::map<std::string, int> files;            // shown name: rows that name files
    std::map<std::string, std::set<int>> places; // shown name: positions of entry rows
    for (int row = 0; row < results.Count(); ++row) {
        const std::string shown = results.Filename(row).substr(tree.string().size() + 1);
        const ItemLocation location = results.Location(row);
        EXPECT_EQ(results.IsEntry(row), location.IsEntry()) << shown;
        if (!location.IsEntry()) {
            EXPECT_EQ(location.file, results.Filename(row));
            EXPECT_EQ(test::readFile(location.file), "plain file the hidden needle\n");
            ++files[shown];
            continue;
        }
        EXPECT_EQ(location.file, archive) << shown;
        EXPECT_EQ(ShownName(location), results.Filename(row));
        ASSERT_EQ(location.entries.size(), 1u) << shown;
        const int position = static_cast<int>(location.entries[0].position);
        places[shown].insert(position);
        Status status;
        EXPECT_EQ(extractedBytes(location, dir.path(), false, status), entryText(position))
            << shown;
    }
    EXPECT_EQ(files, (std::map<std::string, int>{{"a.zip|docs/r.txt", 1}, {"a.zip|a_b", 1}}));
    EXPECT_EQ(places, (std::map<std::string, std::set<int>>{{"a.zip|docs/r.txt", {0, 1, 2, 3}},
                                                            {"a.zip|a_b", {4, 5}}}));
}

TEST(EntryLocation, ExportsGiveTheArchiveAndTheEntryInFieldsOfTheirOwn) {
    ResultStore store;
    store.Append({"/d/a.zip|b", 2, 0, "", "", {}, {}});
    ResultRow entry{"/d/a.zip|in.tar|docs/r.txt", 7, 0, "", "", {}, {}};
    entry.archive = "/d/a.zip";
    entry.entries = {{"in.tar", 1}, {"./docs/r.txt", 3}};
    store.Append(entry);
    const ExportSheet sheet = ResultsTableSheet(store);
    ASSERT_EQ(sheet.header.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(sheet.header.begin() + 6, sheet.header.end()),
              (std::vector<std::string>{"Archive", "Entry", "Entry position"}));
    std::vector<std::string> scratch;
    const auto tail = [&](std::size_t r) {
        const std::vector<std::string>& cells = sheet.Row(r, scratch);
        return std::vector<std::string>(cells.begin() + 6, cells.end());
    };
    EXPECT_EQ(tail(0), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(tail(1), (std::vector<std::string>{"/d/a.zip", "in.tar|docs/r.txt", "1|3"}));
    EXPECT_EQ(sheet.Row(1, scratch)[0], "/d/a.zip|in.tar|docs/r.txt");
}

TEST(EntryLocation, ThePathFormTellsABarInANameFromAnEntry) {
    const struct {
        ItemLocation location;
        bool lines;
        const char* text;
    } cases[] = {
        {{"/d/a.zip|b", {}}, true, "/d/a.zip\\x7Cb"},
        {{"/d/a.zip", {{"b", 0}}}, true, "/d/a.zip|b"},
        {{"/d/x|y.zip", {{"in.tar", 1}, {"./r.txt", 2}}}, true, "/d/x\\x7Cy.zip|in.tar|r.txt"},
        {{"/d/new\nline", {}}, true, "/d/new\\x0Aline"},
        {{"/d/new\nline|x", {}}, false, "/d/new\nline\\x7Cx"},
        {{"/d/a.zip", {{"a|b\tc", 4}}}, true, "/d/a.zip|a_b_c"},
        {{"\\\\PC\\s\\a.zip", {{"x", 0}}}, false, "\\\\PC\\s\\a.zip|x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultPathText(c.location, c.lines), c.text) << c.text;
}

} // namespace
} // namespace ferrisk
