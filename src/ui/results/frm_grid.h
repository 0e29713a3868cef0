// TfrmGrid: the results grid inside the main window: the grid over the results table, its
// buttons ("Export Results", "Show/Hide Columns", "Load/Save", "Clear Results"), its right-click
// menu with the actions on results, sorting with ColumnSortState, showing and hiding columns,
// exports, saving and loading result sets, and clearing the results.
#pragma once

#include "engine/results/result_export.h"
#include "ui/results/column_sort_state.h"

#include <QWidget>

#include <QStringList>

#include <functional>

class QMenu;
class QAction;
class QTableView;
class QToolButton;
class QPushButton;

namespace ferrisk {

class ResultStore;
class FileChooser;
class ResultActions;
class ResultsModel;
class UserPrompts;

class TfrmGrid : public QWidget {
    Q_OBJECT
public:
    /// `prompts` answers the grid's questions; it must outlive the grid.
    TfrmGrid(UserPrompts& prompts, QWidget* parent = nullptr);

    /// Binds the grid to a results table (DefineResultsTable); null unbinds it.
    void SetStore(ResultStore* store);
    /// Where the Size unit comes from (the active configuration's VIEWRESULTSFILESIZEIN).
    void SetSizeUnitSource(std::function<int()> source);

    ResultsModel& Model() const { return *model_; }
    QTableView& Grid() const { return *grid_; }
    ColumnSortState& SortState() { return sortState_; }

    /// Sorts by column 0 to 5: descending when its sort flag is off, then ascending, and so on.
    /// The header's arrow shows the column and the direction.
    void SortColumn(int column);
    /// The order after each search: by Filename, ascending (A to Z), every other way reset so
    /// that the next click on a title sorts by it descending.
    void SortAfterSearch();
    /// Open on the rows an action visits (Enter, a double click).
    void OpenRows();
    /// Open Folder on the rows an action visits (Ctrl+Enter).
    void OpenRowFolders();
    /// Ctrl+C: the selected rows' paths, one a line in the order shown, onto the clipboard.
    void CopyPaths();
    /// The header's state (widths, order, hidden columns) for the user's settings, and back.
    QByteArray HeaderState() const;
    void RestoreHeaderState(const QByteArray& state);
    /// Shows or hides column 1 to 5 (column 0 always stays).
    void ShowColumn(int column);
    void HideColumn(int column);
    void HideAllExceptFileName();
    void ShowAll();
    bool ColumnVisible(int column) const;
    /// "Clear Results": the "No Search Results" message on an empty table, else the question and,
    /// on Yes, every row removed.
    void ClearResults();
    /// Enables or disables the four buttons above the grid (disabled during a run, when loading
    /// a result set is refused too).
    void SetButtonsEnabled(bool enabled);

    /// The folder browser and file dialogs of the grid and its actions; null means Qt's dialogs.
    /// Not owned.
    void SetFileChooser(FileChooser* chooser);
    /// Open, Copy, Move, Open Folder and Map Network Drive.
    ResultActions& Actions() const { return *actions_; }
    /// The names an action visits: with fewer than two rows selected the current row's name,
    /// otherwise the names of the selected rows in selection order.
    QStringList ActionNames() const;
    /// The name of the current row (empty when there is none).
    QString CurrentName() const;
    /// What the action rows name (files, or entries of archives by their place), in the order
    /// of ActionNames: what Open, Copy, Move and Open Folder act on.
    std::vector<ItemLocation> ActionItems() const;
    /// The file of the current row, or the archive of its entry (empty when there is none).
    QString CurrentFile() const;
    /// What the current row names (an empty file when there is no current row).
    ItemLocation CurrentLocation() const;

    /// "Export Results": the "No Search Results" message on an empty table; otherwise the save
    /// dialog, and the export in the format of the chosen name's extension.
    void ExportResults();
    /// Writes the export of `path`'s extension (.csv, .xls/.xlsx, .html; any other writes
    /// nothing). A failure is shown. True when a file was written.
    bool ExportTo(const QString& path);
    /// What an export writes: the header and every row in the order shown, for the visible
    /// columns in column order, with the texts the grid shows.
    ExportSheet ExportCells() const;
    /// "&Save Search Results": asks for a name in the "Search Results" folder (".srd" added when
    /// the name has no extension, replacing a file only when confirmed) and saves the table.
    void SaveSearchResults();
    /// "&Load Search Results": asks for a saved result set and loads it, replacing the rows.
    void LoadSearchResults();
    /// Saves the whole table in the CSV table layout; a failure is shown.
    bool SaveResultsTo(const QString& path);
    /// Loads a result set, replacing the rows; a failure is shown and keeps the rows.
    bool LoadResultsFrom(const QString& path);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void showFailure(const QString& caption, const std::string& message);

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
    QAction* copyPaths_ = nullptr;
    ColumnSortState sortState_;
    ResultActions* actions_ = nullptr;
    bool runActive_ = false;
    QString exportFolder_;
};

} // namespace ferrisk
