// TfrmMain: start-up, its widgets and menus, and the search panel.
#include "ui/main/frm_main.h"

#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/search_ftp.h"
#include "catalogues/table_problems.h"
#include "engine/plan/normalize_selection.h"
#include "engine/run/activity_log.h"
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
#include "ui/common/dialog_state_store.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/common/qt_strings.h"
#include "ui/main/dialog_prompts.h"
#include "ui/main/elided_label.h"
#include "ui/main/error_report.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window_dialogs.h"
#include "ui/main/tray_icon.h"
#include "ui/main/window_placement.h"
#include "ui/preview/preview_pane.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/tasks/frm_task_results.h"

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

} // namespace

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
    buildKeys();
    // The placement is restored once the window is built, before its start-up steps.
    RunGuarded("window placement", [this] { WindowPlacement::Restore(*this); });
    RunGuarded("window layout", [this] { restoreLayout(); });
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

    // The status line: four sections; the first and the last share the free width, the threads
    // count and the progress bar keep theirs. A text wider than its section is elided with the
    // whole text in a tooltip. The progress bar lies over the third, two pixels in from its left
    // and top edges.
    QStatusBar* bar = statusBar();
    bar->setObjectName("MainStatusBar");
    bar->setSizeGripEnabled(true);
    const int widths[4] = {200, 140, 150, 120};
    const int stretches[4] = {3, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        statusPanels_[i] = new ElidedLabel(bar);
        statusPanels_[i]->setObjectName(QString("MainStatusBarPanel%1").arg(i));
        if (stretches[i] == 0)
            statusPanels_[i]->setFixedWidth(widths[i]);
        else
            statusPanels_[i]->setMinimumWidth(widths[i]);
        statusPanels_[i]->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(statusPanels_[i], stretches[i]);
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
    add(mmnFile_, "Search a &Folder...", "mnuSearchFolder", [this] { ChooseAndSearchFolder(); });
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
                names << Qs(name);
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
    // The preview below the grid, and its items at the foot of this menu.
    PlaceResultPreview(*grid_, *mmnView_, [this] {
        return PreviewQuestion{cbSearchString_->currentText().trimmed().toStdString(),
                               chbSearchStringInclusive_->isChecked(), chbFuzzySearch_->isChecked(),
                               config_ ? config_->MINSIMILARITY : 0};
    });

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
    tree_->SetLocalBranch(true);
    connect(tree_, &TfrmNetworkTreeView::walkFinished, this, &TfrmMain::OfferHomeFolderSearch);
    tree_->FillTree();
    setTabOrderChain();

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
        problems << Qs(problem);
    if (problems.isEmpty())
        return;
    reportingTables_ = true;
    const QString text = problems.join("\r\r") + "\r";
    prompts_->ShowMessage(text, "Damaged Table File", false, int(text.count('\r')) + 2,
                          DialogIcon::Warning);
    reportingTables_ = false;
}

void TfrmMain::applyCommandLine() {
    cbSearchWildcards_->setEditText(Qs(options_.mask));
    cbSearchString_->setEditText(Qs(options_.searchText));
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

} // namespace ferrisk
