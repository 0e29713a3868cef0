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

TEST(ResultsTable, FilenameIsCutTo255Characters) {
    CatalogTable t;
    DefineResultsTable(t);
    std::string ascii(300, 'a');
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "Ж"; // two bytes each
    AppendResult(t, {ascii, 1, 0, "", ""});
    AppendResult(t, {wide, 1, 0, "", ""});
    t.goToRecNo(1);
    EXPECT_EQ(t.asString("Filename"), std::string(255, 'a'));
    t.goToRecNo(2);
    EXPECT_EQ(t.asString("Filename").size(), 510u);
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
