// TfrmGrid: the results grid inside the main window: the grid over the results table, its
// buttons ("Export Results", "Show/Hide Columns", "Load/Save", "Clear Results"), its right-click
// menu, sorting with ColumnSortState, showing and hiding columns, and clearing the results.
#pragma once

#include "ui/column_sort_state.h"

#include <QWidget>

#include <functional>

class QMenu;
class QAction;
class QTableView;
class QToolButton;
class QPushButton;

namespace ferrisk {

class CatalogTable;
class ResultsModel;
class UserPrompts;

class TfrmGrid : public QWidget {
    Q_OBJECT
public:
    /// `prompts` answers the grid's questions; it must outlive the grid.
    TfrmGrid(UserPrompts& prompts, QWidget* parent = nullptr);

    /// Binds the grid to a results table (DefineResultsTable); null unbinds it.
    void SetTable(CatalogTable* table);
    /// Where the Size unit comes from (the active configuration's VIEWRESULTSFILESIZEIN).
    void SetSizeUnitSource(std::function<int()> source);

    ResultsModel& Model() const { return *model_; }
    QTableView& Grid() const { return *grid_; }
    ColumnSortState& SortState() { return sortState_; }

    /// Sorts by column 0 to 5: descending when its sort flag is off, then ascending, and so on.
    void SortColumn(int column);
    /// Shows or hides column 1 to 5 (column 0 always stays).
    void ShowColumn(int column);
    void HideColumn(int column);
    void HideAllExceptFileName();
    void ShowAll();
    bool ColumnVisible(int column) const;
    /// "Clear Results": the "No Search Results" message on an empty table, else the question and,
    /// on Yes, every row removed.
    void ClearResults();
    /// Enables or disables the four buttons above the grid (disabled during a run).
    void SetButtonsEnabled(bool enabled);

    /// Adds the show and hide commands ("&Show", "&Hide", "&Hide All Except FileName",
    /// "&Show All") to `menu`.
    void AddShowColumnsItems(QMenu* menu);
    /// Adds the six sort commands to `menu`.
    void AddSortItems(QMenu* menu);

    /// The right-click menu, its items enabled as for the current rows.
    QMenu* ContextMenu();
    /// The drop-down of "Show/Hide Columns", prepared as when it opens.
    QMenu* ShowHideMenu();
    /// The drop-down of "Load/Save", prepared as when it opens.
    QMenu* LoadSaveMenu();
    /// Enables the menus' items as the number of rows says (done each time a menu opens).
    void UpdateMenus();

private:
    void notAvailable(const QString& command);
    void buildMenus();

    UserPrompts& prompts_;
    ResultsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QToolButton* btnShowHide_ = nullptr;
    QToolButton* btnLoadSave_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QMenu* context_ = nullptr;
    QMenu* showHide_ = nullptr;
    QMenu* loadSave_ = nullptr;
    QAction* dropShowColumns_ = nullptr;
    QAction* dropSort_ = nullptr;
    QAction* dropNoResults_ = nullptr;
    QAction* loadSaveSave_ = nullptr;
    QAction* contextLoad_ = nullptr;
    ColumnSortState sortState_;
};

} // namespace ferrisk
