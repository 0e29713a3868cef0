// TfrmMain: start-up, the search panel, starting and ending searches, menus and the close query.
#include "ui/main/frm_main.h"

#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/search_ftp.h"
#include "catalogues/table_problems.h"
#include "engine/run/activity_log.h"
#include "engine/plan/normalize_selection.h"
#include "base/split_list.h"
#include "engine/run/thread_manager.h"
#include "index/index_answer.h"
#include "index/index_answer_run.h"
#include "index/index_sink.h"
#include "index/open_index.h"
#include "network/indexed_file_opener.h"
#include "network/run_services.h"
#include "scheduling/scheduler_lock.h"
#include "scheduling/task.h"
#include "scheduling/task_file_lock.h"
#include "ui/main/dialog_prompts.h"
#include "ui/common/dialog_state_store.h"
#include "ui/main/error_report.h"
#include "ui/results/frm_grid.h"
#include "ui/tasks/frm_task_results.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window_dialogs.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/results/results_model.h"
#include "ui/main/tray_icon.h"
#include "ui/main/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <utility>

namespace ferrisk {
namespace {

const char* const kCaption = "Kelvane Ferrisk - Searching Network For Any Files";

const char* const kOnlyTreeText =
    "You have choose to search only on selected resources\rplease make sure you have open each "
    "of the remote comptuers\ryou want to make the search criteria execute on and also\rselect "
    "the drive i.e.. \"C$\" you want to scan.\r\rFor multiple selection of computers and drives "
    "please hold\rdown the CTRL key while clicking the resources with your mouse.\r";

const char* const kEmptyListText =
    "You have choose to search on selected computers and drives\rbut the list of available "
    "computers to scan for is empty!.\r\rWould you like to add computers and drives now?\r";

const char* const kSharesOnlyText =
    "You have selected to scan only for available shares in your network!\rplease be aware you "
    "can choose to scan both shares and or\rselected resources like computers and drives.\r\rTo "
    "search on network computers drives like \"C$\" you need to either\rcheck the \"Search only "
    "selected resources\" checkbox and then select the\rcomputers and drives you want to scan, or "
    "go to \"Tools\" - \"Configuration\"\rapplication menu and locate the \"Net Search\" tab and "
    "then check the\r\"Only these resources (custom added computers)\" checkbox then drag/drop\r"
    "computers/drives from the enumeration machine list over to machine list.\r\rAre you sure "
    "you want to scan for shares only in your network?\r";

const char* const kSelectResourcesText =
    "Please select resources here to the right before you can continue.\r\ri.e.. "
    "\\\\<machine>\\C$\r";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
std::string ss(const QString& text) {
    return text.toStdString();
}

/// Runs a step of an event handler; an error is reported and the handler goes on.
template <typename F> void guarded(const char* where, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ReportEscapedError(where, e.what());
    }
}

} // namespace

class TfrmMain::WindowSink : public ThreadsViewSink {
public:
    explicit WindowSink(TfrmMain& window)
        : ThreadsViewSink(window.mtSearchResultTable_), window_(window) {}

protected:
    int AddRow() override { return window_.AddThreadRow(); }
    void SetRow(int row, ThreadColumn column, const std::string& text) override {
        window_.SetThreadRow(row, column, text);
    }
    void SetStatus(int panel, const std::string& text) override {
        window_.SetStatusText(panel, text);
    }
    void ShowProgress(int maximum, int position, bool visible) override {
        window_.SetProgressMaximum(maximum);
        window_.SetProgressPosition(position);
        window_.SetProgressVisible(visible);
    }
    void Appended(int first, int count) override { window_.ResultsAppended(first, count); }

private:
    TfrmMain& window_;
};

/// Hands only the walkers' listings to the file index: the rows, the progress and the end of
/// the walk are the window's. (The index sink's own end of a run would wait for its writer.)
class TfrmMain::ListingsSink : public RunSink {
public:
    explicit ListingsSink(IndexSink& index) : index_(index) {}
    bool WantsProgress() const override { return false; }
    void RowsFound(int, std::span<const ResultRow>) override {}
    bool WantsListings() const override { return true; }
    void FolderListed(const FolderListing& listing) override { index_.FolderListed(listing); }

private:
    IndexSink& index_;
};

TfrmMain::TfrmMain(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)) {
    setObjectName("frmMain");
    setWindowTitle(kCaption);
    setWindowIcon(TrayIcon::Image(1));
    if (setup_.prompts) {
        prompts_ = setup_.prompts;
    } else {
        ownPrompts_ = std::make_unique<DialogPrompts>();
        prompts_ = ownPrompts_.get();
    }
    dispatcher_ = new QtDispatcher(this);
    options_ = StartOptions::Parse(setup_.arguments);
    DialogContext dialogs = setup_.dialogs;
    dialogs.treeServices = setup_.treeServices;
    dialogs.walkNetworkWhenEmpty = setup_.walkNetworkWhenEmpty;
    if (setup_.clock)
        dialogs.clock = setup_.clock;
    dialogs_ = std::make_unique<MainWindowDialogs>(*this, std::move(dialogs));
    OpenConfigurationDialog = [this](int page) {
        dialogs_->OpenConfiguration(page);
        applyConfiguration();
    };
    ShowSaveConfigurationDialog = [this] { dialogs_->SaveConfiguration(); };

    resize(1000, 680);
    buildWidgets();
    buildMenus();
    // The placement is restored once the window is built, before its start-up steps.
    guarded("window placement", [this] { WindowPlacement::Restore(*this); });
}

TfrmMain::~TfrmMain() {
    // A window destroyed without closing (tests) still ends its runs before its parts go away.
    indexRun_.reset();
    coordinator_.reset();
    config_.reset();
    tasks_.reset();
}

// --- building -------------------------------------------------------------------------------

void TfrmMain::buildWidgets() {
    auto* central = new QWidget(this);
    central->setObjectName("pnlMain");

    lblFileMast_ = new QLabel("File m&ask:", central);
    lblFileMast_->setObjectName("lblFileMast");
    cbSearchWildcards_ = new QComboBox(central);
    cbSearchWildcards_->setObjectName("cbSearchWildcards");
    cbSearchWildcards_->setEditable(true);
    cbSearchWildcards_->setInsertPolicy(QComboBox::NoInsert);
    cbSearchWildcards_->setMinimumWidth(320);
    lblFileMast_->setBuddy(cbSearchWildcards_);
    chbWildcardInclusive_ = new QCheckBox("Inclusive", central);
    chbWildcardInclusive_->setObjectName("chbWildcardInclusive");
    chbWildcardInclusive_->setChecked(true);
    connect(chbWildcardInclusive_, &QCheckBox::toggled, this, &TfrmMain::maskInclusiveToggled);

    lblSearchText_ = new QLabel("Search te&xt:", central);
    lblSearchText_->setObjectName("lblSearchText");
    cbSearchString_ = new QComboBox(central);
    cbSearchString_->setObjectName("cbSearchString");
    cbSearchString_->setEditable(true);
    cbSearchString_->setInsertPolicy(QComboBox::NoInsert);
    lblSearchText_->setBuddy(cbSearchString_);
    // Enter in either field starts or stops the search. An editable combo box keeps the focus
    // itself and hands the keys to its line edit by a direct call, past that widget's event
    // filters: the keys are caught on the combo box, and on the line edit for keys sent to it.
    for (QComboBox* field : {cbSearchWildcards_, cbSearchString_}) {
        field->installEventFilter(this);
        field->lineEdit()->installEventFilter(this);
    }
    chbSearchStringInclusive_ = new QCheckBox("Inclusive", central);
    chbSearchStringInclusive_->setObjectName("chbSearchStringInclusive");
    chbSearchStringInclusive_->setChecked(true);
    connect(chbSearchStringInclusive_, &QCheckBox::toggled, this, &TfrmMain::textInclusiveToggled);
    chbFuzzySearch_ = new QCheckBox("Fuzzy", central);
    chbFuzzySearch_->setObjectName("chbFuzzySearch");

    btnSearch_ = new QPushButton("Start Search", central);
    btnSearch_->setObjectName("btnSearch");
    btnSearch_->setToolTip("Start Search");
    btnSearch_->setMinimumWidth(120);
    connect(btnSearch_, &QPushButton::clicked, this, &TfrmMain::StartOrStopSearch);
    chbSearchIndex_ = new QCheckBox("Search the index", central);
    chbSearchIndex_->setObjectName("chbSearchIndex");
    chbSearchIndex_->setToolTip("Answer from the file index of earlier crawls instead of walking");
    cbSearchOnlyTree_ = new QCheckBox("Search only selected resources", central);
    cbSearchOnlyTree_->setObjectName("cbSearchOnlyTree");
    connect(cbSearchOnlyTree_, &QCheckBox::clicked, this, &TfrmMain::searchOnlyTreeToggled);
    btnClearScanProgress_ = new QPushButton("Clear Scan Progress", central);
    btnClearScanProgress_->setObjectName("btnClearScanProgress");
    connect(btnClearScanProgress_, &QPushButton::clicked, this, &TfrmMain::ClearScanProgress);

    auto* search = new QGridLayout;
    search->addWidget(lblFileMast_, 0, 0);
    search->addWidget(cbSearchWildcards_, 0, 1);
    search->addWidget(chbWildcardInclusive_, 0, 2);
    search->addWidget(btnSearch_, 0, 4);
    search->addWidget(lblSearchText_, 1, 0);
    search->addWidget(cbSearchString_, 1, 1);
    search->addWidget(chbSearchStringInclusive_, 1, 2);
    search->addWidget(chbFuzzySearch_, 1, 3);
    search->addWidget(btnClearScanProgress_, 1, 4);
    search->addWidget(cbSearchOnlyTree_, 2, 1);
    // Under the two buttons, so that the row of fields keeps the window's narrow minimum width.
    search->addWidget(chbSearchIndex_, 2, 4);
    search->setColumnStretch(1, 1);
    for (QWidget* w :
         {static_cast<QWidget*>(lblFileMast_), static_cast<QWidget*>(cbSearchWildcards_),
          static_cast<QWidget*>(cbSearchString_)})
        w->setProperty("helpTopic", "Searching");

    grid_ = new TfrmGrid(*prompts_, central);
    grid_->setProperty("helpTopic", "The results grid");
    grid_->SetSizeUnitSource([this] { return config_ ? config_->VIEWRESULTSFILESIZEIN : 0; });

    treePanel_ = new QWidget(central);
    treePanel_->setObjectName("pnlNetworkTree");
    treePanel_->setProperty("helpTopic", "The network tree");
    auto* treeLayout = new QVBoxLayout(treePanel_);
    treeLayout->setContentsMargins(0, 0, 0, 0);

    lvThreads_ = new QTreeWidget(central);
    lvThreads_->setObjectName("lvThreads");
    lvThreads_->setProperty("helpTopic", "The resource list");
    lvThreads_->setRootIsDecorated(false);
    lvThreads_->setUniformRowHeights(true);
    lvThreads_->setHeaderLabels({"Resource", "Search progress", "Files"});
    lvThreads_->header()->resizeSection(0, 260);
    lvThreads_->header()->resizeSection(1, 480);

    horizontal_ = new QSplitter(Qt::Horizontal, central);
    horizontal_->setObjectName("splResults");
    horizontal_->addWidget(grid_);
    horizontal_->addWidget(treePanel_);
    horizontal_->setStretchFactor(0, 3);
    horizontal_->setStretchFactor(1, 1);
    horizontal_->setSizes({720, 260});
    vertical_ = new QSplitter(Qt::Vertical, central);
    vertical_->setObjectName("splThreads");
    vertical_->addWidget(horizontal_);
    vertical_->addWidget(lvThreads_);
    vertical_->setStretchFactor(0, 4);
    vertical_->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(search);
    layout->addWidget(vertical_, 1);
    setCentralWidget(central);

    // The status line: four sections of 200, 200, 150 and 200 pixels; the progress bar lies over
    // the third, two pixels in from its left and top edges.
    QStatusBar* bar = statusBar();
    bar->setObjectName("MainStatusBar");
    bar->setSizeGripEnabled(true);
    const int widths[4] = {200, 200, 150, 200};
    for (int i = 0; i < 4; ++i) {
        statusPanels_[i] = new QLabel(bar);
        statusPanels_[i]->setObjectName(QString("MainStatusBarPanel%1").arg(i));
        statusPanels_[i]->setFixedWidth(widths[i]);
        statusPanels_[i]->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(statusPanels_[i]);
    }
    auto* progressHost = new QHBoxLayout(statusPanels_[2]);
    progressHost->setContentsMargins(2, 2, 0, 0);
    progress_ = new QProgressBar(statusPanels_[2]);
    progress_->setObjectName("ProgressBar");
    progress_->setTextVisible(false);
    progress_->setMinimum(0);
    progress_->hide();
    progressHost->addWidget(progress_);

    scheduleTimer_ = new QTimer(this);
    scheduleTimer_->setObjectName("ScheduleTimer");
    scheduleTimer_->setInterval(1000);
    connect(scheduleTimer_, &QTimer::timeout, this, &TfrmMain::scheduleTick);

    tray_ = new TrayIcon(this);
    connect(tray_, &TrayIcon::showRequested, this, &TfrmMain::showFromTray);
    connect(tray_, &TrayIcon::exitRequested, this, &QWidget::close);

    // Long paths keep their start and their file name; the whole path shows in a tooltip.
    grid_->Grid().setTextElideMode(Qt::ElideMiddle);
    grid_->Grid().viewport()->installEventFilter(this);
    setAccessibleNames();
}

void TfrmMain::setAccessibleNames() {
    // Screen readers announce these names; the fields' labels are not read with them otherwise,
    // and the buttons and lists have no label of their own.
    const std::pair<QWidget*, const char*> names[] = {
        {cbSearchWildcards_, "File mask"},
        {chbWildcardInclusive_, "File mask inclusive"},
        {cbSearchString_, "Search text"},
        {chbSearchStringInclusive_, "Search text inclusive"},
        {chbFuzzySearch_, "Fuzzy search"},
        {cbSearchOnlyTree_, "Search only selected resources"},
        {btnSearch_, "Start or stop the search"},
        {btnClearScanProgress_, "Clear scan progress"},
        {lvThreads_, "Resources being searched"},
        {&grid_->Grid(), "Search results"},
        {treePanel_, "Network tree"},
        {progress_, "Search progress"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(name);
    for (int i = 0; i < 4; ++i)
        statusPanels_[i]->setAccessibleName(QString("Status %1").arg(i + 1));
}

bool TfrmMain::showFileNameTip(QEvent* event) {
    QTableView& view = grid_->Grid();
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view.indexAt(help->pos());
    if (!index.isValid() || index.column() != ResultsModel::Filename) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(help->globalPos(), grid_->Model().CellText(index.row(), index.column()),
                       view.viewport(), view.visualRect(index));
    return true;
}

void TfrmMain::buildMenus() {
    auto add = [this](QMenu* menu, const char* caption, const char* name, auto slot) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenuBar* bar = menuBar();
    mmnFile_ = bar->addMenu("&File");
    mmnFile_->setObjectName("mmnFile");
    add(mmnFile_, "&Load Configuration", "mnuLoadConfiguration", [this] {
        dialogs_->LoadConfiguration();
        applyConfiguration();
    });
    add(mmnFile_, "&Save Configuration", "mnuSaveConfiguration",
        [this] { ShowSaveConfigurationDialog(); });
    mmnFile_->addSeparator();
    mnuStartSearch_ =
        add(mmnFile_, "S&tart Search", "mnuStartSearch", [this] { StartOrStopSearch(); });
    mmnFile_->addSeparator();
    add(mmnFile_, "&Reset Dialogs State", "mnuResetDialogsState", [this] { ResetDialogsState(); });
    mmnFile_->addSeparator();
    add(mmnFile_, "&Exit", "mnuExit", [this] { close(); });

    mmnTools_ = bar->addMenu("&Tools");
    mmnTools_->setObjectName("mmnTools");
    add(mmnTools_, "&Configuration", "mnuConfiguration",
        [this] { OpenConfigurationDialog(GeneralPage); });
    add(mmnTools_, "&Network Computers", "mnuNetworkComputers",
        [this] { OpenConfigurationDialog(NetSearchPage); });
    add(mmnTools_, "N&etwork Passwords", "mnuNetworkPasswords",
        [this] { dialogs_->NetworkPasswords(); });
    mmnTools_->addSeparator();
    add(mmnTools_, "&Map Network Drive", "mnuMapNetworkDrive", [this] { mapNetworkDrive(true); });
    add(mmnTools_, "&Unmap Network Drive", "mnuUnmapNetworkDrive",
        [this] { mapNetworkDrive(false); });
    mmnTools_->addSeparator();
    add(mmnTools_, "&FTP Servers", "mnuFTPServers", [this] { dialogs_->FtpServers(); });

    mmnSearchTasks_ = bar->addMenu("&Search Tasks");
    mmnSearchTasks_->setObjectName("mmnSearchTasks");
    add(mmnSearchTasks_, "&Tasks && Schedules", "mnuTasks",
        [this] { dialogs_->TasksAndSchedules(); });
    add(mmnSearchTasks_, "T&asks Results", "mnuTasksResults", [this] {
        QStringList names;
        if (tasks_)
            for (const std::string& name : tasks_->Names())
                names << qs(name);
        TfrmTaskResults window(names, *prompts_, this);
        window.SetSizeUnitSource([this] { return config_ ? config_->VIEWRESULTSFILESIZEIN : 0; });
        window.exec();
    });
    add(mmnSearchTasks_, "&Search Filters", "mnuSearchFilters", [this] {
        dialogs_->SearchFilters();
        // After the filters dialog the active filter is loaded again: it may have changed.
        if (config_ && config_->ACTIVEFILTERID != -1)
            config_->LoadActiveFilter();
    });

    mmnView_ = bar->addMenu("&View");
    mmnView_->setObjectName("mmnView");
    QMenu* showColumns = mmnView_->addMenu("S&how columns...");
    showColumns->setObjectName("mnuShowColumns");
    grid_->AddShowColumnsItems(showColumns);
    QMenu* sort = mmnView_->addMenu("&Sort result by...");
    sort->setObjectName("mnuSortResult");
    grid_->AddSortItems(sort);

    mmnLiveUpdate_ = bar->addMenu("&Live Update");
    mmnLiveUpdate_->setObjectName("mmnLiveUpdate");
    add(mmnLiveUpdate_, "&Check for Updates", "mnuCheckForUpdates", [this] { showUpdateInfo(); });
    add(mmnLiveUpdate_, "Update &Settings", "mnuUpdateSettings", [this] { showUpdateInfo(); });

    mmnHelp_ = bar->addMenu("&Help");
    mmnHelp_->setObjectName("mmnHelp");
    QAction* help =
        add(mmnHelp_, "&Application Help", "mnuApplicationHelp", [this] { ShowHelp(); });
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::ApplicationShortcut);
    addAction(help); // F1 works while the menu bar is disabled during a run, too
    add(mmnHelp_, "About", "mnuAbout", [this] { showAbout(); });
}

// --- start-up -------------------------------------------------------------------------------

bool TfrmMain::Startup() {
    if (started_)
        return true;
    started_ = true;
    // Step 4 decides whether the application can run at all.
    if (DataFolder::Ensure().empty() || DataRoot().empty()) {
        ReportEscapedError("start-up", "the data folder cannot be prepared (no home folder)");
        return false;
    }
    try {
        startupSteps();
    } catch (const std::exception& e) {
        // The remaining steps are skipped; the window shows what was done so far.
        ReportEscapedError("start-up", e.what());
        SetStatusText(0, std::string("Start-up incomplete: ") + e.what());
    }
    return true;
}

void TfrmMain::startupSteps() {
    // Network tree, tray, results table, coordinator and configuration, in this order.
    tree_ = new TfrmNetworkTreeView(setup_.treeServices, treePanel_);
    treePanel_->layout()->addWidget(tree_);
    tree_->SetMultiSelect(true);
    tree_->SetWalkWhenEmpty(setup_.walkNetworkWhenEmpty);
    tree_->FillTree();

    closeAfterSearch_ = false;
    exitPending_ = false;
    tray_->SetTrayFrame(1);
    grid_->SortState().Clear();
    tray_->Add();

    grid_->SetStore(&mtSearchResultTable_);

    runSink_ = std::make_unique<WindowSink>(*this);
    coordinator_ = std::make_unique<TThreadManager>(
        *dispatcher_, setup_.services ? setup_.services() : MakeRunServices());
    config_ = std::make_unique<TConfig>(ConfigRole::Main);
    config_->SetSchedulerHook([this](bool on) {
        if (on) {
            scheduleTimer_->start();
        } else {
            scheduleTimer_->stop();
            schedulerLock_.reset(); // another scheduler may start the tasks now
        }
    });
    coordinator_->SetConfig(config_.get());
    tasks_ = std::make_unique<TTask>(
        *dispatcher_, setup_.services ? setup_.services : TTask::ServicesFactory(MakeRunServices),
        setup_.clock ? TTask::Clock(setup_.clock) : TTask::Clock(Now));

    // Files fetched for opening are removed at every start; folders there stay.
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(FtpTempPath(), ec))
            if (entry.is_regular_file(ec) || entry.is_symlink(ec))
                std::filesystem::remove(entry.path(), ec);
    }

    applyHistorySetting();
    cbSearchString_->setEditText(QString());
    TSearchFTP ftpServers; // read here only by searches and dialogs that need it
    ReportDamagedTables();
    // Files damaged later are told when the table is read again.
    auto* tableProblemTimer = new QTimer(this);
    tableProblemTimer->setObjectName("TableProblemTimer");
    tableProblemTimer->setInterval(1000);
    connect(tableProblemTimer, &QTimer::timeout, this, &TfrmMain::ReportDamagedTables);
    tableProblemTimer->start();

    btnSearch_->setText("Start Search");
    btnSearch_->setToolTip("Start Search");

    if (options_.dev) {
        LoggingEnabled = true;
        const Status started = StartActivityLog(DataFolderPath() + "/ferrisk.log");
        if (!started)
            ReportEscapedError("activity log", started.message());
        if (TLogFile* log = ActivityLog()) {
            log->Write(ProgramStartMessage());
            log->Write(StartedWithParametersMessage(setup_.commandLine));
        }
    }

    bool loadedByName = false;
    if (options_.anyArgument) {
        for (const std::string& name : options_.configurations) {
            const std::int32_t id = config_->FindIdByName(name);
            if (id != -1 && config_->LoadById(id)) {
                loadedByName = true;
                if (TLogFile* log = ActivityLog())
                    log->Write(ConfigurationLoadedMessage(name));
            }
        }
        applyCommandLine();
    }

    if (config_->Count() > 0) {
        if (!loadedByName) {
            const std::int32_t id = config_->DefaultId();
            if (id != -1)
                config_->LoadById(id);
        }
        if (config_->SCHEDULER)
            scheduleTimer_->start();
        else
            scheduleTimer_->stop();
        startHidden_ = config_->MINIMIZED;
    } else {
        config_->MINIMIZED = false;
        scheduleTimer_->start();
        startHidden_ = false;
    }

    // The loaded configuration decides whether histories are kept and which columns show.
    applyConfiguration();

    if (options_.anyArgument && options_.start)
        StartOrStopSearch();

    if (!maskHistory_.Entries().isEmpty())
        cbSearchWildcards_->setEditText(maskHistory_.Entries().first());
}

void TfrmMain::applyConfiguration() {
    applyHistorySetting();
    if (!config_)
        return;
    // A column follows its box when a configuration is loaded or the box changes; in between,
    // what the user shows or hides in the grid stays.
    const TConfig::DisplayColumns c = config_->GetDisplayColumns();
    const std::array<bool, 4> boxes{c.size, c.dateTime, c.attributes, c.relevancy};
    const std::vector<int> columnsOf[4] = {{ResultsModel::Size},
                                           {ResultsModel::Date, ResultsModel::Time},
                                           {ResultsModel::Attributes},
                                           {ResultsModel::Relevancy}};
    for (std::size_t box = 0; box < boxes.size(); ++box) {
        if (appliedColumns_ && (*appliedColumns_)[box] == boxes[box])
            continue;
        for (const int column : columnsOf[box]) {
            if (boxes[box])
                grid_->ShowColumn(column);
            else
                grid_->HideColumn(column);
        }
    }
    appliedColumns_ = boxes;
}

void TfrmMain::applyHistorySetting() {
    const bool on = !config_ || config_->SEARCHHISTORY;
    if (historyKept_ == on)
        return;
    historyKept_ = on;
    // With the history off, the lists offer only the default masks and the files stay as they
    // are (they come back when the history is switched on again).
    const QString folder = QString::fromStdString(DataFolderPath());
    maskHistory_ = HistoryList(folder + "/wildcards.txt", DefaultMaskHistory());
    textHistory_ = HistoryList(folder + "/sh_strings.txt");
    if (on) {
        maskHistory_.Load();
        textHistory_.Load();
    }
    for (auto [field, list] : {std::pair{cbSearchWildcards_, &maskHistory_},
                               std::pair{cbSearchString_, &textHistory_}}) {
        const QString typed = field->currentText();
        field->clear();
        field->addItems(list->Entries());
        field->setEditText(typed);
    }
}

bool TfrmMain::HistoryKept() const {
    return historyKept_.value_or(true);
}

void TfrmMain::ReportDamagedTables() {
    // A table file that could not be read was moved aside and its list starts empty: the user
    // is told once which file it was and where it went, whether it was found at start-up or
    // later, by a search, the scheduler or a dialog that read it again and did not say so itself.
    if (reportingTables_)
        return; // the message of an earlier call is still open
    QStringList problems;
    for (const std::string& problem : TakeTableProblems())
        problems << qs(problem);
    if (problems.isEmpty())
        return;
    reportingTables_ = true;
    const QString text = problems.join("\r\r") + "\r";
    prompts_->ShowMessage(text, "Damaged Table File", false, int(text.count('\r')) + 2,
                          DialogIcon::Warning);
    reportingTables_ = false;
}

void TfrmMain::applyCommandLine() {
    cbSearchWildcards_->setEditText(qs(options_.mask));
    cbSearchString_->setEditText(qs(options_.searchText));
    chbWildcardInclusive_->setChecked(!options_.masksExclusive);
    maskInclusiveToggled(!options_.masksExclusive);
    chbFuzzySearch_->setChecked(options_.fuzzy);
    chbSearchStringInclusive_->setChecked(!options_.textExclusive);
    // The switching rule runs also when the box keeps its state.
    textInclusiveToggled(!options_.textExclusive);
}

void TfrmMain::ShowAsStarted() {
    if (!startHidden_) {
        show();
    } else if (!TrayIcon::Available()) {
        // Without a notification area there would be no way back to a hidden window.
        showMinimized();
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    const bool threads = !config_ || config_->SHOWTHREADS;
    lvThreads_->setVisible(threads);
    QMainWindow::showEvent(event);
}

// --- search panel ---------------------------------------------------------------------------

void TfrmMain::maskInclusiveToggled(bool on) {
    chbWildcardInclusive_->setText(on ? "Inclusive" : "Exclusive");
}

void TfrmMain::textInclusiveToggled(bool on) {
    chbSearchStringInclusive_->setText(on ? "Inclusive" : "Exclusive");
    if (!on)
        chbFuzzySearch_->setChecked(false);
    chbFuzzySearch_->setEnabled(on && !SearchRunning());
}

void TfrmMain::searchOnlyTreeToggled(bool on) {
    if (on)
        prompts_->ShowMessage(kOnlyTreeText, "Search Selected Resources", false, 8,
                              DialogIcon::Information);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (grid_ && watched == grid_->Grid().viewport() && event->type() == QEvent::ToolTip)
        return showFileNameTip(event);
    const bool searchField = watched == cbSearchWildcards_ || watched == cbSearchString_ ||
                             watched == cbSearchWildcards_->lineEdit() ||
                             watched == cbSearchString_->lineEdit();
    if (searchField && event->type() == QEvent::KeyPress) {
        // (With the drop-down open the keys go to the list, which picks the entry on Enter.)
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StartOrStopSearch();
            return true; // consumed
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::ClearScanProgress() {
    if (prompts_->AskYesNo("Are you sure you want to clear all scan progress?\r",
                           "Clearing Scan Progress", false, 2, DialogIcon::Confirmation) != 0)
        return;
    lvThreads_->clear();
    threadRows_.clear();
}

void TfrmMain::ResetDialogsState() {
    DialogStateStore::Reset();
}

std::vector<std::string> TfrmMain::selectedResources() {
    if (SelectedResourcesSource)
        return SelectedResourcesSource();
    return tree_ ? tree_->SelectedPaths() : std::vector<std::string>();
}

QString TfrmMain::HistoryLogPath() const {
    return QString::fromStdString(DataFolderPath()) + "/history.txt";
}

QString TfrmMain::nowText() const {
    // The short date, a blank and the long time (without a time zone).
    const QDateTime now = QDateTime::currentDateTime();
    return LocaleDateText(now.date()) + " " + LocaleTimeText(now.time());
}

// --- starting and ending a search ----------------------------------------------------------

void TfrmMain::StartOrStopSearch() {
    if (!coordinator_ || !config_)
        return;
    if (SearchRunning()) {
        if (TLogFile* log = ActivityLog(); log && !answeringFromIndex())
            log->Write(ManualStopMessage(coordinator_->RunLabel()));
        stopRunningSearch();
        SetStatusText(0, "Wait for terminate threads");
        return;
    }
    try {
        startSearch();
    } catch (const std::exception& e) {
        // A start that fails must not look like one that runs.
        ReportEscapedError("search start", e.what());
        SetStatusText(0, std::string("Search not started: ") + e.what());
    }
}

void TfrmMain::startSearch() {
    const bool onlyTree = cbSearchOnlyTree_->isChecked();
    const bool sharesOnly = config_->SEARCHOPTION == 0 && !onlyTree;
    if (!onlyTree && config_->SEARCHOPTION == 1 && config_->ListComputers.empty()) {
        if (prompts_->AskYesNo(kEmptyListText, "Search Shares Only", false, 5,
                               DialogIcon::Warning) != 0)
            return;
        OpenConfigurationDialog(NetSearchPage);
        if (config_->SEARCHOPTION == 1 && config_->ListComputers.empty())
            return;
    }
    std::vector<std::string> selected;
    if (sharesOnly) {
        if (prompts_->AskYesNo(kSharesOnlyText, "Search Shares Only", false, 13,
                               DialogIcon::Confirmation) != 0)
            return;
    } else if (onlyTree) {
        selected = selectedResources();
        if (selected.empty()) {
            prompts_->ShowMessage(kSelectResourcesText, "Select Resources", false, 5,
                                  DialogIcon::Information);
            return;
        }
    }

    QString maskText = cbSearchWildcards_->currentText();
    const QString searchText = cbSearchString_->currentText();
    SearchRequest request;
    if (Status s = MakeSearchRequest({ss(maskText), chbWildcardInclusive_->isChecked(),
                                      ss(searchText), chbSearchStringInclusive_->isChecked(),
                                      chbFuzzySearch_->isChecked()},
                                     request);
        !s) {
        prompts_->ShowMessage(qs(s.message()) + "\r", "Warning", false, 3, DialogIcon::Warning);
        cbSearchWildcards_->setFocus();
        return;
    }
    // A history file that cannot be written is reported; it does not keep the search from
    // running. With the history off nothing is added or written.
    if (HistoryKept()) {
        guarded("mask history", [&] {
            if (!maskHistory_.Contains(maskText))
                cbSearchWildcards_->addItem(maskText);
            maskHistory_.Remember(maskText);
        });
        guarded("search text history", [&] {
            if (!textHistory_.Contains(searchText))
                cbSearchString_->addItem(searchText);
            textHistory_.Remember(searchText);
        });
    }
    cbSearchWildcards_->setEditText(maskText);
    cbSearchString_->setEditText(searchText);

    grid_->Model().Clear();
    SetStatusText(0, "Searching...");

    // The request's clean-up shows in the window: an empty mask searched "*.*", and an
    // exclusive "*.*", which would exclude every file, searched inclusively.
    if (ss(maskText) != request.maskText) {
        maskText = qs(request.maskText);
        cbSearchWildcards_->setEditText(maskText);
    }
    if (request.masksInclusive && !chbWildcardInclusive_->isChecked()) {
        chbWildcardInclusive_->setChecked(true);
        maskInclusiveToggled(true);
    }

    historyLogged_ = HistoryKept();
    if (historyLogged_) {
        const QString history = HistoryLogPath();
        AppendLine(history,
                   QString("------------ Starting search: %1 ------------").arg(nowText()));
        AppendLine(history, "  File mask: " + maskText);
        if (!searchText.isEmpty())
            AppendLine(history, "  Search text: " + searchText);
    }

    if (chbSearchIndex_->isChecked()) {
        answerFromIndex(request, onlyTree ? NormalizeSelection(selected)
                                          : std::vector<std::string>{});
        return;
    }
    TThreadManager& c = *coordinator_;
    request.onlySelected = onlyTree;
    if (onlyTree)
        request.selectedResources = NormalizeSelection(selected);
    request.runLabel = std::string(kRunLabelInteractive);
    c.OnFinished = [this](TThreadManager&, const std::string& sizeText) {
        onSearchFinished(sizeText);
    };

    RunStart start;
    start.logLine =
        InteractiveSearchStartMessage(request.runLabel, ss(maskText), request.masksInclusive,
                                      ss(searchText), request.textInclusive, request.fuzzy);
    start.ownIndex = walkIndex();
    searchStarted_ = std::chrono::steady_clock::now();
    StartRun(c,
             MakeRunPlan(config_.get(), std::move(request),
                         {start.ownIndex != nullptr, config_->INDEXSERVER}),
             *runSink_, start, walkFeed_);
    searchStartedShown();
}

Status TfrmMain::openIndex(std::unique_ptr<IndexStore>& store, int busyTimeoutMs) const {
    return OpenIndex(*config_, store, busyTimeoutMs);
}

RunSink* TfrmMain::walkIndex() {
    SetStatusText(3, "");
    // A configuration loaded since the last walk may keep its index elsewhere.
    if (indexSink_ && indexSinkServer_ != config_->INDEXSERVER)
        dropIndexSink();
    if (!indexSink_) {
        std::unique_ptr<IndexStore> store;
        if (Status opened = openIndex(store, 10000); !opened) {
            reportIndexProblem(opened.message());
            return nullptr;
        }
        indexSink_ = std::make_unique<IndexSink>(std::move(store));
        indexSinkServer_ = config_->INDEXSERVER;
        listingsSink_ = std::make_unique<ListingsSink>(*indexSink_);
    }
    return listingsSink_.get();
}

void TfrmMain::checkIndexWrites() {
    if (!indexSink_)
        return;
    if (const Status written = indexSink_->Problem(); !written) {
        reportIndexProblem(written.message());
        // Nothing more is written after a failure: the next walk opens the index again.
        dropIndexSink();
    }
}

void TfrmMain::dropIndexSink() {
    // The sink writes what is still queued before it goes.
    walkFeed_.Reset();
    listingsSink_.reset();
    indexSink_.reset();
}

void TfrmMain::reportIndexProblem(const std::string& message) {
    SetStatusText(3, "File index not updated: " + message);
    if (TLogFile* log = ActivityLog())
        log->Write(std::string(kRunLabelInteractive) +
                   " search: the file index was not updated: " + LogSafeText(message));
}

bool TfrmMain::answeringFromIndex() const {
    return indexRun_ && indexRun_->Running();
}

void TfrmMain::stopRunningSearch() {
    if (answeringFromIndex())
        indexRun_->Stop();
    else
        coordinator_->Stop();
}

void TfrmMain::searchStartedShown() {
    searchTag_ = 1;
    btnSearch_->setText("Stop Search");
    btnSearch_->setToolTip("Stop Search");
    mnuStartSearch_->setText("Stop Search");
    EnableSearchControls(false);
    tray_->StartAnimation();
}

void TfrmMain::answerFromIndex(const SearchRequest& request,
                               const std::vector<std::string>& selected) {
    // Answers from what earlier crawls listed, on a thread of its own: opening the database,
    // reading a million rows and testing contents never freeze the window. An index that
    // cannot be opened is reported and a search without the switch still walks.
    IndexAnswerRequest answer = IndexAnswerRequestFor(request, *config_);
    answer.within = selected;
    // A search text is tested on files of shares and FTP servers too, read through the
    // window's share helpers and FTP sessions (not walking their folders).
    answer.openRemote = MakeRemoteFileOpener(
        (setup_.services ? setup_.services() : MakeRunServices()).shareClient);
    if (!indexRun_)
        indexRun_ = std::make_unique<IndexAnswerRun>(*dispatcher_, *runSink_);
    grid_->Model().ShowLastSeen(true);
    searchStarted_ = std::chrono::steady_clock::now();
    indexRun_->Start(
        [server = config_->INDEXSERVER](std::unique_ptr<IndexStore>& store) {
            return OpenIndex(server, store, 0);
        },
        std::move(answer),
        [this](const Status& status, const IndexAnswerSummary& summary, bool stopped) {
            indexAnswerFinished(status, summary, stopped);
        },
        [this](const std::vector<std::int64_t>& seen) { grid_->Model().AddLastSeen(seen); });
    searchStartedShown();
}

void TfrmMain::indexAnswerFinished(const Status& status, const IndexAnswerSummary& summary,
                                   bool stopped) {
    std::string text;
    if (!status) {
        text = status.message();
    } else {
        text = "Found in the index: " + std::to_string(summary.files) +
               " files, total size: " + SizeText(summary.bytes);
        if (summary.oldestSeen > 0)
            text += "; the oldest answer was seen " + AgeText(summary.oldestSeen, NowSeconds()) +
                    " ago";
        if (summary.contentNotTested > 0)
            text += "; " + std::to_string(summary.contentNotTested) +
                    " files of shares and FTP servers not tested for the text";
        if (summary.contentUnreadable > 0)
            text += "; " + std::to_string(summary.contentUnreadable) +
                    " files could not be read for the text";
        if (stopped)
            text += " (" + std::string(kStoppedByUserText) + ")";
    }
    SetStatusText(0, text);
    searchEnded(summary.files, SizeText(summary.bytes));
}

void TfrmMain::onSearchFinished(const std::string& sizeText) {
    const int rows = mtSearchResultTable_.Count();
    // A run that did not search every target to its end says so after the totals.
    const std::string outcome = coordinator_->Outcome().Text();
    SetStatusText(0, "Found: " + std::to_string(rows) + " files, total size: " + sizeText +
                         (outcome.empty() ? "" : " (" + outcome + ")"));
    if (TLogFile* log = ActivityLog())
        log->Write(InteractiveSearchEndMessage(coordinator_->RunLabel(), rows, sizeText));
    checkIndexWrites();
    searchEnded(rows, sizeText);
}

void TfrmMain::searchEnded(int rows, const std::string& sizeText) {
    searchTag_ = 0;
    grid_->SortColumn(0);
    btnSearch_->setText("Start Search");
    btnSearch_->setToolTip("Start Search");
    mnuStartSearch_->setText("S&tart Search");
    SetStatusText(1, "Active threads: 0");
    SetProgressVisible(false);
    // The end lines go where the start lines went, also when the setting changed meanwhile.
    if (historyLogged_) {
        const QString history = HistoryLogPath();
        AppendLine(history,
                   QString("  Found: %1 files    Total size: %2").arg(rows).arg(qs(sizeText)));
        AppendLine(history,
                   QString("------------ Search stoped:   %1 ------------").arg(nowText()));
    }
    tray_->StopAnimation();
    // A long search that ends out of sight says so from the tray icon (not when the window
    // closes after it).
    const auto took = std::chrono::steady_clock::now() - searchStarted_;
    if ((!isVisible() || isMinimized()) && !closeAfterSearch_ &&
        took >= std::chrono::seconds(longSearchSeconds_))
        tray_->Notify("Search finished", StatusText(0));
    if (closeAfterSearch_) {
        // Not from inside the coordinator's end notification: closing releases the coordinator.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    EnableSearchControls(true);
    emit searchFinished();
}

void TfrmMain::EnableSearchControls(bool flag) {
    for (QMenu* menu : {mmnFile_, mmnTools_, mmnSearchTasks_, mmnView_, mmnLiveUpdate_, mmnHelp_})
        menu->menuAction()->setEnabled(flag);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblFileMast_, lblSearchText_, cbSearchWildcards_, cbSearchString_,
             chbWildcardInclusive_, chbSearchStringInclusive_, btnClearScanProgress_,
             cbSearchOnlyTree_})
        w->setEnabled(flag);
    // Fuzzy matching exists only for an inclusive search text.
    chbFuzzySearch_->setEnabled(flag && chbSearchStringInclusive_->isChecked());
    grid_->SetButtonsEnabled(flag);
    if (tree_)
        tree_->SetControlsEnabled(flag);
    btnSearch_->setEnabled(true);
}

// --- RunObserver ----------------------------------------------------------------------------

QString TfrmMain::StatusText(int panel) const {
    return panel >= 0 && panel < 4 ? statusPanels_[panel]->text() : QString();
}

void TfrmMain::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 4)
        statusPanels_[panel]->setText(qs(text));
}

void TfrmMain::SetProgressMaximum(int maximum) {
    progress_->setMaximum(std::max(maximum, 0));
}

void TfrmMain::SetProgressPosition(int position) {
    progress_->setValue(position);
}

void TfrmMain::SetProgressVisible(bool visible) {
    progress_->setVisible(visible);
}

int TfrmMain::AddThreadRow() {
    auto* item = new QTreeWidgetItem(lvThreads_, QStringList{QString(), QString(), "0"});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    threadRows_.push_back(item);
    return static_cast<int>(threadRows_.size()) - 1;
}

void TfrmMain::SetThreadRow(int row, ThreadColumn column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(threadRows_.size()))
        return;
    threadRows_[static_cast<std::size_t>(row)]->setText(static_cast<int>(column), qs(text));
}

void TfrmMain::ResultsAppended(int firstRow, int count) {
    grid_->Model().RowsAppended(firstRow, count);
}

// --- commands -------------------------------------------------------------------------------

void TfrmMain::ShowHelp() {
    QString topic;
    // The control that has the focus in this window (also when another window is active).
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this)
        focused = focusWidget();
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        topic = w->property("helpTopic").toString();
        if (!topic.isEmpty())
            break;
    }
    if (!help_)
        help_ = new HelpWindow(this);
    help_->ShowTopic(topic);
}

void TfrmMain::showAbout() {
    QMessageBox::about(this, "About Ferrisk",
                       QString("<b>Ferrisk</b> %1<br>Finds files across the local network: "
                               "shares, local folders and FTP servers.")
                           .arg(QApplication::applicationVersion()));
}

void TfrmMain::showUpdateInfo() {
    QMessageBox::information(this, "Live Update",
                             QString("This is Ferrisk %1.\nUpdates of Ferrisk come with your "
                                     "system's packages; there is no separate update service.")
                                 .arg(QApplication::applicationVersion()));
}

void TfrmMain::mapNetworkDrive(bool map) {
    bool ok = false;
    const QString address = QInputDialog::getText(
        this, map ? "Map Network Drive" : "Unmap Network Drive",
        "Network folder (smb://HOST/SHARE or \\\\HOST\\SHARE):", QLineEdit::Normal, QString(), &ok);
    if (!ok || address.trimmed().isEmpty())
        return;
    QString url = address.trimmed();
    if (url.startsWith("\\\\"))
        url = "smb://" + url.mid(2).replace('\\', '/');
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) {
        prompts_->ShowMessage("Mount the network folder with your file manager:\r" + url + "\r",
                              map ? "Map Network Drive" : "Unmap Network Drive", false, 3,
                              DialogIcon::Information);
        return;
    }
    // gio asks for credentials itself and may take long: it runs on its own.
    QStringList arguments{"mount"};
    if (!map)
        arguments << "-u";
    arguments << url;
    QProcess::startDetached(gio, arguments);
}

void TfrmMain::showFromTray() {
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TfrmMain::anyTaskRunning() const {
    if (AnyTaskRunning)
        return AnyTaskRunning();
    return tasks_ && tasks_->AnyRunning();
}

void TfrmMain::scheduleTick() {
    if (exitPending_) {
        // Waiting to exit: the window closes once no task runs any more.
        if (!anyTaskRunning())
            close();
        return;
    }
    if (!tasks_)
        return;
    // Tasks added or changed by another program (ferrisk-cli) are picked up before the tick;
    // "tasks.tbl" stays locked from that read to the writes of the tasks the tick starts.
    const TaskFileLock lock;
    tasks_->ReloadIfChanged();
    // One scheduler per data folder starts the due tasks: while `ferrisk-cli scheduler` (or
    // another window) holds the scheduler lock, its runs are left to it. The lock is tried
    // again at every tick, so this window takes over when the other one ends.
    if (!schedulerLock_ || !schedulerLock_->Held())
        schedulerLock_ = std::make_unique<SchedulerLock>();
    if (!schedulerLock_->Held())
        return;
    tasks_->Tick(setup_.clock ? setup_.clock() : Now());
}

QString TfrmMain::SchedulerNotice() const {
    if (!schedulerLock_ || schedulerLock_->Held())
        return {};
    return "Scheduled tasks are not started by this window: " + qs(schedulerLock_->Problem()) +
           ". Their runs are left to that scheduler.";
}

// --- closing --------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (shutDown_) {
        event->accept();
        return;
    }
    event->ignore();
    if (config_ && config_->Modified) {
        const auto answer =
            prompts_->AskWarning("Configuration not saved!\nSave configuration an exit?");
        if (answer == UserPrompts::Choice::Cancel)
            return;
        if (answer == UserPrompts::Choice::Yes)
            ShowSaveConfigurationDialog();
    }
    if (SearchRunning()) {
        if (prompts_->AskWarning("Search is executed, stop and exit?") ==
            UserPrompts::Choice::Yes) {
            closeAfterSearch_ = true;
            if (TrayIcon::Available())
                hide();
            else
                showMinimized();
            stopRunningSearch();
        }
        return;
    }
    if (anyTaskRunning()) {
        if (prompts_->AskWarning("Search task is executed, stop and exit?") ==
            UserPrompts::Choice::Yes) {
            exitPending_ = true;
            if (!scheduleTimer_->isActive())
                scheduleTimer_->start();
            if (TrayIcon::Available())
                hide();
            else
                showMinimized();
            if (StopAllTasks)
                StopAllTasks();
            else if (tasks_)
                tasks_->BeginExit();
        }
        return;
    }
    shutdown();
    event->accept();
    emit closed();
}

void TfrmMain::shutdown() {
    shutDown_ = true;
    scheduleTimer_->stop();
    schedulerLock_.reset();
    grid_->Model().SetStore(nullptr);
    mtSearchResultTable_.Clear();
    guarded("shutdown", [this] { indexRun_.reset(); });
    guarded("shutdown", [this] { coordinator_.reset(); });
    // What the walks listed is written before the window goes.
    guarded("shutdown", [this] { dropIndexSink(); });
    guarded("shutdown", [this] { config_.reset(); });
    guarded("shutdown", [this] { tasks_.reset(); });
    if (TLogFile* log = ActivityLog()) {
        log->Write(ProgramStopMessage());
        StopActivityLog();
    }
    tray_->Remove();
    if (help_)
        help_->close();
    guarded("window placement", [this] { WindowPlacement::Save(*this); });
}

} // namespace ferrisk
