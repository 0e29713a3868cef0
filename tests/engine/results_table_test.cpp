// Result rows, the places of entries of archives kept through the CSV layout, and the text forms
// of attributes, sizes and times.
#include "engine/results/result_order.h"
#include "engine/results/result_store.h"
#include "engine/results/results_table.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ferrisk {
namespace {

std::string csvOf(const ResultStore& store) {
    std::string bytes;
    EXPECT_TRUE(store.WriteCsv([&](std::string_view piece) {
        bytes.append(piece);
        return Status::Ok();
    }));
    return bytes;
}

std::vector<std::string> texts(const ResultStore& store, ResultColumn column) {
    std::vector<std::string> out;
    for (int row = 0; row < store.Count(); ++row)
        out.push_back(store.Text(row, column));
    return out;
}

// results_located.csv is the layout as this build writes it: the results layout's columns, then
// Archive and Entry for rows that name an entry of an archive.
TEST(ResultStore, WritesTheCsvFixtureByteForByte) {
    ResultStore t;
    t.Append({"/home/ann/report 50%.txt", 5'000'000'000,
              EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 600), "AHR", "", {}, {}});
    t.Append({"ftp://files.example/pub/a\"b.log", 12, EncodeDate(1999, 12, 31), "", "85%", {}, {}});
    ResultRow entry{"/srv/a.zip|inner.tar|docs/r.txt", 7, EncodeDate(2024, 5, 17), "", "--", {}, {}};
    entry.archive = "/srv/a.zip";
    entry.entries = {{"inner.tar", 1}, {"./docs/r.txt", 3}};
    t.Append(entry);
    EXPECT_EQ(csvOf(t), test::readFile(test::fixture("results_located.csv")));
    // And the fixture read back writes itself byte for byte, nulls and all.
    ResultStore loaded;
    ASSERT_TRUE(loaded.LoadCsv(test::readFile(test::fixture("results_located.csv"))));
    EXPECT_EQ(csvOf(loaded), test::readFile(test::fixture("results_located.csv")));
    EXPECT_EQ(loaded.Location(2), LocationOf(entry));
}

TEST(ResultStore, RowKeepsSizeDateAndTimeOfDay) {
    ResultStore t;
    const TDateTime written = EncodeDate(2025, 7, 1) + EncodeTime(8, 30, 15, 999);
    t.Append({"/srv/big.iso", 5'000'000'000, written, "A", "--", {}, {}});
    EXPECT_EQ(t.Id(0), 0);
    EXPECT_EQ(t.Size(0), 5'000'000'000);
    EXPECT_DOUBLE_EQ(t.Date(0).value_or(-1), EncodeDate(2025, 7, 1));
    EXPECT_NEAR(t.Time(0).value_or(-1), EncodeTime(8, 30, 15), 1e-9);
    EXPECT_EQ(t.Relevancy(0), "--");
    EXPECT_EQ(t.Attr(0), "A");
}

// A row's path is stored as its folder and its name; whatever the separators, the path comes back
// exactly as it went in.
TEST(ResultStore, PathsComeBackExactlyWhateverTheirSeparators) {
    const std::vector<std::string> paths = {
        "/a/b/c.txt",         "\\\\HOST\\share\\dir\\x.log", "ftp://h/pub/dir/",
        "no separator",       "",                            "/",
        "\\\\H\\s\\mixed/sep\\name", "/a/b/c.txt", "/a/b/d.txt", "/a/b/c.txt/",
        std::string("/nul\0in/name", 12),
    };
    ResultStore t;
    for (const auto& path : paths)
        t.Append({path, 1, 0, "", "", {}, {}});
    ASSERT_EQ(t.Count(), static_cast<int>(paths.size()));
    for (int row = 0; row < t.Count(); ++row) {
        EXPECT_EQ(t.Filename(row), paths[static_cast<std::size_t>(row)]) << row;
        EXPECT_EQ(std::string(t.Folder(row)) + std::string(t.Leaf(row)), t.Filename(row));
    }
    EXPECT_EQ(t.Folder(2), "ftp://h/pub/dir/");
    EXPECT_EQ(t.Leaf(2), "");
}

// A path cut to 255 characters names another file, which Move then moved (and on a share
// deleted): the whole path is kept in the store and in every file written from it.
TEST(ResultStore, LongPathsAreKeptWholeThroughSaveAndLoad) {
    const std::string longPath = "/data/" + std::string(240, 'd') + "/" + std::string(20, 'f');
    const std::string cutNeighbour = longPath.substr(0, 255);
    std::string wide = "\\\\HOST\\share\\";
    for (int i = 0; i < 50000; ++i)
        wide += "Ж"; // two bytes each, longer than a piece of the name storage
    ResultStore t;
    t.Append({longPath, 1, 0, "", "", {}, {}});
    t.Append({cutNeighbour, 2, 0, "", "", {}, {}});
    t.Append({wide, 3, 0, "", "", {}, {}});
    ResultStore loaded;
    ASSERT_TRUE(loaded.LoadCsv(csvOf(t)));
    EXPECT_EQ(texts(loaded, ResultColumn::Filename),
              (std::vector<std::string>{longPath, cutNeighbour, wide}));
}

// Result sets and task results written before paths were kept whole declare the Filename as
// String,255; they still load, with their (short) paths as they were.
TEST(ResultStore, FilesWithTheOldFilenameColumnStillLoad) {
    std::string bytes = test::readFile(test::fixture("results.csv"));
    const auto at = bytes.find("Filename=String,0,");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 18, "Filename=String,255,");
    ResultStore t;
    ASSERT_TRUE(t.LoadCsv(bytes));
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Filename(0), "/home/ann/report 50%.txt");
}

// What a loaded file holds is kept as the table kept it: rows in ID order, columns it lacks
// null, columns the results do not know left out, and appends go on after its highest ID.
TEST(ResultStore, LoadedRowsFollowTheirIdsAndAppendsGoOnAfterThem) {
    const std::string bytes = "\"ID\",\"Filename\",\"Extra\",\r\n"
                              "\"7\",\"/b\",\"x\",\r\n"
                              "\"2\",\"/a\",\"y\",\r\n"
                              ",\"/no id\",,\r\n";
    ResultStore t;
    ASSERT_TRUE(t.LoadCsv(bytes));
    EXPECT_EQ(texts(t, ResultColumn::Filename), (std::vector<std::string>{"/no id", "/a", "/b"}));
    EXPECT_EQ(texts(t, ResultColumn::Id), (std::vector<std::string>{"", "2", "7"}));
    EXPECT_EQ(t.Size(1), std::nullopt);
    EXPECT_EQ(t.Value(1, ResultColumn::Attr), FieldValue{});
    t.Append({"/c", 1, 0, "", "", {}, {}});
    EXPECT_EQ(t.Id(3), 8);
    t.Clear();
    t.Append({"/d", 1, 0, "", "", {}, {}});
    EXPECT_EQ(t.Id(0), 9); // IDs are never issued twice
}

TEST(ResultStore, AFileThatIsNoResultSetLeavesTheRowsAsTheyWere) {
    const std::string good = test::readFile(test::fixture("results.csv"));
    const std::pair<std::string, const char*> cases[] = {
        {"\"ID\",\"Name\",\r\n\"1\",\"x\",\r\n", "it has no Filename column"},
        {good.substr(0, good.size() - 20), "cut short"},
        {good.substr(0, good.rfind(",\r\n")) + "\r\n", "cut short"},
        {"\"ID\",\"Filename\",\r\n\"one\",\"/x\",\r\n", "not a whole number"},
    };
    for (const auto& [bytes, why] : cases) {
        ResultStore t;
        t.Append({"/kept", 1, 0, "", "", {}, {}});
        const Status s = t.LoadCsv(bytes);
        EXPECT_FALSE(s.ok()) << why;
        EXPECT_NE(s.message().find(why), std::string::npos) << s.message();
        EXPECT_EQ(texts(t, ResultColumn::Filename), (std::vector<std::string>{"/kept"}));
    }
}

ResultRow entryRow(std::string archive, std::vector<EntryStep> entries, std::int64_t size = 7) {
    ResultRow row;
    row.filename = ShownName({archive, entries});
    row.size = size;
    row.lastWrite = EncodeDate(2024, 5, 17);
    row.archive = std::move(archive);
    row.entries = std::move(entries);
    return row;
}

TEST(EntryLocation, TheStoreKeepsEachRowsPlaceThroughTheCsvLayout) {
    const std::vector<ResultRow> rows = {
        {"/d/a.zip|docs/r.txt", 1, 0, "A", "", {}, {}},
        entryRow("/d/a.zip", {{"docs/r.txt", 0}}),
        entryRow("/d/a.zip", {{"./docs/r.txt", 1}}),
        {"/d/a.zip|b", 2, 0, "", "", {}, {}},
        entryRow("\\\\PC\\s\\x|y.zip", {{"in.tar", 2}, {"a:b\nc", 5}}),
    };
    ResultStore store;
    for (const ResultRow& row : rows)
        store.Append(row);
    for (int row = 0; row < store.Count(); ++row)
        EXPECT_EQ(store.Location(row), LocationOf(rows[static_cast<std::size_t>(row)])) << row;

    ResultStore loaded;
    ASSERT_TRUE(loaded.LoadCsv(csvOf(store)));
    ASSERT_EQ(loaded.Count(), store.Count());
    for (int row = 0; row < store.Count(); ++row) {
        EXPECT_EQ(loaded.Filename(row), store.Filename(row));
        EXPECT_EQ(loaded.Location(row), store.Location(row)) << row;
    }

    // Rows read out of ID order keep their places as they are put in order.
    std::string bytes = csvOf(store);
    const auto second = bytes.find("\r\n\"1\",");
    const auto third = bytes.find("\r\n\"2\",");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    const std::string line = bytes.substr(second, third - second);
    bytes.erase(second, line.size());
    bytes.insert(bytes.find("\r\n\"4\","), line); // row 1 now before row 4, after rows 2 and 3
    ResultStore reordered;
    ASSERT_TRUE(reordered.LoadCsv(bytes));
    for (int row = 0; row < store.Count(); ++row)
        EXPECT_EQ(reordered.Location(row), store.Location(row)) << row;
}

// Files of older builds have no Archive and Entry columns: every row is the file its Filename
// names, "|" or not; columns no build knows are left out, as older builds leave out these two.
TEST(EntryLocation, FilesWithoutThePlaceColumnsLoadAsTheyDidAndUnknownColumnsAreLeftOut) {
    const std::string older = "\"ID\",\"Filename\",\"Size\",\r\n"
                              "\"0\",\"/d/a.zip|docs/r.txt\",\"3\",\r\n";
    ResultStore t;
    ASSERT_TRUE(t.LoadCsv(older));
    EXPECT_FALSE(t.IsEntry(0));
    EXPECT_EQ(t.Location(0), (ItemLocation{"/d/a.zip|docs/r.txt", {}}));

    const std::string newer = "\"ID\",\"Filename\",\"Archive\",\"Entry\",\"Later\",\r\n"
                              "\"0\",\"/d/a.zip|x\",\"/d/a.zip\",\"3:./x\",\"?\",\r\n"
                              "\"1\",\"/d/b|x\",,,\"?\",\r\n";
    ASSERT_TRUE(t.LoadCsv(newer));
    EXPECT_EQ(t.Location(0), (ItemLocation{"/d/a.zip", {{"./x", 3}}}));
    EXPECT_EQ(t.Location(1), (ItemLocation{"/d/b|x", {}}));
}

TEST(EntryLocation, APlaceThatCannotBeReadFailsTheLoad) {
    const char* const entries[][2] = {
        {"/d/a.zip", ""},       {"", "0:x"},          {"/d/a.zip", "x"},
        {"/d/a.zip", ":x"},     {"/d/a.zip", "-1:x"}, {"/d/a.zip", "1:x%0"},
        {"/d/a.zip", "1x:y"},
    };
    for (const auto& [archive, entry] : entries) {
        SCOPED_TRACE(std::string(archive) + " / " + entry);
        const std::string bytes = std::string("\"ID\",\"Filename\",\"Archive\",\"Entry\",\r\n") +
                                  "\"0\",\"/d/a.zip|x\"," +
                                  (*archive ? "\"" + std::string(archive) + "\"," : ",") +
                                  (*entry ? "\"" + std::string(entry) + "\"," : ",") + "\r\n";
        ResultStore t;
        t.Append({"/kept", 1, 0, "", "", {}, {}});
        const Status s = t.LoadCsv(bytes);
        EXPECT_FALSE(s.ok());
        EXPECT_THAT(s.message(),
                    ::testing::HasSubstr("row 1 names an entry of an archive that cannot be read"));
        EXPECT_EQ(t.Filename(0), "/kept");
    }
}

TEST(EntryLocation, TheEntryColumnTextReadsBackAsItWasWritten) {
    const std::vector<std::vector<EntryStep>> cases = {
        {{"x", 0}},
        {{"a:b", 12}, {"./c/../d", 3}},
        {{"with\nline feed", 1234567890123}, {"%", 0}, {"|", 1}},
    };
    for (const auto& entries : cases) {
        const std::string text = EntryColumnText(entries);
        EXPECT_EQ(ParseEntryColumn(text), entries) << text;
    }
    EXPECT_EQ(EntryColumnText({{"a", 1}, {"b", 2}}), std::string("1:a\0" "2:b", 7));
}

TEST(AttrText, GivesTheLettersOfEachWord) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "R"},    {2, "H"},    {3, "HR"},   {4, "S"},   {5, "RS"},   {6, "HS"},
        {7, "RHS"},  {32, "A"},   {33, "AR"},  {34, "AH"}, {35, "AHR"}, {36, "AS"},
        {37, "ASR"}, {38, "AHS"}, {39, "AHRS"}, {0, ""},    {16, ""},    {35 | 0x2000, ""},
        {0x80, ""},  {8, ""},     {40, ""},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(AttrText(word), text) << word;
}

TEST(SizeText, RoundsToWholeUnitsHalfToEven) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {3584, "4 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1 GB"},
        {5'000'000'000, "5 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(TimeOfDay, DropsTheDateAndMilliseconds) {
    const TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
    EXPECT_NEAR(TimeOfDay(value), EncodeTime(23, 59, 59), 1e-9);
}

// Paths sort as whole texts, not folder by folder: the files of a folder and those of its
// subfolders interleave as their names say.
TEST(PathRanks, OrderWholePathsByBytesOrByALocale) {
    const std::vector<std::string> paths = {"/a/z.txt", "/a/b/c.txt", "/a/B.txt", "/a/é.txt",
                                            "/a/e.txt", "/a/f.txt",   "/a/b/c.txt", "/A/x.txt"};
    ResultStore store;
    for (const auto& path : paths)
        store.Append({path, 1, 0, "", "", {}, {}});
    auto ordered = [&](const std::string& locale) {
        const std::vector<std::uint32_t> ranks = PathRanks(store, locale);
        std::vector<std::pair<std::uint32_t, std::string>> byRank;
        for (int row = 0; row < store.Count(); ++row)
            byRank.emplace_back(ranks[static_cast<std::size_t>(row)], store.Filename(row));
        std::sort(byRank.begin(), byRank.end());
        std::vector<std::string> names;
        for (const auto& [rank, name] : byRank)
            names.push_back(std::to_string(rank) + " " + name);
        return names;
    };
    EXPECT_EQ(ordered(""), (std::vector<std::string>{"0 /A/x.txt", "1 /a/B.txt", "2 /a/b/c.txt",
                                                     "2 /a/b/c.txt", "3 /a/e.txt", "4 /a/f.txt",
                                                     "5 /a/z.txt", "6 /a/é.txt"}));
    // Letters first, then accents, then case: "/A/x.txt" falls between the other folder's files.
    EXPECT_EQ(ordered("en_US"), (std::vector<std::string>{"0 /a/B.txt", "1 /a/b/c.txt",
                                                          "1 /a/b/c.txt", "2 /a/e.txt",
                                                          "3 /a/é.txt", "4 /a/f.txt", "5 /A/x.txt",
                                                          "6 /a/z.txt"}));
}

} // namespace
} // namespace ferrisk
