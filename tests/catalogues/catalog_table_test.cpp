// The in-memory table: IDs, record order, cursor, locate, edit buffer and typed values.
#include "catalogues/catalog_table.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

CatalogTable makeTable(bool indexed = true) {
    CatalogTable t;
    t.addField("ID", FieldType::AutoInc, 0, true);
    t.addField("NAME", FieldType::String, 10);
    t.addField("LOADPREDCONFIG", FieldType::Boolean);
    t.addField("THREADSCOUNT", FieldType::Integer);
    t.addField("SMALL", FieldType::SmallInt);
    t.addField("BIG", FieldType::LargeInt);
    t.addField("STAMP", FieldType::DateTime);
    t.addField("DAY", FieldType::Date);
    t.addField("CLOCK", FieldType::Time);
    t.addField("NOTES", FieldType::Memo);
    if (indexed)
        t.addIndex("Index1", {"ID"});
    t.open();
    return t;
}

std::int64_t appendNamed(CatalogTable& t, const std::string& name) {
    t.append();
    const std::int64_t id = t.asLargeInt("ID");
    t.setString("NAME", name);
    t.post();
    return id;
}

TEST(CatalogTable, IdsStartAtZeroAndAreNeverReused) {
    CatalogTable t = makeTable();
    EXPECT_EQ(t.lastId(), -1);
    EXPECT_EQ(appendNamed(t, "a"), 0);
    EXPECT_EQ(appendNamed(t, "b"), 1);
    EXPECT_EQ(appendNamed(t, "c"), 2);
    ASSERT_TRUE(t.locate("ID", std::int64_t{2}));
    t.deleteCurrent();
    // The highest ID was deleted; the same table object still does not issue it again.
    EXPECT_EQ(appendNamed(t, "d"), 3);
    EXPECT_EQ(t.recordCount(), 3);
}

TEST(CatalogTable, IdIsReadableBeforeAndAfterPost) {
    CatalogTable t = makeTable();
    appendNamed(t, "a");
    t.append();
    EXPECT_EQ(t.asInteger("ID"), 1);
    t.post();
    EXPECT_EQ(t.asInteger("ID"), 1);
}

TEST(CatalogTable, LoadingRaisesTheCounterToTheHighestLoadedId) {
    CatalogTable t = makeTable();
    appendNamed(t, "a");
    appendNamed(t, "b");
    ASSERT_TRUE(t.locate("ID", std::int64_t{0}));
    t.deleteCurrent();
    const std::string bytes = t.toBytes(StreamFormat::Binary);

    CatalogTable fresh = makeTable();
    ASSERT_TRUE(fresh.fromBytes(bytes, StreamFormat::Binary));
    EXPECT_EQ(fresh.lastId(), 1);
    EXPECT_EQ(appendNamed(fresh, "c"), 2);
}

// Deleting FTP server 3 and adding another gave the new one ID 3, so a configuration that
// listed 3 searched it: the file keeps the highest ID issued, also across deletes of the last.
TEST(CatalogTable, ADeletedLastIdIsNotIssuedAgainAfterALoad) {
    CatalogTable t = makeTable();
    for (const char* name : {"a", "b", "c", "d"})
        appendNamed(t, name);
    ASSERT_TRUE(t.locate("ID", std::int64_t{3}));
    t.deleteCurrent();
    CatalogTable fresh = makeTable();
    ASSERT_TRUE(fresh.fromBytes(t.toBytes(StreamFormat::Binary), StreamFormat::Binary));
    EXPECT_EQ(fresh.recordCount(), 3);
    EXPECT_EQ(appendNamed(fresh, "e"), 4);
    // Everything deleted: still no ID comes back.
    while (fresh.recordCount() > 0) {
        fresh.first();
        fresh.deleteCurrent();
    }
    CatalogTable empty = makeTable();
    ASSERT_TRUE(empty.fromBytes(fresh.toBytes(StreamFormat::Binary), StreamFormat::Binary));
    EXPECT_EQ(appendNamed(empty, "f"), 5);
}

TEST(CatalogTable, RecordNumbersFollowIdOrderWhenIndexed) {
    // Rows arrive out of ID order (as from a file written elsewhere); record 1 is the smallest ID.
    CatalogTable source = makeTable(false);
    for (std::int64_t id : {7, 3, 5}) {
        source.append();
        source.setInteger("ID", id);
        source.setString("NAME", "n" + std::to_string(id));
        source.post();
    }
    CatalogTable t = makeTable(true);
    ASSERT_TRUE(t.fromBytes(source.toBytes(StreamFormat::Binary), StreamFormat::Binary));
    std::vector<int> ids;
    for (int n = 1; n <= t.recordCount(); ++n) {
        ASSERT_TRUE(t.goToRecNo(n));
        ids.push_back(t.asInteger("ID"));
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 7}));
    EXPECT_FALSE(t.goToRecNo(0));
    EXPECT_FALSE(t.goToRecNo(4));

    // Without an index the stored order stays.
    CatalogTable plain = makeTable(false);
    ASSERT_TRUE(plain.fromBytes(source.toBytes(StreamFormat::Binary), StreamFormat::Binary));
    plain.goToRecNo(1);
    EXPECT_EQ(plain.asInteger("ID"), 7);
}

TEST(CatalogTable, ColumnNamesIgnoreCaseButLocateComparesWithCase) {
    CatalogTable t = makeTable();
    t.append();
    t.setBoolean("LoadPredConfig", true);
    t.setString("name", "Office");
    t.post();
    EXPECT_TRUE(t.asBoolean("loadpredconfig"));
    EXPECT_EQ(t.asString("Name"), "Office");

    appendNamed(t, "other");
    EXPECT_FALSE(t.locate("NAME", "office"));
    EXPECT_EQ(t.asString("NAME"), "other") << "a failed locate leaves the cursor where it was";
    EXPECT_TRUE(t.locate("NAME", "Office"));
    EXPECT_EQ(t.asInteger("ID"), 0);
    EXPECT_EQ(t.fieldIndex("nO_sUcH"), -1);
    EXPECT_THROW(t.asString("NO_SUCH"), std::out_of_range);
}

TEST(CatalogTable, LocateFindsTheFirstRowInIdOrder) {
    CatalogTable t = makeTable();
    appendNamed(t, "x");
    appendNamed(t, "dup");
    appendNamed(t, "dup");
    ASSERT_TRUE(t.locate("NAME", "dup"));
    EXPECT_EQ(t.asInteger("ID"), 1);
}

TEST(CatalogTable, CursorWalksAllRowsAndStopsAtEof) {
    CatalogTable t = makeTable();
    t.first();
    EXPECT_TRUE(t.eof());
    for (const char* n : {"a", "b", "c"})
        appendNamed(t, n);
    std::string seen;
    for (t.first(); !t.eof(); t.next())
        seen += t.asString("NAME");
    EXPECT_EQ(seen, "abc");
}

TEST(CatalogTable, EditAndCancelWorkOnABuffer) {
    CatalogTable t = makeTable();
    appendNamed(t, "before");
    t.first();
    t.edit();
    t.setString("NAME", "during");
    EXPECT_EQ(t.asString("NAME"), "during");
    t.cancel();
    EXPECT_EQ(t.asString("NAME"), "before");
    t.edit();
    t.setString("NAME", "after");
    t.post();
    EXPECT_EQ(t.asString("NAME"), "after");
    EXPECT_THROW(t.setString("NAME", "no edit"), std::logic_error);
}

TEST(CatalogTable, DeleteMovesToTheNextRow) {
    CatalogTable t = makeTable();
    for (const char* n : {"a", "b", "c"})
        appendNamed(t, n);
    t.goToRecNo(2);
    t.deleteCurrent();
    EXPECT_EQ(t.asString("NAME"), "c");
    t.deleteCurrent();
    EXPECT_EQ(t.asString("NAME"), "a");
    t.deleteCurrent();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recordCount(), 0);
}

TEST(CatalogTable, UnwrittenColumnsReadAsEmptyValues) {
    CatalogTable t = makeTable();
    appendNamed(t, "a");
    EXPECT_TRUE(t.isNull("THREADSCOUNT"));
    EXPECT_EQ(t.asInteger("THREADSCOUNT"), 0);
    EXPECT_FALSE(t.asBoolean("LOADPREDCONFIG"));
    EXPECT_EQ(t.asDateTime("STAMP"), 0.0);
    EXPECT_EQ(t.asString("NOTES"), "");
}

TEST(CatalogTable, ValuesTakeTheFormOfTheirColumn) {
    CatalogTable t = makeTable();
    t.append();
    t.setString("NAME", "0123456789ABC");            // String(10): cut to 10 characters
    t.setInteger("SMALL", 70000);                     // 16-bit: wraps like a fixed-width column
    t.setInteger("THREADSCOUNT", -5);
    t.setInteger("BIG", 5'000'000'000);
    const TDateTime stamp = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 250);
    t.setDateTime("STAMP", stamp);
    t.setDateTime("DAY", stamp);                      // the day only
    t.setDateTime("CLOCK", stamp);                    // the time of day only
    t.setString("NOTES", "line 1\r\nline 2");
    t.post();
    EXPECT_EQ(t.asString("NAME"), "0123456789");
    EXPECT_EQ(t.asInteger("SMALL"), static_cast<std::int16_t>(70000));
    EXPECT_EQ(t.asInteger("THREADSCOUNT"), -5);
    EXPECT_EQ(t.asLargeInt("BIG"), 5'000'000'000);
    EXPECT_DOUBLE_EQ(t.asDateTime("STAMP"), stamp);
    EXPECT_DOUBLE_EQ(t.asDateTime("DAY"), EncodeDate(2026, 3, 5));
    EXPECT_NEAR(t.asDateTime("CLOCK"), EncodeTime(14, 7, 9, 250), 1e-9);
    EXPECT_EQ(t.asString("NOTES"), "line 1\r\nline 2");
}

TEST(Utf8Truncate, NeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"aé€😀z", 4, "aé€😀"},
        {"aé€😀z", 2, "aé"},
        {"short", 255, "short"},
        {"\xff\xfe" "ab", 3, "\xff\xfe" "a"}, // invalid bytes count one by one
        {"a\xe2\x82", 2, "a\xe2"},           // a cut-off sequence at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Truncate(c.text, c.max), c.expected) << c.text;
}

} // namespace
} // namespace ferrisk
