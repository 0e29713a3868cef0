// The task results window: the task chooser, the results file of the chosen task with its count
// and total size, the window's own sort state, the column layout (the file name fills, a dragged
// border trades width with its neighbour), Save, the actions' menu, and its menu item.
#include "engine/results/result_set_file.h"
#include "engine/results/results_table.h"
#include "scheduling/task_results_file.h"
#include "ui/main/frm_main.h"
#include "ui/results/column_fit_layout.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/tasks/frm_task_results.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// One row of a task's results file: a path and a size in bytes.
struct Result {
    const char* name;
    std::int64_t size;
};

/// Writes the results file of `task` as a scheduled run does.
void storeResults(const QString& task, std::initializer_list<Result> rows) {
    // Every row gets the same date, time and attributes "A"; only the name and size differ.
    ResultStore table;
    for (const Result& r : rows)
        table.Append({r.name, r.size, EncodeDateTime({2024, 5, 6}, {7, 8, 9}), "A", "", {}, {}});
    // A failed save fails the test and returns from this helper early.
    QVERIFY(table.SaveCsv(TaskResultsFilePath(task.toStdString())).ok());
}

// Reads column `c` of every row as the model shows it.
QStringList column(const ResultsModel& model, int c) {
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.CellText(r, c);
    return texts;
}

// The total width of all header sections; the layout keeps it equal to the viewport's width.
int widthSum(const QHeaderView& header) {
    int sum = 0;
    for (int c = 0; c < header.count(); ++c)
        sum += header.sectionSize(c);
    return sum;
}

} // namespace

// Each test gets a fresh home, scripted prompts and scripted file chooser from init; the window is
// created by open.
class TaskResultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // Records every prompt that is shown; tests check that it stays empty where nothing should be
    // asked.
    ScriptedPrompts prompts_;
    // Queued save paths and folders are returned in order, and every request is recorded in
    // `asked`.
    ScriptedFileChooser chooser_;
    std::unique_ptr<TfrmTaskResults> window_;

    // Replaces any window that is already open with a new one; the chooser must be set after
    // construction for each window.
    void open(const QStringList& tasks) {
        window_ = std::make_unique<TfrmTaskResults>(tasks, prompts_);
        window_->SetFileChooser(&chooser_);
    }

private slots:
    // Reset for each test, so queued answers do not carry over.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        prompts_ = ScriptedPrompts();
        chooser_ = ScriptedFileChooser();
    }
    // The window is closed before its home is removed.
    void cleanup() {
        window_.reset();
        home_.reset();
    }

    // Nightly has results, but none are loaded until a task is chosen: the chooser starts at index
    // -1.
    void opensWithNothingChosen() {
        storeResults("Nightly", {{"/a", 1}});
        open({"Nightly", "Weekly docs", "Never ran"});
        QCOMPARE(window_->windowTitle(), QString("Task Results"));
        QComboBox& tasks = window_->TaskList();
        QCOMPARE(tasks.objectName(), QString("cbTaskList"));
        QVERIFY(!tasks.isEditable());
        QCOMPARE(tasks.count(), 3);
        QCOMPARE(tasks.itemText(1), QString("Weekly docs"));
        QCOMPARE(tasks.currentIndex(), -1);
        QCOMPARE(window_->Model().rowCount(), 0);
        QCOMPARE(window_->StatusText(), QString());
        QStringList headers;
        for (int c = 0; c < ResultsModel::ColumnCount; ++c)
            headers << window_->Model().headerData(c, Qt::Horizontal).toString();
        // "File name " is compared with its trailing space.
        QCOMPARE(headers,
                 QStringList({"File name ", "Size", "Date", "Time", "Attributes", "Relevancy"}));
    }

    // Sizes in bytes: 3221225472 is 3 GiB and is shown as "3 GB".
    void choosingATaskShowsItsResults_data() {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("status");
        QTest::newRow("one file of 3 GiB")
            << QList<qint64>{3221225472} << "Found: 1 files, total size: 3 GB";
        // 3 + 3 + 1 GiB makes 7516192768 bytes, past the 4294967296 that 32 bits hold, and the
        // status must still say 7 GB.
        QTest::newRow("sizes add up past 32 bits")
            << QList<qint64>{3221225472, 3221225472, 1073741824}
            << "Found: 3 files, total size: 7 GB";
        // 5 + 7 = 12 bytes is shown with no unit.
        QTest::newRow("small files") << QList<qint64>{5, 7} << "Found: 2 files, total size: 12";
    }
    void choosingATaskShowsItsResults() {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, status);
        ResultStore table;
        for (const qint64 size : sizes)
            table.Append({"/data/f" + std::to_string(table.Count()), size, 45000, "", "", {}, {}});
        QVERIFY(table.SaveCsv(TaskResultsFilePath("Nightly")).ok());
        open({"Other", "Nightly"});
        window_->TaskList().setCurrentIndex(1);
        QCOMPARE(window_->Model().rowCount(), sizes.size());
        QCOMPARE(window_->StatusText(), status);
        // After a task is loaded, its first row is current.
        QCOMPARE(window_->Grid().currentIndex().row(), 0); // the first row is current
    }

    // Switching to a task that has no results file clears the rows, the status text and the total
    // size.
    void aTaskThatNeverRanShowsNothing() {
        storeResults("Nightly", {{"/a", 1}, {"/b", 2}});
        open({"Nightly", "Never ran"});
        window_->TaskList().setCurrentIndex(0);
        QCOMPARE(window_->Model().rowCount(), 2);
        window_->TaskList().setCurrentIndex(1);
        QCOMPARE(window_->Model().rowCount(), 0);
        QCOMPARE(window_->StatusText(), QString());
        QCOMPARE(window_->TotalSize(), std::int64_t(0));
    }

    // A name containing ':' and '/' still finds the file that TaskResultsFilePath gives for the
    // same name.
    void aTaskNameThatIsNoFileNameFindsItsFile() {
        storeResults("backup: a/b", {{"/x", 3}});
        open({"backup: a/b"});
        window_->TaskList().setCurrentIndex(0);
        QCOMPARE(window_->Model().rowCount(), 1);
    }

    // A results file with another table's header loads no rows, and no prompt is shown.
    void anUnreadableFileShowsNoOtherTasksRows() {
        storeResults("Good", {{"/a", 1}});
        QFile bad(QString::fromStdString(TaskResultsFilePath("Bad")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The header is two columns of another table, not a results table.
        bad.write("\"ID\",\"Name\",\r\n\"x\",\"y\",\r\n"); // another kind of table
        bad.close();
        open({"Good", "Bad"});
        // "Good" is loaded first, so "Bad" must clear rows that are already shown.
        window_->TaskList().setCurrentIndex(0);
        window_->TaskList().setCurrentIndex(1);
        QCOMPARE(window_->Model().rowCount(), 0);
        QVERIFY(!window_->StatusText().startsWith("Found"));
        QVERIFY(prompts_.asked.empty());
    }

    // The first click on a column sorts it descending, a second click on it ascending, and a
    // different column starts descending again.
    void sortingUsesTheWindowsOwnState() {
        storeResults("T", {{"/b", 20}, {"/a", 5}, {"/c", 300}});
        open({"T"});
        window_->TaskList().setCurrentIndex(0);
        window_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(window_->Model(), 1), QStringList({"300", "20", "5"}));
        window_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(window_->Model(), 1), QStringList({"5", "20", "300"}));
        window_->SortColumn(ResultsModel::Filename);
        QCOMPARE(column(window_->Model(), 0), QStringList({"/c", "/b", "/a"}));
        // Every opening starts with all flags off.
        open({"T"});
        window_->TaskList().setCurrentIndex(0);
        window_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(window_->Model(), 1), QStringList({"300", "20", "5"}));
    }

    // The header splits the viewport's width among all columns; a border drag takes width from its
    // right-hand neighbour.
    void draggedBordersTradeWidthWithTheirNeighbour() {
        open({});
        window_->resize(800, 400);
        window_->show();
        // The viewport only has its final width once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QHeaderView* header = window_->Grid().horizontalHeader();
        const int viewport = window_->Grid().viewport()->width();
        QCOMPARE(widthSum(*header), viewport);

        const int size = header->sectionSize(1), date = header->sectionSize(2);
        const int filename = header->sectionSize(0);
        // Size grows by 20, Date shrinks by 20, and the file name keeps its width, so the total is
        // unchanged.
        header->resizeSection(1, size + 20); // the border between Size and Date, dragged right
        QCOMPARE(header->sectionSize(1), size + 20);
        QCOMPARE(header->sectionSize(2), date - 20);
        QCOMPARE(header->sectionSize(0), filename);
        QCOMPARE(widthSum(*header), viewport);

        // A drag that would leave the neighbour without width is undone.
        header->resizeSection(1, size + 20 + (date - 20) + 5);
        // The request would leave Date at -5, so both widths stay as they were.
        QCOMPARE(header->sectionSize(1), size + 20);
        QCOMPARE(header->sectionSize(2), date - 20);

        // The last column has no neighbour: the file name column takes up the difference.
        const int relevancy = header->sectionSize(5);
        // Relevancy +30 is taken from the file name column, which becomes 30 narrower.
        header->resizeSection(5, relevancy + 30);
        QCOMPARE(header->sectionSize(0), filename - 30);
        QCOMPARE(widthSum(*header), viewport);

        // A wider window widens the file name column only.
        window_->resize(900, 400);
        // The new width arrives through layout events, so the test waits for the sum to catch up
        // with the viewport.
        QTRY_COMPARE(widthSum(*header), window_->Grid().viewport()->width());
        // The width dragged earlier is kept; only the file name column grew.
        QCOMPARE(header->sectionSize(5), relevancy + 30);

        // Columns stay in their order.
        header->moveSection(1, 4);
        // The move is undone, so logical column 1 stays at visual position 1.
        QCOMPARE(header->visualIndex(1), 1);
    }

    // Save writes a copy that is byte-for-byte the same as the task's results file, including a
    // name with ';'.
    void saveWritesTheTaskTableLayout() {
        storeResults("T", {{"/a;b", 1}, {"/c", 2}});
        open({"T"});
        window_->TaskList().setCurrentIndex(0);
        const QString target = QString::fromStdString((home_->Dir().path() / "copy").string());
        // The chooser returns a path without an extension, and ".csv" is appended to it.
        chooser_.saves.push_back({target, {}});
        window_->Save();
        QCOMPARE(chooser_.asked[0].filter,
                 QString("Microsoft Excel Comma Separated Values File (*.csv)"));
        QCOMPARE(ReadText(target + ".csv"),
                 ReadText(QString::fromStdString(TaskResultsFilePath("T"))));
    }

    // With no rows loaded, Save returns without asking for a path.
    void saveWithoutRowsDoesNothing() {
        open({"Never ran"});
        window_->TaskList().setCurrentIndex(0);
        chooser_.saves.push_back({"/tmp/never-written.csv", {}});
        window_->Save();
        QVERIFY(chooser_.asked.empty());
    }

    // The menu's five actions are enabled even with no rows; Copy asks for a folder first, then
    // copies in the background.
    void actionsMenuAndCopyAskingForTheFolderFirst() {
        open({"Never ran"});
        QStringList items;
        for (QAction* a : window_->ContextMenu()->actions()) {
            items << a->text();
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(items, QStringList({"Open", "Copy", "Move", "Open Folder", "Map Network Drive"}));

        home_->Dir().write("src/one.txt", "1");
        const std::string source = (home_->Dir().path() / "src" / "one.txt").string();
        ResultStore table;
        table.Append({source, 1, 45000, "", "", {}, {}});
        QVERIFY(table.SaveCsv(TaskResultsFilePath("Ran")).ok());
        // Kept so the test can check afterwards that copying did not rewrite the task's file.
        const std::string saved = readFile(TaskResultsFilePath("Ran"));
        open({"Ran"});
        window_->TaskList().setCurrentIndex(0);
        chooser_.folders.push_back(QString::fromStdString(home_->Dir().mkdir("dst").string()));
        // Index 1 is Copy, following the order checked above.
        window_->ContextMenu()->actions()[1]->trigger(); // Copy
        QCOMPARE(chooser_.asked.size(), std::size_t(1));
        QCOMPARE(chooser_.asked[0].caption, QString("Select Directory to copy file"));
        // The copy runs in the background, so the test waits until the actions are no longer busy.
        QTRY_VERIFY(!window_->Actions().Busy());
        QVERIFY(QFile::exists(
            QString::fromStdString((home_->Dir().path() / "dst" / "one.txt").string())));
        // The task's own results file is never changed by the window.
        QCOMPARE(QString::fromStdString(readFile(TaskResultsFilePath("Ran"))),
                 QString::fromStdString(saved));
    }

    // The menu item opens the window modally with no task chosen and shows no prompt.
    void theMenuItemOpensTheWindow() {
        std::unique_ptr<TfrmMain> main = StartWindow(prompts_);
        QVERIFY(main);
        QAction* item = main->findChild<QAction*>("mnuTasksResults");
        QVERIFY(item);
        bool seen = false;
        // Runs inside the modal loop that trigger starts; the reject ends that loop so trigger
        // returns.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TfrmTaskResults*>(QApplication::activeModalWidget());
            seen = window != nullptr && window->TaskList().currentIndex() == -1;
            if (window)
                window->reject();
        });
        item->trigger();
        QVERIFY(seen);
        // No prompt was asked while the item opened the window.
        QVERIFY(prompts_.asked.empty()); // no "not available" message any more
    }
};

FERRISK_UI_TEST(TaskResultsTest)
#include "task_results_test.moc"
