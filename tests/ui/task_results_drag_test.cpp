// Rows dragged out of the task results window: the window's grid starts drags of copies like the
// results grid, and a drag carries the rows the user picked, in the order the window shows them,
// as addresses in "text/uri-list" (file://, smb://, ftp://) and names in "text/plain"; entries of
// archives are left out.
#include "engine/results/results_table.h"
#include "scheduling/task_results_file.h"
#include "ui/results/results_model.h"
#include "ui/tasks/frm_task_results.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace ferrisk;
using namespace ferrisk::test;

class TaskResultsDragTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TfrmTaskResults> window_;

    /// Stores the results file of the task "Nightly" with `names` and shows it in the window.
    /// The task's results file holds the files `names`, then an entry of the archive
    /// `entryArchive` (when given) stored as `entryStored`, first in it.
    void showTask(const QStringList& names, const std::string& entryArchive = {},
                  const std::string& entryStored = {}) {
        ResultStore table;
        for (const QString& name : names)
            table.Append(
                {name.toStdString(), 5, EncodeDateTime({2024, 3, 15}, {10, 30, 0}), "A", "", {}, {}});
        if (!entryArchive.empty()) {
            ResultRow row{{}, 5, EncodeDateTime({2024, 3, 15}, {10, 30, 0}), "", "", {}, {}};
            row.archive = entryArchive;
            row.entries = {{entryStored, 0}};
            row.filename = ShownName(LocationOf(row));
            table.Append(row);
        }
        QVERIFY(table.SaveCsv(TaskResultsFilePath("Nightly")).ok());
        window_ = std::make_unique<TfrmTaskResults>(QStringList{"Other", "Nightly"}, prompts_);
        window_->TaskList().setCurrentIndex(1); // the user picks the task
        QCOMPARE(window_->Model().rowCount(), names.size() + (entryArchive.empty() ? 0 : 1));
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        prompts_ = ScriptedPrompts();
    }
    void cleanup() {
        window_.reset();
        home_.reset();
    }

    void gridStartsDragsOfCopies() {
        showTask({"/srv/a.txt"});
        QTableView& grid = window_->Grid();
        QVERIFY(grid.dragEnabled());
        QCOMPARE(grid.dragDropMode(), QAbstractItemView::DragOnly);
        QCOMPARE(grid.defaultDropAction(), Qt::CopyAction);
        QVERIFY(!grid.acceptDrops());
        QVERIFY(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsDragEnabled);
    }

    // Several rows of every kind, sorted by the window's own header: the addresses follow the
    // order shown, each row once however many cells are selected.
    void pickedRowsInTheOrderShown() {
        showTask({"/b/two words.txt", "\\\\PC3\\docs\\one.txt", "ftp://h:2121/pub/three.txt"},
                 "/a/docs.zip", "sub/note.txt");
        window_->SortColumn(ResultsModel::Filename); // descending first
        QStringList shown;
        for (int r = 0; r < window_->Model().rowCount(); ++r)
            shown << window_->Model().CellText(r, ResultsModel::Filename);
        QCOMPARE(shown, QStringList({"ftp://h:2121/pub/three.txt", "\\\\PC3\\docs\\one.txt",
                                     "/b/two words.txt", "/a/docs.zip|sub/note.txt"}));

        const auto data = DragDataOf(window_->Grid(), {3, 2, 1, 0});
        QVERIFY(data);
        QCOMPARE(data->data("text/uri-list"), QByteArray("ftp://h:2121/pub/three.txt\r\n"
                                                         "smb://pc3/docs/one.txt\r\n"
                                                         "file:///b/two%20words.txt\r\n"));
        QCOMPARE(data->text(),
                 QString("ftp://h:2121/pub/three.txt\n\\\\PC3\\docs\\one.txt\n/b/two words.txt"));

        const auto one = DragDataOf(window_->Grid(), {1});
        QVERIFY(one);
        QCOMPARE(one->urls(), QList<QUrl>{QUrl("smb://pc3/docs/one.txt")});
    }

    void anArchiveEntryAloneStartsNoDrag() {
        showTask({}, "/a/docs.zip", "sub/note.txt");
        QVERIFY(!DragDataOf(window_->Grid(), {0}));
    }
};

FERRISK_UI_TEST(TaskResultsDragTest)
#include "task_results_drag_test.moc"
