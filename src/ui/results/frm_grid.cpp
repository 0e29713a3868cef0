// TfrmGrid: the results grid, its buttons and menus, exports and result sets.
#include "ui/results/frm_grid.h"

#include "engine/results/result_set_file.h"
#include "ui/common/file_chooser.h"
#include "ui/main/user_prompts.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/results/save_file_names.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ferrisk {
namespace {

// The show and hide captions are indexed by column minus 1, because column 0, the file name, is
// never shown or hidden from the menus. Each "&" marks a distinct access key within its menu.
const char* const kShowCaptions[] = {"&Show Size", "S&how Date", "Sh&ow Time", "Sho&w Attributes",
                                     "Show &Relevancy"};
const char* const kHideCaptions[] = {"&Hide Size", "H&ide Date", "Hi&de Time", "Hid&e Attributes",
                                     "Hide &Relevancy"};
// These captions are indexed by the column number itself, from 0, so there must be one for every
// column that AddSortItems loops over.
const char* const kSortCaptions[] = {"&Sort by Filename",   "S&ort by Size",
                                     "So&rt by Date",       "Sor&t by Time",
                                     "Sort &by Attributes", "Sort b&y Relevancy"};

// The filter the user picks is passed to WithFilterExtension when the name is completed.
const char* const kExportFilter = "Microsoft Excel Comma Separated Values File (*.csv);;"
                                  "Microsoft Excel XLS File (*.xls);;Html file (*.html)";
const char* const kResultSetFilter = "Search Results Data (*.srd)";

} // namespace

TfrmGrid::TfrmGrid(UserPrompts& prompts, QWidget* parent) : QWidget(parent), prompts_(prompts) {
    setObjectName("frmGrid");
    // The model and the row actions are children of the grid widget and are deleted with it.
    model_ = new ResultsModel(this);
    actions_ = new ResultActions(prompts_, this);

    btnExport_ = new QPushButton("Export Results", this);
    btnExport_->setObjectName("btnSaveSearchResult");
    btnShowHide_ = new QToolButton(this);
    btnShowHide_->setObjectName("btnShowHideColumns");
    btnShowHide_->setText("Show/Hide Columns");
    btnShowHide_->setPopupMode(QToolButton::InstantPopup);
    btnLoadSave_ = new QToolButton(this);
    btnLoadSave_->setObjectName("btnLoadSaveResults");
    btnLoadSave_->setText("Load/Save");
    btnLoadSave_->setPopupMode(QToolButton::InstantPopup);
    btnClear_ = new QPushButton("Clear Results", this);
    btnClear_->setObjectName("btnClearSearchData");

    grid_ = new QTableView(this);
    grid_->setObjectName("grdResult");
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected, and several at once with Shift or Ctrl. This gives the row actions
    // and Copy Paths their list of rows.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are dragged out as addresses (ResultsModel::mimeData); nothing is dropped in.
    grid_->setDragEnabled(true);
    grid_->setDragDropMode(QAbstractItemView::DragOnly);
    grid_->setDefaultDropAction(Qt::CopyAction);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Fixed row heights keep scrolling through a million rows cheap.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the font's height plus 6 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    // The file name takes the width the other columns leave; they keep the widths the user
    // gives them. Relevancy only holds "100%" at most.
    header->setStretchLastSection(false);
    // With Stretch, the file name column takes whatever width the header leaves once the other
    // columns have their own widths.
    header->setSectionResizeMode(ResultsModel::Filename, QHeaderView::Stretch);
    header->setSortIndicatorShown(true);
    // A section of -1 shows no arrow until the first sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setColumnWidth(ResultsModel::Size, 90);
    grid_->setColumnWidth(ResultsModel::Date, 90);
    grid_->setColumnWidth(ResultsModel::Time, 70);
    grid_->setColumnWidth(ResultsModel::Attributes, 70);
    grid_->setColumnWidth(ResultsModel::Relevancy, 70);
    // A click on a header goes through SortColumn, so the direction comes from sortState_ and the
    // model does the sorting.
    connect(header, &QHeaderView::sectionClicked, this, &TfrmGrid::SortColumn);
    // Tab leaves the grid for the next control; the arrows move within it.
    grid_->setTabKeyNavigation(false);
    // The filter below handles Enter and Ctrl+Enter on the grid before the view itself sees them.
    grid_->installEventFilter(this);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OpenRows();
    });
    // Ctrl+C in the grid; the right-click menu shows the key beside its own item.
    auto* copyKey = new QAction(this);
    copyKey->setObjectName("actCopyPathsKey");
    copyKey->setShortcut(QKeySequence::Copy);
    // With WidgetWithChildrenShortcut, Ctrl+C copies paths only while the grid or one of its
    // children has focus, so copying in other fields is left alone.
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid_->addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, &TfrmGrid::CopyPaths);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ContextMenu()->popup(grid_->viewport()->mapToGlobal(at)); });
    connect(btnExport_, &QPushButton::clicked, this, &TfrmGrid::ExportResults);
    connect(btnClear_, &QPushButton::clicked, this, &TfrmGrid::ClearResults);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnExport_);
    buttons->addWidget(btnShowHide_);
    buttons->addWidget(btnLoadSave_);
    buttons->addWidget(btnClear_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    // A stretch of 1 gives the grid all the height the button row does not use.
    layout->addWidget(grid_, 1);

    buildMenus();
}

void TfrmGrid::SetStore(ResultStore* store) {
    model_->SetStore(store);
}

void TfrmGrid::SetSizeUnitSource(std::function<int()> source) {
    model_->SetSizeUnitSource(std::move(source));
}

void TfrmGrid::SetFileChooser(FileChooser* chooser) {
    actions_->SetFileChooser(chooser);
}

void TfrmGrid::showFailure(const QString& caption, const std::string& message) {
    // The message gets a closing "\r" like the other prompts, and is shown as an error under
    // `caption`.
    prompts_.ShowMessage(QString::fromStdString(message) + "\r", caption, false, 3,
                         DialogIcon::Error);
}

QString TfrmGrid::CurrentName() const {
    return CurrentNameOf(*grid_, *model_);
}

QStringList TfrmGrid::ActionNames() const {
    return ActionNamesOf(*grid_, *model_);
}

std::vector<ItemLocation> TfrmGrid::ActionItems() const {
    return ActionItemsOf(*grid_, *model_);
}

QString TfrmGrid::CurrentFile() const {
    return CurrentFileOf(*grid_, *model_);
}

ItemLocation TfrmGrid::CurrentLocation() const {
    const QModelIndex current = grid_->currentIndex();
    // With no current cell, an empty location is returned.
    return current.isValid() ? model_->Location(current.row()) : ItemLocation{};
}

// The export holds the visible columns only, in model order, together with their header texts and
// a number flag for each.
ExportSheet TfrmGrid::ExportCells() const {
    ExportSheet sheet;
    std::vector<int> columns;
    // "Last seen" is exported with the answers from the file index that show it.
    for (int c = 0; c < model_->columnCount(); ++c)
        if (ColumnVisible(c)) {
            columns.push_back(c);
            sheet.header.push_back(model_->headerData(c, Qt::Horizontal).toString().toStdString());
            // Sizes in bytes are numbers; in KB or MB they are texts with their unit.
            sheet.numeric.push_back(c == ResultsModel::Size && model_->SizeUnit() == 0);
        }
    // The cells are made row by row as the export writes them, in the order shown.
    sheet.generatedRows = static_cast<std::size_t>(model_->rowCount());
    // The model pointer and the column list are captured, and cells are read only when generate is
    // called. The file therefore holds the rows as they are when it is written, in the model's
    // current order.
    sheet.generate = [model = model_, columns](std::size_t r, std::vector<std::string>& cells) {
        // The row is cleared first because the caller may pass the same vector for every row.
        cells.clear();
        for (const int c : columns)
            cells.push_back(model->CellText(static_cast<int>(r), c).toStdString());
    };
    return sheet;
}

void TfrmGrid::ExportResults() {
    // An empty grid gets a message and no file dialog.
    if (model_->rowCount() == 0) {
        prompts_.ShowMessage("There is no search results available!\r", "No Search Results", false,
                             2, DialogIcon::Information);
        return;
    }
    QString filter;
    // The last export folder is offered again within the session; the home folder is offered the
    // first time.
    QString name = actions_->Chooser().ChooseSaveFile(
        this, "Export Results", exportFolder_.isEmpty() ? QDir::homePath() : exportFolder_,
        kExportFilter, &filter);
    if (name.isEmpty())
        return;
    // The name is passed through WithFilterExtension with the chosen filter, and ".csv" as the
    // fall-back.
    name = WithFilterExtension(name, filter, ".csv");
    // The folder is remembered even when the export stops below.
    exportFolder_ = QFileInfo(name).absolutePath();
    // Another extension writes nothing, and asks nothing.
    if (ExportKindOf(name.toStdString()) == ExportKind::None)
        return;
    // The user is asked before an existing file is replaced; any refusal ends the export.
    if (!ConfirmReplaceFile(prompts_, name))
        return;
    if (!ExportTo(name))
        return; // the failure was shown
    // The export ends by saying where the file is, with the way to its folder.
    if (prompts_.AskYesNo("The results were exported to:\r" + QDir::toNativeSeparators(name) +
                              "\r\rWould you like to open the folder that holds it?\r",
                          "Results Exported", false, 5, DialogIcon::Information) == 0)
        actions_->OpenFolder({name});
}

bool TfrmGrid::ExportTo(const QString& path) {
    // The kind is checked here too, so a direct call with an unknown extension returns false and
    // shows nothing.
    if (ExportKindOf(path.toStdString()) == ExportKind::None)
        return false;
    // The write runs on this thread under a wait cursor. The cursor is restored before any failure
    // message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = ExportSheetToFile(ExportCells(), path.toStdString());
    QApplication::restoreOverrideCursor();
    if (!s)
        showFailure("Export Results", s.message());
    return s.ok();
}

void TfrmGrid::SaveSearchResults() {
    // An empty grid saves nothing and shows no message, unlike ExportResults.
    if (model_->rowCount() == 0)
        return;
    if (Status s = EnsureSearchResultsFolder(); !s) {
        showFailure("Save Search Results", s.message());
        return;
    }
    QString filter;
    const QString chosen = actions_->Chooser().ChooseSaveFile(
        this, "Save Search Results", QString::fromStdString(SearchResultsFolderPath()),
        kResultSetFilter, &filter);
    if (chosen.isEmpty())
        return;
    // Save and load both pass the chosen name through WithResultSetExtension, so the two agree on
    // the file they use.
    const QString path = QString::fromStdString(WithResultSetExtension(chosen.toStdString()));
    if (!ConfirmReplaceFile(prompts_, path))
        return;
    SaveResultsTo(path);
}

void TfrmGrid::LoadSearchResults() {
    // runActive_ is set while SetButtonsEnabled(false) is in force.
    if (runActive_)
        return; // the run is still adding rows to the table
    if (Status s = EnsureSearchResultsFolder(); !s) {
        showFailure("Load Search Results", s.message());
        return;
    }
    const QString chosen = actions_->Chooser().ChooseOpenFile(
        this, "Load Search Results", QString::fromStdString(SearchResultsFolderPath()),
        kResultSetFilter);
    if (chosen.isEmpty())
        return;
    LoadResultsFrom(QString::fromStdString(WithResultSetExtension(chosen.toStdString())));
}

bool TfrmGrid::SaveResultsTo(const QString& path) {
    ResultStore* store = model_->Store();
    if (!store)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = SaveResultSet(*store, path.toStdString());
    QApplication::restoreOverrideCursor();
    if (!s)
        showFailure("Save Search Results", s.message());
    return s.ok();
}

bool TfrmGrid::LoadResultsFrom(const QString& path) {
    ResultStore* store = model_->Store();
    // The check is repeated here because LoadResultsFrom is public and can be called without
    // LoadSearchResults.
    if (!store || runActive_)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = LoadResultSet(*store, path.toStdString());
    // The model is reloaded only after a successful load. The cursor stays busy through the reload
    // and is restored before any failure is shown.
    if (s)
        model_->Reload();
    QApplication::restoreOverrideCursor();
    if (!s)
        showFailure("Load Search Results", s.message());
    return s.ok();
}

void TfrmGrid::SortColumn(int column) {
    // The range is ColumnSortState's seven columns, so column 6 ("Last seen") can be sorted even
    // though the menus do not list it.
    if (column < 0 || column >= ColumnSortState::kColumns)
        return;
    // The flag is flipped before the sort. The first click on a column sorts descending, the next
    // one ascending, and so on.
    const bool descending = sortState_.Next(column);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Anything SortBy throws is swallowed, but the flag has already flipped and the arrow is
        // still set below.
        model_->SortBy(column, descending);
    } catch (...) {
        // A table that cannot be sorted (not open) stays as it is.
    }
    QApplication::restoreOverrideCursor();
    grid_->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder);
}

void TfrmGrid::SortAfterSearch() {
    // After a search every flag is cleared and the file name is sorted ascending. The next click
    // on any column, the file name included, then sorts descending.
    sortState_.Clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        model_->SortBy(ResultsModel::Filename, false);
    } catch (...) {
        // A table that cannot be sorted (not open) stays as it is.
    }
    QApplication::restoreOverrideCursor();
    grid_->horizontalHeader()->setSortIndicator(ResultsModel::Filename, Qt::AscendingOrder);
}

void TfrmGrid::OpenRows() {
    actions_->Open(ActionItems());
}

void TfrmGrid::OpenRowFolders() {
    actions_->OpenFolder(ActionItems());
}

void TfrmGrid::CopyPaths() {
    QList<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
        rows << index.row();
    // With no selected rows, the current row alone is copied.
    if (rows.isEmpty() && grid_->currentIndex().isValid())
        rows << grid_->currentIndex().row();
    // The rows are sorted so the paths come out in grid order, not in the order they were
    // selected.
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (const int row : rows)
        paths << model_->CellText(row, ResultsModel::Filename);
    if (!paths.isEmpty())
        QApplication::clipboard()->setText(paths.join('\n'));
}

QByteArray TfrmGrid::HeaderState() const {
    return grid_->horizontalHeader()->saveState();
}

void TfrmGrid::RestoreHeaderState(const QByteArray& state) {
    QHeaderView* header = grid_->horizontalHeader();
    // An empty or rejected state leaves the header exactly as the constructor built it.
    if (state.isEmpty() || !header->restoreState(state))
        return;
    // Whatever was saved, the file name keeps filling the free width and no arrow shows
    // before the first sort.
    header->setStretchLastSection(false);
    // These settings are applied again because the restored state may carry other resize modes or
    // an arrow.
    header->setSectionResizeMode(ResultsModel::Filename, QHeaderView::Stretch);
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

bool TfrmGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only with a current cell; otherwise Enter falls through to the view's own handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            grid_->currentIndex().isValid()) {
            if (key->modifiers() & Qt::ControlModifier)
                OpenRowFolders();
            else
                OpenRows();
            // Returning true consumes the key, so the view does not also act on Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmGrid::ShowColumn(int column) {
    // Column 0, the file name, is never shown or hidden here, and numbers outside the columns are
    // ignored.
    if (column >= 1 && column < ResultsModel::ColumnCount)
        grid_->setColumnHidden(column, false);
}

void TfrmGrid::HideColumn(int column) {
    if (column >= 1 && column < ResultsModel::ColumnCount)
        grid_->setColumnHidden(column, true);
}

void TfrmGrid::HideAllExceptFileName() {
    for (int c = 1; c < ResultsModel::ColumnCount; ++c)
        HideColumn(c);
}

void TfrmGrid::ShowAll() {
    for (int c = 1; c < ResultsModel::ColumnCount; ++c)
        ShowColumn(c);
}

bool TfrmGrid::ColumnVisible(int column) const {
    // Any column number is passed straight to the view.
    return !grid_->isColumnHidden(column);
}

void TfrmGrid::ClearResults() {
    if (model_->rowCount() == 0) {
        prompts_.ShowMessage("There is no search results available!\r", "No Search Results", false,
                             2, DialogIcon::Information);
        return;
    }
    if (prompts_.AskYesNo("Are you sure you want to clear all search data?\r", "Clear Search Data",
                          false, 2, DialogIcon::Confirmation) == 0)
        model_->Clear();
}

void TfrmGrid::SetButtonsEnabled(bool enabled) {
    // runActive_ is the opposite of `enabled`: disabling the buttons marks a run as under way,
    // which blocks loading results.
    runActive_ = !enabled;
    btnExport_->setEnabled(enabled);
    btnShowHide_->setEnabled(enabled);
    btnLoadSave_->setEnabled(enabled);
    btnClear_->setEnabled(enabled);
}

void TfrmGrid::AddShowColumnsItems(QMenu* menu) {
    QMenu* show = menu->addMenu("&Show");
    QMenu* hide = menu->addMenu("&Hide");
    for (int c = 1; c < ResultsModel::ColumnCount; ++c) {
        // Each column from 1 gets a Show item and a Hide item. The lambdas capture c by value, so
        // each item acts on its own column.
        connect(show->addAction(kShowCaptions[c - 1]), &QAction::triggered, this,
                [this, c] { ShowColumn(c); });
        connect(hide->addAction(kHideCaptions[c - 1]), &QAction::triggered, this,
                [this, c] { HideColumn(c); });
    }
    connect(menu->addAction("&Hide All Except FileName"), &QAction::triggered, this,
            &TfrmGrid::HideAllExceptFileName);
    connect(menu->addAction("&Show All"), &QAction::triggered, this, &TfrmGrid::ShowAll);
}

void TfrmGrid::AddSortItems(QMenu* menu) {
    // Sorting starts at column 0, so the file name can be chosen too.
    for (int c = 0; c < ResultsModel::ColumnCount; ++c)
        connect(menu->addAction(kSortCaptions[c]), &QAction::triggered, this,
                [this, c] { SortColumn(c); });
}

void TfrmGrid::buildMenus() {
    context_ = new QMenu(this);
    context_->setObjectName("pmGrid");
    // The rows and the current file are taken by callbacks, so the actions read the selection when
    // they are triggered, not when the menu is built.
    actions_->AddMenuItems(
        context_, [this] { return ActionItems(); }, [this] { return CurrentFile(); });
    // The keys of the grid are shown beside the items they stand for (the grid handles them).
    for (QAction* action : context_->actions()) {
        // Items are matched by text, so the keys appear only when ResultActions uses exactly these
        // captions. The keys themselves are handled by eventFilter.
        if (action->text() == "Open")
            action->setShortcut(QKeySequence(Qt::Key_Return));
        else if (action->text() == "Open Folder")
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        // A WidgetShortcut on an action of a menu that never has focus only shows the key. It
        // never fires, so the grid's own handling is not doubled.
        action->setShortcutContext(Qt::WidgetShortcut); // shown only; the menu is never focused
        action->setShortcutVisibleInContextMenu(true);
    }
    copyPaths_ = context_->addAction("Copy &Paths");
    copyPaths_->setObjectName("actCopyPaths");
    copyPaths_->setShortcut(QKeySequence::Copy);
    copyPaths_->setShortcutContext(Qt::WidgetShortcut); // shown only: the grid has the key
    copyPaths_->setShortcutVisibleInContextMenu(true);
    connect(copyPaths_, &QAction::triggered, this, &TfrmGrid::CopyPaths);
    // The context menu holds the column and sort submenus directly. The drop-down keeps their menu
    // actions, so it can hide them when there are no rows.
    AddShowColumnsItems(context_->addMenu("Show columns"));
    AddSortItems(context_->addMenu("Sort result by.."));
    contextLoad_ = context_->addAction("&Load Search Results");
    connect(contextLoad_, &QAction::triggered, this, &TfrmGrid::LoadSearchResults);
    connect(context_->addAction("&Save Search Results"), &QAction::triggered, this,
            &TfrmGrid::SaveSearchResults);
    connect(context_->addAction("Clear Search Data"), &QAction::triggered, this,
            &TfrmGrid::ClearResults);
    connect(context_, &QMenu::aboutToShow, this, &TfrmGrid::UpdateMenus);

    showHide_ = new QMenu(this);
    showHide_->setObjectName("pmShowHideColumns");
    QMenu* showColumns = showHide_->addMenu("S&how columns...");
    AddShowColumnsItems(showColumns);
    dropShowColumns_ = showColumns->menuAction();
    QMenu* sort = showHide_->addMenu("&Sort result by...");
    AddSortItems(sort);
    dropSort_ = sort->menuAction();
    // The placeholder item is visible only when there are no rows, as UpdateMenus sets.
    dropNoResults_ = showHide_->addAction("NO SEARCH RESULTS AVAILABLE");
    connect(showHide_, &QMenu::aboutToShow, this, &TfrmGrid::UpdateMenus);
    btnShowHide_->setMenu(showHide_);

    loadSave_ = new QMenu(this);
    loadSave_->setObjectName("pmLoadSave");
    connect(loadSave_->addAction("&Load Search Results"), &QAction::triggered, this,
            &TfrmGrid::LoadSearchResults);
    loadSaveSave_ = loadSave_->addAction("&Save Search Results");
    connect(loadSaveSave_, &QAction::triggered, this, &TfrmGrid::SaveSearchResults);
    connect(loadSave_, &QMenu::aboutToShow, this, &TfrmGrid::UpdateMenus);
    btnLoadSave_->setMenu(loadSave_);
}

void TfrmGrid::UpdateMenus() {
    const bool rows = model_->rowCount() > 0;
    for (QAction* action : context_->actions())
        action->setEnabled(action == contextLoad_ || rows);
    dropShowColumns_->setVisible(rows);
    dropSort_->setVisible(rows);
    dropNoResults_->setVisible(!rows);
    loadSaveSave_->setEnabled(rows);
}

QMenu* TfrmGrid::ContextMenu() {
    // The menus are refreshed here as well as on aboutToShow, so a caller that pops a menu up
    // straight away sees the current state.
    UpdateMenus();
    return context_;
}

QMenu* TfrmGrid::ShowHideMenu() {
    UpdateMenus();
    return showHide_;
}

QMenu* TfrmGrid::LoadSaveMenu() {
    UpdateMenus();
    return loadSave_;
}

} // namespace ferrisk
