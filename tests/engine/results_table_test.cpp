// Result rows and the text forms of attributes, sizes and times.
#include "engine/results_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

TEST(ResultsTable, WritesTheCsvFixtureByteForByte) {
    CatalogTable t;
    DefineResultsTable(t);
    AppendResult(t, {"/home/ann/report 50%.txt", 5'000'000'000,
                     EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 600), "AHR", ""});
    AppendResult(t, {"ftp://files.example/pub/a\"b.log", 12, EncodeDate(1999, 12, 31), "", "85%"});
    EXPECT_EQ(t.toBytes(StreamFormat::Csv), test::readFile(test::fixture("results.csv")));
}

TEST(ResultsTable, RowKeepsSizeDateAndTimeOfDay) {
    CatalogTable t;
    DefineResultsTable(t);
    const TDateTime written = EncodeDate(2025, 7, 1) + EncodeTime(8, 30, 15, 999);
    AppendResult(t, {"/srv/big.iso", 5'000'000'000, written, "A", "--"});
    t.first();
    EXPECT_EQ(t.asInteger("ID"), 0);
    EXPECT_EQ(t.asLargeInt("Size"), 5'000'000'000);
    EXPECT_DOUBLE_EQ(t.asDateTime("ADate"), EncodeDate(2025, 7, 1));
    EXPECT_NEAR(t.asDateTime("ATime"), EncodeTime(8, 30, 15), 1e-9);
    EXPECT_EQ(t.asString("Relevancy"), "--");
}

// A path cut to 255 characters names another file, which Move then moved (and on a share
// deleted): the whole path is kept in the table and in every file written from it.
TEST(ResultsTable, LongPathsAreKeptWholeThroughSaveAndLoad) {
    const std::string longPath = "/data/" + std::string(240, 'd') + "/" + std::string(20, 'f');
    const std::string cutNeighbour = longPath.substr(0, 255);
    std::string wide = "\\\\HOST\\share\\";
    for (int i = 0; i < 5000; ++i)
        wide += "Ж"; // two bytes each
    for (const auto format : {StreamFormat::Csv, StreamFormat::Binary}) {
        CatalogTable t;
        DefineResultsTable(t);
        AppendResult(t, {longPath, 1, 0, "", ""});
        AppendResult(t, {cutNeighbour, 2, 0, "", ""});
        AppendResult(t, {wide, 3, 0, "", ""});
        CatalogTable loaded;
        ASSERT_TRUE(loaded.fromBytes(t.toBytes(format), format));
        ASSERT_EQ(loaded.recordCount(), 3);
        loaded.goToRecNo(1);
        EXPECT_EQ(loaded.asString("Filename"), longPath);
        loaded.goToRecNo(2);
        EXPECT_EQ(loaded.asString("Filename"), cutNeighbour);
        loaded.goToRecNo(3);
        EXPECT_EQ(loaded.asString("Filename"), wide);
    }
}

// Result sets and task results written before paths were kept whole declare the Filename as
// String,255; they still load, with their (short) paths as they were.
TEST(ResultsTable, FilesWithTheOldFilenameColumnStillLoad) {
    std::string bytes = test::readFile(test::fixture("results.csv"));
    const auto at = bytes.find("Filename=String,0,");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 18, "Filename=String,255,");
    CatalogTable t;
    DefineResultsTable(t);
    ASSERT_TRUE(t.fromBytes(bytes, StreamFormat::Csv));
    ASSERT_EQ(t.recordCount(), 2);
    t.goToRecNo(1);
    EXPECT_EQ(t.asString("Filename"), "/home/ann/report 50%.txt");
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

} // namespace
} // namespace ferrisk
