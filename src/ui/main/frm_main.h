// TfrmMain: the main window. It owns the application-wide objects (the run coordinator, the
// active configuration, the results table, the activity log when it is on), runs the start-up
// sequence and the command line, keeps the mask and search-text histories, starts and stops the
// interactive search and shows its progress, and closes through its close query.
#pragma once

#include "engine/plan/search_request.h"
#include "engine/results/result_store.h"
#include "ui/main/threads_view.h"
#include "index/start_run.h"
#include "ui/common/dialog_context.h"
#include "ui/main/history_list.h"
#include "ui/main/main_window_dialogs.h"
#include "ui/main/start_options.h"
#include "ui/network/frm_network_tree_view.h"

#include <QMainWindow>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ferrisk {

class ElidedLabel;
class HelpWindow;
class IndexAnswerRun;
class IndexSink;
class IndexStore;
struct IndexAnswerSummary;
class QtDispatcher;
class SchedulerLock;
class TConfig;
class TfrmGrid;
class TfrmNetworkTreeView;
class TThreadManager;
class TTask;
class TrayIcon;
class UserPrompts;
struct RunServices;

/// What the main window is started with.
struct MainWindowSetup {
    /// The command-line arguments after the program path.
    std::vector<std::string> arguments;
    /// The whole command line as the system passed it, program path included (for the log).
    std::string commandLine;
    /// Answers the window's questions; null means the application's own dialogs. Not owned.
    UserPrompts* prompts = nullptr;
    /// Builds the network services of a run; unset means MakeRunServices().
    std::function<RunServices()> services;
    /// False keeps the network tree from walking the network when its store is empty (tests).
    bool walkNetworkWhenEmpty = true;
    /// "Now" for the scheduler's ticks; unset means the system clock.
    std::function<double()> clock;
    /// Network access of the network tree; unset members mean SMB.
    TfrmNetworkTreeView::Services treeServices;
    /// How the configuration, catalogue and task dialogs show their boxes and run the dialogs
    /// they open (tests answer them); the tree services, the walk switch and the clock above are
    /// passed on to them.
    DialogContext dialogs;
};

class TfrmMain : public QMainWindow, public DialogsHost {
    Q_OBJECT
public:
    /// Configuration dialog pages the window opens.
    enum ConfigPage { GeneralPage = 0, NetSearchPage = 2 };

    explicit TfrmMain(MainWindowSetup setup, QWidget* parent = nullptr);
    ~TfrmMain() override;

    /// Runs the start-up sequence. Returns false when the data folder cannot be prepared (the
    /// application must end); errors of later steps end the sequence there, are reported, and
    /// the window goes on with what was done.
    bool Startup();
    /// True when start-up asked for the window to stay hidden (MINIMIZED).
    bool StartHidden() const { return startHidden_; }
    /// Shows the window as start-up decided: hidden (only the tray icon) with MINIMIZED when the
    /// desktop has a notification area, minimised when it has none, else normally.
    void ShowAsStarted();

    // --- commands -------------------------------------------------------------------------
    /// Starts a run from the search fields, or stops the running one.
    void StartOrStopSearch();
    /// Enables or disables the controls that must not change during a run.
    void EnableSearchControls(bool flag);
    /// Searches one local folder with the masks and text of the search fields, as if it were
    /// the only resource selected (the network tree's selection and its switch stay as they are).
    void SearchFolder(const std::string& path);
    /// "Search a &Folder...": asks for a folder with the folder browser and searches it.
    void ChooseAndSearchFolder();
    /// After the network tree's first walk: with nothing configured and no computer found, the
    /// window offers once to search the home folder.
    void OfferHomeFolderSearch();
    /// "Clear Scan Progress" (asks first).
    void ClearScanProgress();
    /// "&Reset Dialogs State".
    void ResetDialogsState();
    /// F1 / "&Application Help": the user guide, at the focused control's topic.
    void ShowHelp();

    // --- hooks for the dialogs that other windows provide ------------------------------------
    /// Opens the configuration dialog at a page and returns when it has closed.
    std::function<void(int page)> OpenConfigurationDialog;
    /// The configuration's save dialog (close query, "&Save Configuration").
    std::function<void()> ShowSaveConfigurationDialog;
    /// The resources selected in the network tree, as paths (\\PC, \\PC\share, folders).
    /// Unset means the embedded network tree's selection.
    std::function<std::vector<std::string>()> SelectedResourcesSource;
    /// True while at least one scheduled task runs, and the request to stop them all for the
    /// exit. Unset: the window's task store answers.
    std::function<bool()> AnyTaskRunning;
    std::function<void()> StopAllTasks;

    // --- state ----------------------------------------------------------------------------
    bool SearchRunning() const { return searchTag_ == 1; }
    bool CloseAfterSearch() const { return closeAfterSearch_; }
    bool ExitPending() const { return exitPending_; }
    void SetExitPending(bool on) { exitPending_ = on; }
    bool ShutDown() const { return shutDown_; }
    QWidget* DialogParent() override { return this; }
    TConfig* Config() const override { return config_.get(); }
    TThreadManager* Coordinator() const { return coordinator_.get(); }
    TTask* Tasks() const override { return tasks_.get(); }
    ResultStore& Results() { return mtSearchResultTable_; }
    TfrmGrid* Grid() const { return grid_; }
    TrayIcon* Tray() const { return tray_; }
    TfrmNetworkTreeView* NetworkTree() const { return tree_; }
    QTimer* ScheduleTimer() const { return scheduleTimer_; }
    /// Why the schedule timer starts no task (another scheduler holds the data folder's
    /// scheduler lock); empty while this window starts them or has not tried yet.
    QString SchedulerNotice() const override;
    /// True while the active configuration keeps the search histories ("Store search history").
    bool HistoryKept() const override;
    /// Shows one "Damaged Table File" message with every table file found damaged and not told
    /// yet (TakeTableProblems): at start-up, and then each second from a timer.
    void ReportDamagedTables();
    const HistoryList& MaskHistory() const { return maskHistory_; }
    const HistoryList& TextHistory() const { return textHistory_; }
    const StartOptions& Options() const { return options_; }
    /// Texts of the status line sections 0 to 3.
    QString StatusText(int panel) const;
    QProgressBar* ProgressBar() const { return progress_; }
    QTreeWidget* ThreadsView() const { return lvThreads_; }
    /// A search that ends after at least this many seconds while the window is hidden or
    /// minimised is announced by a notification from the tray icon.
    void SetLongSearchSeconds(int seconds) { longSearchSeconds_ = seconds; }
    /// Path of the search history log (history.txt in the data folder).
    QString HistoryLogPath() const;

    // --- the status bar and the threads view (main thread) ----------------------------------
    void SetStatusText(int panel, const std::string& text);
    void SetProgressMaximum(int maximum);
    void SetProgressPosition(int position);
    void SetProgressVisible(bool visible);
    int AddThreadRow();
    void SetThreadRow(int row, ThreadColumn column, const std::string& text);
    void ResultsAppended(int firstRow, int count);

signals:
    /// The window has closed and shut everything down; the application may quit.
    void closed();
    /// A run of the window has ended (after SearchFinished).
    void searchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildMenus();
    /// Esc for stopping a search, the shortcuts shown in the menus.
    void buildKeys();
    /// Tab and Shift+Tab through the controls in reading order: the search fields and their
    /// switches, the buttons, the results, the network tree, the progress panel.
    void setTabOrderChain();
    /// The results' column widths and order and the splitters' positions, kept per user beside
    /// the window's placement.
    void saveLayout();
    void restoreLayout();
    void startupSteps();
    void applyCommandLine();
    /// Applies the settings of the active configuration that the window shows: whether the
    /// histories are kept and offered, and the grid's columns (when they changed).
    void applyConfiguration();
    void applyHistorySetting();
    void setAccessibleNames();
    bool showFileNameTip(QEvent* event);
    void onSearchFinished(const std::string& sizeText);
    /// A file the running search could not search, written to the activity log when it is on.
    void logNotSearched(const std::string& path, const std::string& why);
    void startSearch();
    /// Answers the search from the file index into the grid, below `selected` when given.
    /// On a thread of its own: the window stays responsive, and Stop Search ends it.
    void answerFromIndex(const SearchRequest& request, const std::vector<std::string>& selected);
    void indexAnswerFinished(const Status& status, const IndexAnswerSummary& summary, bool stopped);
    /// The end of a search of the window, a walk's or an answer from the index: the buttons,
    /// the controls and the end lines of the history, after the status line has its text.
    void searchEnded(int rows, const std::string& sizeText);
    /// The start of a search of the window: Stop Search on the button, the controls disabled.
    void searchStartedShown();
    /// True while the running search is an answer from the file index.
    bool answeringFromIndex() const;
    /// Asks the running search, a walk or an answer from the index, to end.
    void stopRunningSearch();
    /// The window's index sink for a walk (opened when none is, or when the configuration
    /// keeps its index elsewhere now); null when the index cannot be opened (the failure is
    /// reported and the walk goes on without it).
    RunSink* walkIndex();
    /// After a walk: a failure of the file index's writer is reported and the index dropped.
    void checkIndexWrites();
    void dropIndexSink();
    /// Reports a file index that is not updated (fourth section of the status line, log).
    void reportIndexProblem(const std::string& message);
    /// Opens the file index of the active configuration (its index server, or the embedded
    /// database).
    Status openIndex(std::unique_ptr<IndexStore>& store, int busyTimeoutMs) const;
    void shutdown();
    void maskInclusiveToggled(bool on);
    void textInclusiveToggled(bool on);
    void searchOnlyTreeToggled(bool on);
    void scheduleTick();
    bool anyTaskRunning() const;
    void showFromTray();
    void mapNetworkDrive(bool map);
    void showAbout();
    void showUpdateInfo();
    std::vector<std::string> selectedResources();
    QString nowText() const;

    MainWindowSetup setup_;
    StartOptions options_;
    std::unique_ptr<UserPrompts> ownPrompts_;
    UserPrompts* prompts_ = nullptr;

    QtDispatcher* dispatcher_ = nullptr;
    ResultStore mtSearchResultTable_;
    std::unique_ptr<TConfig> config_;
    /// The sink of the window's runs: their events as the status bar, the threads view and
    /// the grid show them. Declared before the coordinator, which may report to it until it
    /// is gone.
    class WindowSink : public ThreadsViewSink {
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
        void FileNotSearched(int target, const std::string& path,
                             const std::string& why) override {
            ThreadsViewSink::FileNotSearched(target, path, why);
            window_.logNotSearched(path, why);
        }

    private:
        TfrmMain& window_;
    };
    std::unique_ptr<WindowSink> runSink_;
    /// Hands only the walkers' listings to the file index: the rows, the progress and the end of
    /// the walk are the window's. (The index sink's own end of a run would wait for its writer.)
    class ListingsSink : public RunSink {
    public:
        explicit ListingsSink(IndexSink& index) : index_(index) {}
        bool WantsProgress() const override { return false; }
        SinkAnswer RowsFound(int, std::span<const ResultRow>) override {
            return SinkAnswer::Continue();
        }
        bool WantsListings() const override { return true; }
        SinkAnswer FolderListed(const FolderListing& listing) override {
            return index_.FolderListed(listing);
        }

    private:
        IndexSink& index_;
    };
    /// The file index fed by the window's walks, as scheduled tasks feed it: the walkers'
    /// listings go to its writer thread beside the window's sink. Opened at the first walk;
    /// dropped after a failure (and opened again at the next walk).
    std::unique_ptr<IndexSink> indexSink_;
    std::unique_ptr<ListingsSink> listingsSink_;
    RunIndexFeed walkFeed_; // the window's sink and the index sink of the current walk
    std::string indexSinkServer_; // the INDEXSERVER indexSink_ was opened for
    std::unique_ptr<TThreadManager> coordinator_;
    /// The answer from the file index when "Search the index" is on; it reports to runSink_.
    std::unique_ptr<IndexAnswerRun> indexRun_;
    std::unique_ptr<TTask> tasks_;
    std::unique_ptr<SchedulerLock> schedulerLock_; // held while this window starts the tasks
    HistoryList maskHistory_;
    HistoryList textHistory_;

    int searchTag_ = 0; // tag of btnSearch: 1 while a run of the window is in progress
    bool closeAfterSearch_ = false;
    bool exitPending_ = false;
    bool startHidden_ = false;
    bool shutDown_ = false;
    bool started_ = false;
    bool reportingTables_ = false; // a "Damaged Table File" message is open
    std::optional<bool> historyKept_;                   // the history setting the lists follow
    bool historyLogged_ = false;                        // the running search wrote its start lines
    bool discoveryRun_ = false;                         // the running search looks for computers
    std::vector<std::string> folderOnce_;               // SearchFolder's folder for the next start
    std::optional<std::array<bool, 4>> appliedColumns_; // DISPLAYCOL_ values last applied
    int longSearchSeconds_ = 10;
    std::chrono::steady_clock::time_point searchStarted_;

    // widgets
    QLabel* lblFileMast_ = nullptr;
    QLabel* lblSearchText_ = nullptr;
    QComboBox* cbSearchWildcards_ = nullptr;
    QComboBox* cbSearchString_ = nullptr;
    QCheckBox* chbWildcardInclusive_ = nullptr;
    QCheckBox* chbSearchStringInclusive_ = nullptr;
    QCheckBox* chbFuzzySearch_ = nullptr;
    QCheckBox* cbSearchOnlyTree_ = nullptr;
    QCheckBox* chbSearchIndex_ = nullptr; ///< "Search the index": answers from the file index
    QPushButton* btnSearch_ = nullptr;
    QPushButton* btnClearScanProgress_ = nullptr;
    QSplitter* vertical_ = nullptr;
    QSplitter* horizontal_ = nullptr;
    QTreeWidget* lvThreads_ = nullptr;
    TfrmGrid* grid_ = nullptr;
    TfrmNetworkTreeView* tree_ = nullptr;
    QWidget* treePanel_ = nullptr;
    ElidedLabel* statusPanels_[4] = {};
    QProgressBar* progress_ = nullptr;
    QTimer* scheduleTimer_ = nullptr;
    TrayIcon* tray_ = nullptr;
    HelpWindow* help_ = nullptr;
    std::unique_ptr<MainWindowDialogs> dialogs_;
    std::vector<QTreeWidgetItem*> threadRows_;

    QMenu* mmnFile_ = nullptr;
    QMenu* mmnTools_ = nullptr;
    QMenu* mmnSearchTasks_ = nullptr;
    QMenu* mmnView_ = nullptr;
    QMenu* mmnLiveUpdate_ = nullptr;
    QMenu* mmnHelp_ = nullptr;
    QAction* mnuStartSearch_ = nullptr;
    QAction* actStopSearch_ = nullptr; ///< Esc while a search runs
};

} // namespace ferrisk
