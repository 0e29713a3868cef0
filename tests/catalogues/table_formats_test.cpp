// The two file formats of the table store and the rules for files that cannot be read.
#include "catalogues/catalog_table.h"
#include "catalogues/stored_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds a table with one field of each FieldType and an index on the required ID. Its first row
// carries edge values: non-ASCII text with quotes, percent, comma and semicolon, the largest
// 32-bit integer, a large negative 64-bit value, and a memo with CR/LF pairs and a NUL byte. Its
// second row sets no field at all.
CatalogTable allTypesTable() {
    CatalogTable t;
    t.addField("ID", FieldType::AutoInc, 0, true);
    t.addField("NAME", FieldType::String, 50);
    t.addField("DEFOULT", FieldType::SmallInt);
    t.addField("COUNT", FieldType::Integer);
    t.addField("BIG", FieldType::LargeInt);
    t.addField("FLAG", FieldType::Boolean);
    t.addField("DAY", FieldType::Date);
    t.addField("CLOCK", FieldType::Time);
    t.addField("STAMP", FieldType::DateTime);
    t.addField("LINES", FieldType::Memo);
    t.addIndex("Index1", {"ID"});
    t.open();
    t.append();
    t.setString("NAME", "Ünïcödé \"quoted\" 100% ,;");
    t.setInteger("DEFOULT", -2);
    t.setInteger("COUNT", 2147483647);
    t.setInteger("BIG", -9'000'000'000'000'000'000);
    t.setBoolean("FLAG", true);
    t.setDateTime("DAY", EncodeDate(1999, 12, 31));
    t.setDateTime("CLOCK", EncodeTime(23, 59, 58));
    t.setDateTime("STAMP", EncodeDate(2026, 2, 28) + EncodeTime(6, 5, 4));
    // The explicit length makes the string keep the embedded NUL and the bytes after it. The
    // one-argument constructor would stop at the NUL.
    t.setString("LINES", std::string("\\\\PC1\r\n10;0;0;1;20\r\nnul\0byte\r\n", 29));
    t.post();
    // Nothing is set between append and post, so every format must also carry a row whose fields
    // were never given a value.
    t.append(); // a row of empty values
    t.post();
    return t;
}

// Compares field definitions, index definitions and every cell, all by position. Each ASSERT on a
// count returns from this helper, so the loops below never index past the shorter list.
void expectSameTable(const CatalogTable& a, const CatalogTable& b) {
    ASSERT_EQ(a.fields().size(), b.fields().size());
    for (std::size_t c = 0; c < a.fields().size(); ++c) {
        EXPECT_EQ(a.fields()[c].name, b.fields()[c].name);
        EXPECT_EQ(a.fields()[c].type, b.fields()[c].type);
        EXPECT_EQ(a.fields()[c].size, b.fields()[c].size);
        EXPECT_EQ(a.fields()[c].required, b.fields()[c].required);
    }
    ASSERT_EQ(a.indexes().size(), b.indexes().size());
    for (std::size_t i = 0; i < a.indexes().size(); ++i) {
        EXPECT_EQ(a.indexes()[i].name, b.indexes()[i].name);
        EXPECT_EQ(a.indexes()[i].fields, b.indexes()[i].fields);
    }
    ASSERT_EQ(a.recordCount(), b.recordCount());
    // Cells are compared through valueAt by row and column number, and a failure message names
    // both.
    for (int r = 0; r < a.recordCount(); ++r)
        for (int c = 0; c < static_cast<int>(a.fields().size()); ++c)
            EXPECT_EQ(a.valueAt(r, c), b.valueAt(r, c)) << "row " << r << " column " << c;
}

TEST(BinaryFormat, RoundTripsDefinitionsIndexAndEveryValue) {
    const CatalogTable original = allTypesTable();
    CatalogTable loaded; // no definitions of its own: takes the file's
    // Bytes written by one table are read into an empty one, so everything compared must have come
    // through the binary format.
    ASSERT_TRUE(loaded.fromBytes(original.toBytes(StreamFormat::Binary), StreamFormat::Binary));
    expectSameTable(original, loaded);
}

// Files of the first binary version, which did not keep the highest ID issued, still load.
TEST(BinaryFormat, ReadsVersionOneFiles) {
    // The fixture is a stored version 1 file, so this test checks real old bytes rather than ones
    // produced by the current writer.
    const std::string bytes = test::readFile(test::fixture("version1.tbl"));
    ASSERT_EQ(bytes[8], '\x01'); // the version, little-endian
    CatalogTable t;
    ASSERT_TRUE(t.fromBytes(bytes, StreamFormat::Binary));
    EXPECT_GT(t.recordCount(), 0);
    // Written anew, it is a version 2 file that reads back the same.
    const std::string again = t.toBytes(StreamFormat::Binary);
    // The same byte offset now holds 2. Rewriting raises the version whatever version the file was
    // read from.
    EXPECT_EQ(again[8], '\x02');
    CatalogTable back;
    ASSERT_TRUE(back.fromBytes(again, StreamFormat::Binary));
    EXPECT_EQ(back.recordCount(), t.recordCount());
    // The highest ID issued survives a write and read in version 2, whatever value the version 1
    // load arrived at.
    EXPECT_EQ(back.lastId(), t.lastId());
}

TEST(BinaryFormat, RejectsDamagedBytes) {
    const std::string good = allTypesTable().toBytes(StreamFormat::Binary);
    std::string flipped = good;
    // XORing with 0x40 flips one bit of the middle byte. For a 1000-byte file that is byte 500.
    flipped[good.size() / 2] ^= 0x40;
    // The cases are empty input, text that is not a table, the file less its last byte, the file
    // plus one byte, and the file with one bit flipped.
    const std::string cases[] = {
        "", "not a table", good.substr(0, good.size() - 1), good + "x", flipped,
    };
    for (const auto& bytes : cases) {
        CatalogTable t;
        EXPECT_FALSE(t.fromBytes(bytes, StreamFormat::Binary)) << bytes.size();
        // A refused load must also leave no rows behind, so a failure never yields a partly filled
        // table.
        EXPECT_EQ(t.recordCount(), 0);
    }
}

TEST(CsvLayout, ReadsWhatItWritesUnchanged) {
    // Each fixture must be written back byte for byte. This pins the quoting, the line ends and
    // the trailing commas of the writer to what the reader accepts.
    for (const char* name : {"results.csv", "results_located.csv", "tasks_like.csv"}) {
        const std::string bytes = test::readFile(test::fixture(name));
        CatalogTable t;
        ASSERT_TRUE(t.fromBytes(bytes, StreamFormat::Csv)) << name;
        EXPECT_EQ(t.toBytes(StreamFormat::Csv), bytes) << name;
    }
}

TEST(CsvLayout, ReadsValuesOfEveryKind) {
    CatalogTable t;
    ASSERT_TRUE(t.fromBytes(test::readFile(test::fixture("tasks_like.csv")), StreamFormat::Csv));
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.indexes().empty());
    t.goToRecNo(1); // no index: file order, not ID order
    EXPECT_EQ(t.asInteger("ID"), 5);
    // Doubled quotes and a CR/LF pair inside a quoted value come back as one quote and a line
    // break within the value.
    EXPECT_EQ(t.asString("Name"), "Nightly \"docs\"\r\nscan 100%");
    EXPECT_TRUE(t.asBoolean("Active"));
    EXPECT_EQ(t.asInteger("Runs"), -3);
    EXPECT_DOUBLE_EQ(t.asDateTime("NextRun"), EncodeDate(2026, 12, 24) + EncodeTime(23, 59, 30));
    t.goToRecNo(2);
    EXPECT_EQ(t.asString("Name"), "Ünïcödé Ж");
    // An empty cell reads as null, not as zero or an empty string.
    EXPECT_TRUE(t.isNull("Runs"));
    EXPECT_DOUBLE_EQ(t.asDateTime("NextRun"), EncodeDate(2027, 1, 1));
    t.goToRecNo(3);
    EXPECT_TRUE(t.isNull("Name"));
    EXPECT_TRUE(t.isNull("Active"));
    EXPECT_EQ(t.lastId(), 7);
}

TEST(CsvLayout, LoadsFilesWithLfLineEnds) {
    std::string bytes = test::readFile(test::fixture("tasks_like.csv"));
    std::string lf;
    // Drops each CR that is directly followed by LF, turning CRLF into LF. A CR elsewhere stays as
    // it is.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            lf += bytes[i];
    CatalogTable t;
    ASSERT_TRUE(t.fromBytes(lf, StreamFormat::Csv));
    // The output matches the CRLF original, so files are written with CRLF whatever line ends they
    // were read with.
    EXPECT_EQ(t.toBytes(StreamFormat::Csv), bytes);
}

TEST(CsvLayout, RoundTripsEveryColumnType) {
    const CatalogTable original = allTypesTable();
    CatalogTable loaded;
    ASSERT_TRUE(loaded.fromBytes(original.toBytes(StreamFormat::Csv), StreamFormat::Csv));
    expectSameTable(original, loaded);
}

// A tasks.tbl cut short loaded a task with an empty name, and the next save wrote the damage
// back: a file cut anywhere loads either whole rows, exactly as written, or not at all.
TEST(CsvLayout, AFileCutShortLoadsOnlyWholeRowsOrFails) {
    const std::string bytes = test::readFile(test::fixture("tasks.tbl"));
    CatalogTable whole;
    ASSERT_TRUE(whole.fromBytes(bytes, StreamFormat::Csv));
    ASSERT_GE(whole.recordCount(), 2);
    // Cuts start at the end-of-definitions marker, so every length from there to one byte short of
    // the whole file is tried.
    const std::size_t rowsStart = bytes.find("@@TABLEDEF END@@");
    ASSERT_NE(rowsStart, std::string::npos);
    int refused = 0;
    for (std::size_t cut = rowsStart; cut < bytes.size(); ++cut) {
        CatalogTable t;
        if (!t.fromBytes(bytes.substr(0, cut), StreamFormat::Csv)) {
            ++refused;
            continue;
        }
        // Any cut that loads must give rows whose text equals the same rows of the whole file. A
        // half-written last row must be dropped or refused, never loaded as it stands.
        for (int r = 0; r < t.recordCount(); ++r)
            for (int c = 0; c < static_cast<int>(whole.fields().size()); ++c)
                ASSERT_EQ(t.textAt(r, c), whole.textAt(r, c)) << "cut at " << cut << ", row " << r;
    }
    // At least one cut has to be refused outright, so accepting every cut would not pass.
    EXPECT_GT(refused, 0);
}

TEST(CsvLayout, ReportsMalformedFilesWithTheLine) {
    const std::string header = "\"ID\",\"Name\",\r\n";
    struct Case {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"\"@@FILE VERSION@@\",\"251\"\r\n\"@@TABLEDEF START@@\"\r\n\"ID=Bogus,0\"\r\n", "line 3"},
        {"\"@@FILE VERSION@@\",\"251\"\r\n", "missing table definition"},
        {test::readFile(test::fixture("tasks_like.csv")) + "\"x\",\r\n", "line 15"},
        {test::readFile(test::fixture("tasks_like.csv")) + "\"1\",\"a\",\"maybe\",\r\n",
         "not True or False"},
        {test::readFile(test::fixture("tasks_like.csv")) + "\"1\",,,,\"31/02/2026\",\r\n",
         "not a valid DateTime"},
        {test::readFile(test::fixture("tasks_like.csv")) + "\"1\",,,,,\"extra\",\r\n",
         "more values than columns"},
    };
    // Each malformed input must fail, and its message must contain the expected text, either the
    // line number or the reason.
    for (const auto& c : cases) {
        CatalogTable t;
        const Status s = t.fromBytes(c.bytes, StreamFormat::Csv);
        ASSERT_FALSE(s) << c.expected;
        EXPECT_NE(s.message().find(c.expected), std::string::npos) << s.message();
    }
}

// Found by fuzzing: a header whose names the definition lines cannot carry was accepted, and the
// table then wrote a file that read back differently.
TEST(CsvLayout, RejectsColumnNamesThatCannotBeWrittenBack) {
    const char* cases[] = {
        "\"a\",\"a\",\r\n",          // the same column twice
        "\"A\",\"a\",\r\n",          // names compare without case
        "\"x=y\",\r\n",              // "=" ends a name in a definition line
        "\"\",\"b\",\r\n",           // empty name
        "\"bad\x01\",\r\n",          // control character
        "\"@@FILE VERSION@@\",\"251\"\r\n\"@@TABLEDEF START@@\"\r\n"
        "\"ID=Integer,0\"\r\n\"id=Integer,0\"\r\n", // defined twice
    };
    // Each header or definition block breaks a rule on names and must be refused before any table
    // is built.
    for (const char* bytes : cases) {
        CatalogTable t;
        EXPECT_FALSE(t.fromBytes(bytes, StreamFormat::Csv)) << bytes;
    }
}

TEST(CsvLayout, MapsAFileOntoTheTablesOwnColumns) {
    // The table knows its columns; the file has one more and lacks one, in another order.
    const std::string file = "\"Runs\",\"Extra\",\"ID\",\r\n\"4\",\"x\",\"9\",\r\n";
    // Unlike the empty CatalogTable tests, this table defines its columns before the file is read,
    // so the file is matched to them by name.
    StoredTable t;
    t.addField("ID", FieldType::AutoInc);
    t.addField("Name", FieldType::String, 50);
    t.addField("Runs", FieldType::Integer);
    t.open();
    ASSERT_TRUE(t.fromBytes(file, StreamFormat::Csv)) << "a file without definitions";
    // The table keeps its own three columns. "Extra" is dropped and "Name", absent from the file,
    // reads as null.
    ASSERT_EQ(t.fields().size(), 3u);
    t.first();
    EXPECT_EQ(t.asInteger("ID"), 9);
    EXPECT_EQ(t.asInteger("Runs"), 4);
    EXPECT_TRUE(t.isNull("Name"));
}

// Each test gets its own temporary folder. tableAt binds the sample table to a file name inside
// it.
class TableFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    CatalogTable tableAt(const std::string& name) const {
        CatalogTable t = allTypesTable();
        t.setFileName(path(name));
        return t;
    }
};

TEST_F(TableFiles, SaveThenLoadGivesTheSameTable) {
    const CatalogTable original = tableAt("config.tbl");
    // Save must succeed before the load below can mean anything.
    ASSERT_TRUE(original.save());
    CatalogTable loaded = allTypesTable();
    loaded.setFileName(path("config.tbl"));
    // The loading table already has the same definitions, so this checks a load into a table with
    // its own columns.
    EXPECT_EQ(loaded.load().kind, LoadOutcome::Loaded);
    expectSameTable(original, loaded);
    // Nothing but the table file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(TableFiles, MissingFileGivesAnEmptyTableAndNoFile) {
    CatalogTable t = tableAt("filters.tbl");
    // A missing file is its own outcome, not a failure. The load leaves the table empty and must
    // not create the file.
    EXPECT_EQ(t.load().kind, LoadOutcome::Missing);
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_FALSE(fs::exists(path("filters.tbl")));
}

TEST_F(TableFiles, UsesTheRequestedPermissions) {
    CatalogTable t = tableAt("netpath.tbl");
    // 0600 in octal is read and write for the owner only.
    t.setFileMode(0600);
    ASSERT_TRUE(t.save());
    struct stat st {};
    ASSERT_EQ(::stat(path("netpath.tbl").c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits and drops the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TableFiles, CorruptFileIsMovedAsideNotLost) {
    // The bytes are not a readable table, so load must take the moved-aside path.
    const std::string damaged = "FRSKTBL\x1a garbage that is not a table";
    dir.write("config.tbl", damaged);
    CatalogTable t = tableAt("config.tbl");
    const LoadOutcome outcome = t.load();
    ASSERT_EQ(outcome.kind, LoadOutcome::MovedAside);
    EXPECT_EQ(t.recordCount(), 0);
    // The message names the damaged path, and movedTo holds a name derived from it, so the user
    // can find both.
    EXPECT_NE(outcome.message.find(path("config.tbl")), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.movedTo.find("config.tbl.unreadable-"), std::string::npos);
    EXPECT_EQ(test::readFile(outcome.movedTo), damaged);
    // The original name is freed, so the next save starts a new file rather than writing over the
    // damaged one.
    EXPECT_FALSE(fs::exists(path("config.tbl")));

    // The next save writes a fresh file and leaves the copy alone.
    ASSERT_TRUE(t.save());
    EXPECT_EQ(test::readFile(outcome.movedTo), damaged);
}

TEST_F(TableFiles, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    // Folder permission bits do not stop root, so the setup below could not block the move.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const auto sub = dir.mkdir("locked");
    const std::string damaged = "garbage";
    dir.write("locked/tasks.tbl", damaged);
    // With only read and execute, the owner can read the file but can neither rename it nor create
    // files in the folder. Load reports Unreadable, and Save must then refuse.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    StoredTable t;
    t.addField("ID", FieldType::AutoInc);
    t.setPath(sub.string());
    t.setName("tasks.tbl");
    EXPECT_EQ(t.Load().kind, LoadOutcome::Unreadable);
    EXPECT_FALSE(t.Save());
    // Gives the owner full rights again before the final read of the untouched file.
    fs::permissions(sub, fs::perms::owner_all);
    EXPECT_EQ(test::readFile(sub / "tasks.tbl"), damaged);
}

TEST_F(TableFiles, FailedSaveKeepsThePreviousFileWhole) {
    CatalogTable t = tableAt("config.tbl");
    ASSERT_TRUE(t.save());
    const std::string before = test::readFile(path("config.tbl"));
    // The new target folder does not exist, so the save fails. The message must name that folder,
    // and the earlier file must be unchanged.
    t.setFileName(path("no-such-folder/config.tbl"));
    const Status s = t.save();
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("no-such-folder"), std::string::npos);
    EXPECT_EQ(test::readFile(path("config.tbl")), before);
}

TEST_F(TableFiles, StoredTableJoinsFolderAndName) {
    StoredTable t;
    t.addField("ID", FieldType::AutoInc);
    t.addField("Name", FieldType::String, 50);
    t.open();
    t.setPath(dir.path().string());
    t.setName("tasks.tbl");
    t.append();
    t.setString("Name", "weekly");
    t.post();
    ASSERT_TRUE(t.Save());
    const std::string bytes = test::readFile(path("tasks.tbl"));
    // rfind with position 0 is a starts-with check: the file must begin with the version line.
    EXPECT_EQ(bytes.rfind("\"@@FILE VERSION@@\",\"251\"\r\n", 0), 0u);
    // The row is written as its ID and name, each quoted and followed by a comma, then CRLF.
    EXPECT_NE(bytes.find("\"0\",\"weekly\",\r\n"), std::string::npos);
}

} // namespace
} // namespace ferrisk
