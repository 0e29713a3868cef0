// TfrmTaskResults: the task chooser, the stored results of the chosen task and their actions.
#include "ui/tasks/frm_task_results.h"

#include "engine/results/result_set_file.h"
#include "engine/results/results_table.h"
#include "scheduling/task_results_file.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/file_chooser.h"
#include "ui/main/user_prompts.h"
#include "ui/results/column_fit_layout.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/results/save_file_names.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

const char* const kCsvFilter = "Microsoft Excel Comma Separated Values File (*.csv)";

} // namespace

TfrmTaskResults::TfrmTaskResults(const QStringList& taskNames, UserPrompts& prompts,
                                 QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName("frmTaskResults");
    setWindowTitle("Task Results");
    setModal(true);
    resize(780, 500);

    model_ = new ResultsModel(this);
    model_->SetStore(&mtTaskResultTable_);
    model_->SetHeaders({"File name ", "Size", "Date", "Time", "Attributes", "Relevancy"});
    model_->SetHeaderAlignment(ResultsModel::Relevancy, Qt::AlignCenter);
    actions_ = new ResultActions(prompts_, this);

    auto* title = new QLabel("Tasks Results", this);
    title->setObjectName("lblTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* description = new QLabel("Results of all your scheduling tasks.", this);
    description->setObjectName("lblDescription");

    auto* chooserLabel = new QLabel("Select task", this);
    cbTaskList_ = new QComboBox(this);
    cbTaskList_->setObjectName("cbTaskList");
    cbTaskList_->setEditable(false);
    cbTaskList_->addItems(taskNames);
    cbTaskList_->setCurrentIndex(-1); // nothing chosen at first
    cbTaskList_->setMinimumContentsLength(30);
    chooserLabel->setBuddy(cbTaskList_);
    btnSave_ = new QPushButton("Save", this);
    btnSave_->setObjectName("btnSave");
    btnSave_->setAutoDefault(false);

    grdSearchResult_ = new QTableView(this);
    grdSearchResult_->setObjectName("grdSearchResult");
    grdSearchResult_->setModel(model_);
    grdSearchResult_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSearchResult_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSearchResult_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are dragged out as the results grid drags them (ResultsModel::mimeData: addresses in
    // text/uri-list, names in text/plain); nothing is dropped in.
    grdSearchResult_->setDragEnabled(true);
    grdSearchResult_->setDragDropMode(QAbstractItemView::DragOnly);
    grdSearchResult_->setDefaultDropAction(Qt::CopyAction);
    grdSearchResult_->setShowGrid(true);
    grdSearchResult_->setWordWrap(false);
    grdSearchResult_->setContextMenuPolicy(Qt::CustomContextMenu);
    grdSearchResult_->verticalHeader()->hide();
    grdSearchResult_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdSearchResult_->horizontalHeader()->setSectionsClickable(true);
    grdSearchResult_->horizontalHeader()->setHighlightSections(false);
    // Only columns 1 to 5 get fixed widths from this table. The 0 for Filename is never applied,
    // because that column is handed to ColumnFitLayout just below.
    const int widths[] = {0, 90, 90, 70, 75, 80};
    for (int c = 1; c < ResultsModel::ColumnCount; ++c)
        grdSearchResult_->setColumnWidth(c, widths[c]);
    layout_ = new ColumnFitLayout(grdSearchResult_, ResultsModel::Filename);

    status_ = new QStatusBar(this);
    status_->setObjectName("TaskResultStatusBar");
    status_->setSizeGripEnabled(false);
    DialogButtonSpec spec;
    spec.cancelName = nullptr; // the window changes nothing that could be cancelled
    const DialogButtons buttons = AddDialogButtons(this, spec);
    btnOK_ = buttons.ok;

    auto* top = new QHBoxLayout;
    top->addWidget(chooserLabel);
    top->addWidget(cbTaskList_, 1);
    top->addWidget(btnSave_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(description);
    layout->addLayout(top);
    layout->addWidget(grdSearchResult_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons.box);

    // An index of -1 (nothing chosen) becomes an empty name, which ChooseTask treats as "show
    // nothing". Because this connection is made after the list was filled and cleared above, no
    // task is loaded while the window is being built.
    connect(cbTaskList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChooseTask(index < 0 ? QString() : cbTaskList_->itemText(index));
    });
    // The view's own sorting is not switched on, so each header click comes here and SortColumn
    // orders the rows through the model with this window's sort state.
    connect(grdSearchResult_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmTaskResults::SortColumn);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmTaskResults::Save);
    buildMenu();
    connect(grdSearchResult_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        context_->popup(grdSearchResult_->viewport()->mapToGlobal(at));
    });
}

void TfrmTaskResults::buildMenu() {
    context_ = new QMenu(this);
    context_->setObjectName("pmTaskResults");
    // Lambdas rather than values: the menu is built once, so the action items and the current file
    // are fetched from the grid's selection each time they are asked for, not taken when the
    // window is built.
    actions_->AddMenuItems(
        context_, [this] { return ActionItems(); }, [this] { return CurrentFile(); });
}

void TfrmTaskResults::SetSizeUnitSource(std::function<int()> source) {
    model_->SetSizeUnitSource(std::move(source));
}

void TfrmTaskResults::SetFileChooser(FileChooser* chooser) {
    actions_->SetFileChooser(chooser);
}

QString TfrmTaskResults::StatusText() const {
    return status_->currentMessage();
}

void TfrmTaskResults::ChooseTask(const QString& name) {
    // The sum is reset first, so every early return below leaves 0 rather than the previous task's
    // total.
    totalSize_ = 0;
    const QString path = name.isEmpty()
                             ? QString()
                             : QString::fromStdString(TaskResultsFilePath(name.toStdString()));
    // No task chosen, or no results file for it: the model empties the table and the status line
    // is cleared, so nothing of the previous task stays on screen.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        model_->Clear();
        status_->clearMessage();
        return;
    }
    // The wait cursor covers only the load and the reload. It is restored before the failure
    // check, so an error message never appears under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status loaded = LoadResultSet(mtTaskResultTable_, path.toStdString());
    if (!loaded)
        mtTaskResultTable_.Clear(); // never the rows of the task shown before
    // The model was not told that the table changed, so it shows the table afresh in table order.
    // A sort made for the previous task is not kept.
    model_->Reload();
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        status_->showMessage(QString::fromStdString(loaded.message()));
        return;
    }
    // Rows without a size add 0, and the sum is 64-bit. For example, sizes 100, none and 50 give a
    // total of 150.
    for (int row = 0; row < mtTaskResultTable_.Count(); ++row)
        totalSize_ += mtTaskResultTable_.Size(row).value_or(0);
    // This runs only when there are rows, because index(0, 0) of an empty model is not a valid
    // cell.
    if (model_->rowCount() > 0)
        grdSearchResult_->setCurrentIndex(model_->index(0, 0));
    status_->showMessage(QString("Found: %1 files, total size: %2")
                             .arg(mtTaskResultTable_.Count())
                             .arg(QString::fromStdString(SizeText(totalSize_))));
}

void TfrmTaskResults::SortColumn(int column) {
    // A column outside the sort state's range is ignored before Next can change any state.
    if (column < 0 || column >= ColumnSortState::kColumns)
        return;
    const bool descending = sortState_.Next(column);
    model_->SortBy(column, descending);
}

QString TfrmTaskResults::CurrentName() const {
    // These four methods delegate to the same helpers the results grid uses, passing this window's
    // view and model, so selection rules and action targets match that grid.
    return CurrentNameOf(*grdSearchResult_, *model_);
}

QStringList TfrmTaskResults::ActionNames() const {
    return ActionNamesOf(*grdSearchResult_, *model_);
}

std::vector<ItemLocation> TfrmTaskResults::ActionItems() const {
    return ActionItemsOf(*grdSearchResult_, *model_);
}

QString TfrmTaskResults::CurrentFile() const {
    return CurrentFileOf(*grdSearchResult_, *model_);
}

void TfrmTaskResults::Save() {
    // With an empty grid there is nothing to write, and no dialog opens.
    if (model_->rowCount() == 0)
        return;
    QString filter;
    QString path =
        actions_->Chooser().ChooseSaveFile(this, "Save", QDir::homePath(), kCsvFilter, &filter);
    // An empty path ends the save with nothing written.
    if (path.isEmpty())
        return;
    path = WithFilterExtension(path, kCsvFilter, ".csv");
    // The replace question comes after the extension is added, so it asks about the file that will
    // actually be written.
    if (!ConfirmReplaceFile(prompts_, path))
        return;
    // Only a failed write is reported, with the status's message in an error box. A successful
    // save shows nothing.
    if (const Status s = SaveResultSet(mtTaskResultTable_, path.toStdString()); !s)
        prompts_.ShowMessage(QString::fromStdString(s.message()) + "\r", "Save", false, 3,
                             DialogIcon::Error);
}

} // namespace ferrisk
