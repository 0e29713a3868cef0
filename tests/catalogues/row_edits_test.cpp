// Tests of RowEdits and TableFileLock: row edits made on a stale copy of a table are applied onto
// the rows the file holds when they are written, IDs come from the file, and the lock keeps two
// writers of one file apart.
#include "catalogues/row_edits.h"

#include "catalogue_test_fixture.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/table_file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::CatalogueTest;

// Every Copy, fileRows() and inodeOfFile() name this one file, so all copies made in a test read
// and write the same table in the fixture's folder.
constexpr const char* kFile = "things.tbl";

// One program's copy of the table "things.tbl", read when it is made.
struct Copy {
    // The table is declared before edits because members are built in declaration order, and edits
    // is constructed from a reference to this table.
    CatalogTable table;
    RowEdits edits{table};
    // Each Copy reads the file when it is constructed. It never re-reads on its own, so a Copy
    // made earlier holds a stale view once another Copy writes. rowsOf() reads an ID column that
    // is not in this list; the setup call supplies it.
    Copy() {
        SetUpCatalogueTable(table, kFile,
                            {{"NAME", FieldType::String, 20},
                             {"SIZE", FieldType::Integer},
                             {"FLAG", FieldType::Boolean}});
    }
    // Records a new row with NAME and SIZE set and writes it at once. FLAG is left unset, which
    // every expected row below shows as false.
    RowChange add(const std::string& name, int size = 0) {
        return edits.AddAndWrite([&](CatalogTable& t) {
            t.setString("NAME", name);
            t.setInteger("SIZE", size);
        });
    }
};

using Row = std::tuple<std::int32_t, std::string, std::int32_t, bool>;

// Walks the table from first() until eof(), collecting rows in table order. This moves the table's
// cursor, so callers must not rely on a current row afterwards.
std::vector<Row> rowsOf(CatalogTable& table) {
    std::vector<Row> rows;
    for (table.first(); !table.eof(); table.next())
        rows.emplace_back(table.asInteger("ID"), table.asString("NAME"), table.asInteger("SIZE"),
                          table.asBoolean("FLAG"));
    return rows;
}

class RowEditsTest : public CatalogueTest {
protected:
    // What a program that reads the file now sees.
    std::vector<Row> fileRows() {
        // A fresh Copy reads the file as it is now, so this shows the file's contents rather than
        // what any longer-lived copy holds in memory.
        Copy reader;
        return rowsOf(reader.table);
    }
    fs::path file() const { return tableFile(kFile); }
    // Returns 0 when stat fails. Tests compare inodes because a file that is replaced gets a new
    // inode, while one left alone keeps its old one.
    ino_t inodeOfFile() const {
        struct stat st {};
        return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// Row 0 is written first. Both copies then read the file holding only row 0, so each would compute
// ID 1 from its own rows. The second write must instead see ID 1 in the file and take 2.
TEST_F(RowEditsTest, AddsFromTwoStaleCopiesKeepBothRowsWithIdsFromTheFile) {
    // A temporary Copy adds row 0 ("a") and is destroyed at the end of the statement.
    Copy().add("a");
    Copy first, second; // both read the file with row 0 only

    const RowChange x = first.add("x");
    const RowChange y = second.add("y");

    ASSERT_TRUE(x.ok() && y.ok()) << x.write.message() << y.write.message();
    EXPECT_EQ(x.id, 1);
    EXPECT_EQ(y.id, 2) << "the ID comes from the file, not from the stale copy";
    const std::vector<Row> expected{{0, "a", 0, false}, {1, "x", 0, false}, {2, "y", 0, false}};
    EXPECT_EQ(fileRows(), expected);
    // The writer's own table is replaced by the merged result, not left at its stale two rows.
    EXPECT_EQ(rowsOf(second.table), expected) << "the writer shows the merged table";
}

// Both copies read SIZE 1. If the second write sent the whole row, it would put SIZE back to 1.
// Only NAME changed there, so the file ends with name "b" and the first copy's SIZE 5.
TEST_F(RowEditsTest, AnUpdateWritesOnlyTheColumnsItChanged) {
    Copy().add("a", 1);
    Copy first, second;

    ASSERT_TRUE(
        first.edits.UpdateAndWrite(0, [](CatalogTable& t) { t.setInteger("SIZE", 5); }).ok());
    const RowChange renamed =
        second.edits.UpdateAndWrite(0, [](CatalogTable& t) { t.setString("NAME", "b"); });

    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(fileRows(), (std::vector<Row>{{0, "b", 5, false}}));
}

// Rows 0 and 1 exist. The deleter removes row 0, while the updater and the second deleter still
// hold row 0 in their stale copies.
TEST_F(RowEditsTest, EditsOfARowDeletedMeanwhileAreDroppedAndTold) {
    Copy().add("a");
    Copy().add("b");
    Copy deleter, updater, secondDeleter;

    ASSERT_TRUE(deleter.edits.DeleteAndWrite(0).ok());
    const RowChange updated =
        updater.edits.UpdateAndWrite(0, [](CatalogTable& t) { t.setString("NAME", "late"); });
    const RowChange deletedAgain = secondDeleter.edits.DeleteAndWrite(0);

    // Both late edits name a row the file no longer has. Each reports found == false, yet the
    // write itself succeeds and the change keeps ID 0.
    for (const RowChange* change : {&updated, &deletedAgain}) {
        EXPECT_FALSE(change->found);
        EXPECT_TRUE(change->write.ok()) << change->write.message();
        EXPECT_EQ(change->id, 0);
    }
    const std::vector<Row> expected{{1, "b", 0, false}};
    EXPECT_EQ(fileRows(), expected) << "the deleted row does not come back";
    // The updater's table is reloaded from the merge, so the deleted row is gone from memory too.
    EXPECT_EQ(rowsOf(updater.table), expected);
}

// The stale copy knows only ID 0. Meanwhile ID 1 is issued and deleted, so the file's highest row
// is 0 again. The stale add must still get 2, so the next ID cannot come only from the rows
// present.
TEST_F(RowEditsTest, AnIdIssuedAndDeletedMeanwhileIsNotIssuedAgain) {
    Copy().add("a");
    Copy stale;
    {
        Copy other;
        ASSERT_EQ(other.add("short-lived").id, 1);
        ASSERT_TRUE(other.edits.DeleteAndWrite(1).ok());
    }
    EXPECT_EQ(stale.add("next").id, 2);
}

// Add only records the row in memory. Its ID is 1, one above the highest ID this copy knows.
// Update and MarkOnly then add further pending edits to that same in-memory ID.
TEST_F(RowEditsTest, PendingEditsFollowTheirRowToTheIdItIsGiven) {
    Copy().add("a");
    Copy writer;
    const std::int32_t inMemory =
        writer.edits.Add([](CatalogTable& t) { t.setString("NAME", "new"); });
    ASSERT_EQ(inMemory, 1);
    ASSERT_TRUE(writer.edits.Update(inMemory, [](CatalogTable& t) { t.setInteger("SIZE", 7); }));
    writer.edits.MarkOnly("FLAG", inMemory);
    EXPECT_TRUE(writer.edits.Pending());
    Copy().add("meanwhile"); // takes ID 1 in the file

    // Write re-reads the file, where ID 1 is now taken by "meanwhile". The pending row is given ID
    // 2, and the later edits follow it: SIZE 7, and FLAG shown true after MarkOnly.
    const EditsWritten written = writer.edits.Write();

    ASSERT_TRUE(written.write.ok()) << written.write.message();
    EXPECT_TRUE(written.gone.empty());
    // IdNow maps the ID a row had in memory (1) to the ID it received in the file (2).
    EXPECT_EQ(written.IdNow(inMemory), 2);
    EXPECT_FALSE(writer.edits.Pending());
    EXPECT_EQ(
        fileRows(),
        (std::vector<Row>{{0, "a", 0, false}, {1, "meanwhile", 0, false}, {2, "new", 7, true}}));
}

// Refresh reads the file and replays the pending Add on top of it without writing. The pending row
// moves from ID 1 to 2 and stays pending.
TEST_F(RowEditsTest, RefreshShowsOtherRowsAndKeepsTheEditsPending) {
    Copy().add("a");
    Copy writer;
    writer.edits.Add([](CatalogTable& t) { t.setString("NAME", "mine"); });
    Copy().add("theirs");

    const EditsWritten refreshed = writer.edits.Refresh();

    EXPECT_EQ(refreshed.IdNow(1), 2);
    EXPECT_TRUE(writer.edits.Pending());
    EXPECT_EQ(
        rowsOf(writer.table),
        (std::vector<Row>{{0, "a", 0, false}, {1, "theirs", 0, false}, {2, "mine", 0, false}}));
    EXPECT_EQ(fileRows().size(), 2u) << "refreshing writes nothing";

    // After a Refresh, Write must still add the pending row only once. The file then matches the
    // writer's table exactly.
    ASSERT_TRUE(writer.edits.Write().write.ok());
    EXPECT_EQ(fileRows(), rowsOf(writer.table)) << "the added row is written once";
}

// The file is overwritten with text that cannot be read as a table after the writer read rows 0
// and 1. The writer's add must then move the damaged file aside, report it in fileProblem and
// still succeed.
TEST_F(RowEditsTest, ADamagedFileFoundWhenWritingIsMovedAsideAndTold) {
    Copy().add("a");
    Copy().add("b");
    Copy writer;
    dir.write(file().lexically_relative(dir.path()).string(), "not a table any more");

    const RowChange added = writer.add("c");

    ASSERT_TRUE(added.ok()) << added.write.message();
    EXPECT_NE(added.fileProblem.find(kFile), std::string::npos) << added.fileProblem;
    EXPECT_NE(added.fileProblem.find("moved"), std::string::npos) << added.fileProblem;
    // Exactly one moved-aside file, named from the table name plus this prefix, is left in the
    // folder.
    EXPECT_EQ(filesStartingWith("things.tbl.unreadable-").size(), 1u);
    // The rows the damaged file held are unknown; the new row's ID stays above those this copy
    // knew, so a reference to one of them never finds the new row.
    EXPECT_EQ(fileRows(), (std::vector<Row>{{2, "c", 0, false}}));
}

// The file is deleted after the writer read row 0. Writing then stores the writer's in-memory
// rows, so "a" comes back along with the new row 1.
TEST_F(RowEditsTest, WithoutAFileTheRowsInMemoryAreWritten) {
    Copy().add("a");
    Copy writer;
    fs::remove(file());

    ASSERT_TRUE(writer.add("b").ok());

    EXPECT_EQ(fileRows(), (std::vector<Row>{{0, "a", 0, false}, {1, "b", 0, false}}));
}

// SIZE is set to the value it already holds (3). Writing nothing leaves the same inode in place.
TEST_F(RowEditsTest, AnUpdateThatChangesNothingLeavesTheFileAlone) {
    Copy().add("a", 3);
    const ino_t before = inodeOfFile();
    Copy writer;

    const RowChange same =
        writer.edits.UpdateAndWrite(0, [](CatalogTable& t) { t.setInteger("SIZE", 3); });

    EXPECT_TRUE(same.ok());
    EXPECT_EQ(inodeOfFile(), before) << "the file was not replaced";
}

// A Copy with no file has no rows, so ID 4 is unknown. Update and Delete return false and record
// nothing. DeleteAndWrite reports found == false and does not create the file.
TEST_F(RowEditsTest, AnIdThatIsNotInTheCopyRecordsNothing) {
    Copy writer;
    EXPECT_FALSE(writer.edits.Update(4, [](CatalogTable&) {}));
    EXPECT_FALSE(writer.edits.Delete(4));
    EXPECT_FALSE(writer.edits.Pending());
    EXPECT_FALSE(writer.edits.DeleteAndWrite(4).found);
    EXPECT_FALSE(fs::exists(file()));
}

// --- the lock ------------------------------------------------------------------------------------

class TableFileLockTest : public CatalogueTest {
protected:
    // The lock belongs to a separate file whose name is the table path plus ".lock".
    std::string table() const { return tableFile(kFile).string(); }
    // Whether another open file description could take the lock now, without waiting.
    bool freeForOthers() const {
        // The probe opens the lock file itself. flock locks belong to an open file description, so
        // a lock held anywhere else conflicts with this probe even inside the same process. An
        // open that fails counts as not free.
        const int fd = ::open((table() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // LOCK_NB makes the attempt fail at once instead of waiting. Closing the descriptor drops
        // any lock the probe took, so probing never holds the lock.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
};

// The same thread takes the lock twice. The inner holder must not block, and its release must not
// free the lock while the outer holder exists.
TEST_F(TableFileLockTest, TheHoldingThreadMayTakeItAgainAndTheLastReleaseFreesIt) {
    auto outer = std::make_unique<TableFileLock>(table());
    ASSERT_TRUE(outer->Held()) << outer->Problem();
    EXPECT_FALSE(freeForOthers());
    {
        TableFileLock inner(table()); // would wait for itself if it opened the file again
        EXPECT_TRUE(inner.Held());
    }
    EXPECT_FALSE(freeForOthers()) << "the outer holder still holds it";
    outer.reset();
    EXPECT_TRUE(freeForOthers());
}

// A second thread's constructor must block until the main thread releases the lock.
TEST_F(TableFileLockTest, AnotherThreadWaitsUntilTheHolderLetsGo) {
    TableFileLock held(table());
    ASSERT_TRUE(held.Held());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        TableFileLock mine(table());
        // taken is set only after the constructor returns, so it stays false for as long as the
        // other thread is waiting.
        taken = mine.Held();
    });
    // The 100 ms pause only gives the other thread time to reach the lock. A false taken here
    // shows it had not got the lock by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken) << "the other thread got the lock while it was held";
    // Release must come before join. The other thread cannot finish while it waits for the lock,
    // so joining first would never return.
    held.Release();
    other.join();
    EXPECT_TRUE(taken);
}

// The folder is broken after the Copy has read it, so the failure comes when the lock file is
// created for the write. The error message must name that lock file.
TEST_F(TableFileLockTest, ALockFileThatCannotBeMadeIsToldAndNothingIsWritten) {
    Copy writer;
    breakDatabaseFolder();
    const RowChange added = writer.add("a");
    EXPECT_FALSE(added.ok());
    EXPECT_NE(added.write.message().find("things.tbl.lock"), std::string::npos)
        << added.write.message();
}

} // namespace
} // namespace ferrisk
