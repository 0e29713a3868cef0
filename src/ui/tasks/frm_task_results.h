// TfrmTaskResults: the "Task Results" window. The user picks a scheduled task and sees the
// results of its last run, read from the task's results file, with their count and total size;
// sorts them with the window's own sort state, saves them under another name, and runs the same
// actions on them as on the results grid.
#pragma once

#include "engine/results/result_store.h"
#include "ui/results/column_sort_state.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;

namespace ferrisk {

class ColumnFitLayout;
class FileChooser;
class ResultActions;
class ResultsModel;
class UserPrompts;

class TfrmTaskResults : public QDialog {
    Q_OBJECT
public:
    /// `taskNames` in the task store's order; `prompts` answers the questions and must outlive
    /// the window.
    TfrmTaskResults(const QStringList& taskNames, UserPrompts& prompts, QWidget* parent = nullptr);

    /// Where the Size unit comes from (the active configuration's VIEWRESULTSFILESIZEIN).
    void SetSizeUnitSource(std::function<int()> source);
    /// The file dialogs and folder browser; null means Qt's dialogs. Not owned.
    void SetFileChooser(FileChooser* chooser);

    /// Shows the results of the task `name` (what picking it in the chooser does): its results
    /// file loaded, the first row current, the count and total size in the status line. An empty
    /// name or a task without results file shows an empty table and an empty status line.
    void ChooseTask(const QString& name);
    /// Sorts by column 0 to 5 (a header click): descending when the column's flag is off.
    void SortColumn(int column);
    /// "Save": with rows, asks for a file name and writes the table in the CSV table layout.
    void Save();
    /// The names the actions visit: the current row's name when fewer than two rows are
    /// selected, else the selected rows' names in selection order.
    QStringList ActionNames() const;
    /// The name of the current row (empty when there is none).
    QString CurrentName() const;
    /// What the action rows name (files, or entries of archives by their place), in the order
    /// of ActionNames: what Open, Copy, Move and Open Folder act on.
    std::vector<ItemLocation> ActionItems() const;
    /// The file of the current row, or the archive of its entry (empty when there is none).
    QString CurrentFile() const;

    QComboBox& TaskList() const { return *cbTaskList_; }
    QTableView& Grid() const { return *grdSearchResult_; }
    ResultsModel& Model() const { return *model_; }
    ResultActions& Actions() const { return *actions_; }
    ColumnSortState& SortState() { return sortState_; }
    ColumnFitLayout& Layout() const { return *layout_; }
    QMenu* ContextMenu() const { return context_; }
    ResultStore& Table() { return mtTaskResultTable_; }
    /// The text of the status line.
    QString StatusText() const;
    /// The 64-bit sum of the loaded sizes.
    std::int64_t TotalSize() const { return totalSize_; }

private:
    void buildMenu();

    UserPrompts& prompts_;
    ResultStore mtTaskResultTable_;
    ResultsModel* model_ = nullptr;
    ResultActions* actions_ = nullptr;
    ColumnFitLayout* layout_ = nullptr;
    QComboBox* cbTaskList_ = nullptr;
    QTableView* grdSearchResult_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QStatusBar* status_ = nullptr;
    QMenu* context_ = nullptr;
    ColumnSortState sortState_;
    std::int64_t totalSize_ = 0;
};

} // namespace ferrisk
