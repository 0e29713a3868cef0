// TfrmMain: starting and ending searches, answers from the file index, and the status panel.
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
#include "ui/main/elided_label.h"
#include "ui/common/dialog_state_store.h"
#include "ui/main/error_report.h"
#include "ui/results/frm_grid.h"
#include "ui/tasks/frm_task_results.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window_dialogs.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/common/qt_strings.h"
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
#include <QScrollBar>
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

const char* const kNoComputersFoundText =
    "No computers were found on the network: WS-Discovery, mDNS and NetBIOS asked. Add folders "
    "or computers under Tools > Network Computers, or search a folder of this computer with "
    "File > Search a Folder.";

std::string ss(const QString& text) {
    return text.toStdString();
}

} // namespace

// --- starting and ending a search ----------------------------------------------------------

void TfrmMain::StartOrStopSearch() {
    // Without a coordinator or a configuration the button does nothing, neither starting nor
    // stopping.
    if (!coordinator_ || !config_)
        return;
    // The same command stops a running search. The manual stop is written to the activity log only
    // for a walking run, under the coordinator's run label. An answer from the index writes no
    // such line.
    if (SearchRunning()) {
        if (TLogFile* log = ActivityLog(); log && !answeringFromIndex())
            log->Write(ManualStopMessage(coordinator_->RunLabel()));
        stopRunningSearch();
        // The controls come back only when searchEnded runs from the finished callback. Until then
        // the status panel asks the user to wait.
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

// The order matters. The one-off folder is taken first, then the questions are asked and the
// request is checked, and only then is the window cleared and the history written. The search then
// either answers from the index or starts a walk.
void TfrmMain::startSearch() {
    // A folder given by SearchFolder is searched alone, whatever the tree and its switch say.
    const std::vector<std::string> folder = std::exchange(folderOnce_, {});
    // onlyTree is true when the tree switch is checked or a one-off folder was given. sharesOnly
    // needs SEARCHOPTION 0 and no tree search.
    const bool onlyTree = cbSearchOnlyTree_->isChecked() || !folder.empty();
    const bool sharesOnly = config_->SEARCHOPTION == 0 && !onlyTree;
    // This applies to a search of the configured computer list (SEARCHOPTION 1) with an empty
    // list. An answer other than 0 ends the start. Otherwise the configuration opens at its Net
    // Search page. The list is checked again afterwards, since the dialog may close with nothing
    // added.
    if (!onlyTree && config_->SEARCHOPTION == 1 && config_->ListComputers.empty()) {
        if (prompts_->AskYesNo(kEmptyListText, "Search Shares Only", false, 5,
                               DialogIcon::Warning) != 0)
            return;
        OpenConfigurationDialog(NetSearchPage);
        if (config_->SEARCHOPTION == 1 && config_->ListComputers.empty())
            return;
    }
    // selected stays empty for a shares-only search and for any search outside the tree.
    std::vector<std::string> selected;
    if (sharesOnly) {
        if (prompts_->AskYesNo(kSharesOnlyText, "Search Shares Only", false, 13,
                               DialogIcon::Confirmation) != 0)
            return;
    } else if (onlyTree) {
        // The one-off folder comes before the tree's selection.
        selected = folder.empty() ? selectedResources() : folder;
        if (selected.empty()) {
            prompts_->ShowMessage(kSelectResourcesText, "Select Resources", false, 5,
                                  DialogIcon::Information);
            return;
        }
    }

    // The mask is not const: it is replaced at 188 by the request's cleaned mask.
    QString maskText = cbSearchWildcards_->currentText();
    const QString searchText = cbSearchString_->currentText();
    SearchRequest request;
    // The request is checked before anything is cleared. A rejected mask or text therefore leaves
    // the previous results and status as they were, and focus goes to the mask box.
    if (Status s = MakeSearchRequest({ss(maskText), chbWildcardInclusive_->isChecked(),
                                      ss(searchText), chbSearchStringInclusive_->isChecked(),
                                      chbFuzzySearch_->isChecked()},
                                     request);
        !s) {
        prompts_->ShowMessage(Qs(s.message()) + "\r", "Warning", false, 3, DialogIcon::Warning);
        cbSearchWildcards_->setFocus();
        return;
    }
    // A history file that cannot be written is reported; it does not keep the search from
    // running. With the history off nothing is added or written.
    if (HistoryKept()) {
        // The combo box gets an item only when the history lacks the text, compared without regard
        // to case, so the box and the list hold the same entries. Remember then appends the text
        // and rewrites the file.
        RunGuarded("mask history", [&] {
            if (!maskHistory_.Contains(maskText))
                cbSearchWildcards_->addItem(maskText);
            maskHistory_.Remember(maskText);
        });
        RunGuarded("search text history", [&] {
            if (!textHistory_.Contains(searchText))
                cbSearchString_->addItem(searchText);
            textHistory_.Remember(searchText);
        });
    }
    cbSearchWildcards_->setEditText(maskText);
    cbSearchString_->setEditText(searchText);

    // Clearing threadRows_ together with lvThreads_ matters because clear() deletes the tree's
    // items, so the stored pointers would dangle. It also makes AddThreadRow hand out indexes from
    // 0 again.
    grid_->Model().Clear();
    // The progress panel shows this search only.
    lvThreads_->clear();
    threadRows_.clear();
    SetStatusText(0, "Searching...");

    // The request's clean-up shows in the window: an empty mask searched "*.*", and an
    // exclusive "*.*", which would exclude every file, searched inclusively.
    if (ss(maskText) != request.maskText) {
        maskText = Qs(request.maskText);
        cbSearchWildcards_->setEditText(maskText);
    }
    if (request.masksInclusive && !chbWildcardInclusive_->isChecked()) {
        chbWildcardInclusive_->setChecked(true);
        maskInclusiveToggled(true);
    }

    // historyLogged_ records whether the start lines were written. searchEnded writes the end
    // lines only then.
    historyLogged_ = HistoryKept();
    if (historyLogged_) {
        const QString history = HistoryLogPath();
        AppendLine(history,
                   QString("------------ Starting search: %1 ------------").arg(nowText()));
        AppendLine(history, "  File mask: " + maskText);
        // The search text line is written only for a non-empty text.
        if (!searchText.isEmpty())
            AppendLine(history, "  Search text: " + searchText);
    }

    // With the index switch checked, the search is answered from the index instead of a walk. It
    // returns before OnFinished or discoveryRun_ are set. A tree search passes its normalized
    // selection; any other search passes an empty list.
    if (chbSearchIndex_->isChecked()) {
        answerFromIndex(request, onlyTree ? NormalizeSelection(selected)
                                          : std::vector<std::string>{});
        return;
    }
    TThreadManager& c = *coordinator_;
    // discoveryRun_ is set for a run that is neither a tree search nor a search of the configured
    // list (SEARCHOPTION 1). onSearchFinished uses it to explain a result of zero files.
    discoveryRun_ = !onlyTree && config_->SEARCHOPTION != 1;
    request.onlySelected = onlyTree;
    if (onlyTree)
        request.selectedResources = NormalizeSelection(selected);
    request.runLabel = std::string(kRunLabelInteractive);
    // The finished callback is replaced at each start and calls onSearchFinished with the total
    // size text.
    c.OnFinished = [this](TThreadManager&, const std::string& sizeText) {
        onSearchFinished(sizeText);
    };

    RunStart start;
    start.logLine =
        InteractiveSearchStartMessage(request.runLabel, ss(maskText), request.masksInclusive,
                                      ss(searchText), request.textInclusive, request.fuzzy);
    // walkIndex returns null when the index cannot be opened. The walk still runs, and the plan is
    // told that no own index is written.
    start.ownIndex = walkIndex();
    searchStarted_ = std::chrono::steady_clock::now();
    // The request is moved into the plan here, so it is not read after this call.
    // searchStartedShown then turns the button into Stop.
    StartRun(c,
             MakeRunPlan(config_.get(), std::move(request),
                         {start.ownIndex != nullptr, config_->INDEXSERVER}),
             *runSink_, start, walkFeed_);
    searchStartedShown();
}

Status TfrmMain::openIndex(std::unique_ptr<IndexStore>& store, int busyTimeoutMs) const {
    return OpenIndex(*config_, store, busyTimeoutMs);
}

// The sink is opened once, with a busy timeout of 10000 ms, and reused by later walks while
// INDEXSERVER stays the same. Panel 3 is cleared first, so an earlier index problem disappears
// once the index opens. The walk receives the listings sink, which is built on indexSink_.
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

// This runs after each walk. A write failure reported by the sink goes to panel 3 and the activity
// log, and the sink is dropped.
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
    // listingsSink_ is released before indexSink_ because it was built on a reference to it.
    listingsSink_.reset();
    indexSink_.reset();
}

// The message is shown in status panel 3. It is also passed through LogSafeText before it goes
// into the activity log.
void TfrmMain::reportIndexProblem(const std::string& message) {
    SetStatusText(3, "File index not updated: " + message);
    if (TLogFile* log = ActivityLog())
        log->Write(std::string(kRunLabelInteractive) +
                   " search: the file index was not updated: " + LogSafeText(message));
}

// This is true only while an index run exists and is running. It decides what Stop stops and
// whether a manual stop is logged.
bool TfrmMain::answeringFromIndex() const {
    return indexRun_ && indexRun_->Running();
}

void TfrmMain::stopRunningSearch() {
    if (answeringFromIndex())
        indexRun_->Stop();
    else
        coordinator_->Stop();
}

// searchTag_ is 1 while a search of either kind runs; searchEnded sets it back to 0. Disabling the
// controls leaves btnSearch_ enabled, so the search can still be stopped.
void TfrmMain::searchStartedShown() {
    searchTag_ = 1;
    btnSearch_->setText("Stop Search");
    btnSearch_->setToolTip("Stop Search");
    mnuStartSearch_->setText("Stop Search");
    actStopSearch_->setEnabled(true);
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
    // The index run is created on the first answer from the index, with the window's dispatcher
    // and run sink, and then reused.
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

// On failure, panel 0 shows only the error message. On success the totals are extended with each
// count above zero. For example, 12 files with 3 unread remote files give "Found in the index: 12
// files, total size: …; 3 files of shares and FTP servers not tested for the text". searchEnded
// runs in both cases.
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

// The row count comes from the result table and the size text from the coordinator. For example,
// 40 rows with outcome "X" show "Found: 40 files, total size: … (X)". A discovery run with no
// folder targets and no outcome shows the no-computers text instead.
void TfrmMain::onSearchFinished(const std::string& sizeText) {
    const int rows = mtSearchResultTable_.Count();
    // A run that did not search every target to its end says so after the totals.
    const std::string outcome = coordinator_->Outcome().Text();
    if (discoveryRun_ && runSink_->FolderTargets() == 0 && outcome.empty())
        SetStatusText(0, kNoComputersFoundText); // "Found: 0 files" alone would explain nothing
    else
        SetStatusText(0, "Found: " + std::to_string(rows) + " files, total size: " + sizeText +
                             (outcome.empty() ? "" : " (" + outcome + ")"));
    if (TLogFile* log = ActivityLog())
        log->Write(InteractiveSearchEndMessage(coordinator_->RunLabel(), rows, sizeText));
    // Index write failures are checked before searchEnded, so they are reported with the search
    // that caused them.
    checkIndexWrites();
    searchEnded(rows, sizeText);
}

// One activity log line for each path left unsearched, with both the path and the reason passed
// through LogSafeText.
void TfrmMain::logNotSearched(const std::string& path, const std::string& why) {
    if (TLogFile* log = ActivityLog())
        log->Write(std::string(kRunLabelInteractive) + " search: not searched: " +
                   LogSafeText(path) + " (" + LogSafeText(why) + ")");
}

// Both kinds of search end here. Each caller sets status panel 0 first, and the tray notification
// below reads that panel.
void TfrmMain::searchEnded(int rows, const std::string& sizeText) {
    searchTag_ = 0;
    grid_->SortAfterSearch();
    btnSearch_->setText("Start Search");
    btnSearch_->setToolTip("Start Search");
    mnuStartSearch_->setText("S&tart Search");
    actStopSearch_->setEnabled(false);
    SetStatusText(1, "Active threads: 0");
    SetProgressVisible(false);
    // The end lines go where the start lines went, also when the setting changed meanwhile.
    if (historyLogged_) {
        const QString history = HistoryLogPath();
        AppendLine(history,
                   QString("  Found: %1 files    Total size: %2").arg(rows).arg(Qs(sizeText)));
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
    // searchFinished is emitted last, after the controls are enabled again.
    EnableSearchControls(true);
    emit searchFinished();
}

void TfrmMain::EnableSearchControls(bool flag) {
    // Whole menus are disabled through their menu actions, so none of their commands can start
    // during a search.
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
    // The search button stays enabled in both states because it is also the stop button.
    btnSearch_->setEnabled(true);
}

// --- RunObserver ----------------------------------------------------------------------------

QString TfrmMain::StatusText(int panel) const {
    // Panels 0 to 3 exist. Any other index gives an empty text here, and SetStatusText ignores it.
    return panel >= 0 && panel < 4 ? statusPanels_[panel]->FullText() : QString();
}

void TfrmMain::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 4)
        statusPanels_[panel]->SetFullText(Qs(text));
}

void TfrmMain::SetProgressMaximum(int maximum) {
    // A negative maximum is raised to 0.
    progress_->setMaximum(std::max(maximum, 0));
}

void TfrmMain::SetProgressPosition(int position) {
    progress_->setValue(position);
}

void TfrmMain::SetProgressVisible(bool visible) {
    progress_->setVisible(visible);
}

int TfrmMain::AddThreadRow() {
    // The item is created with lvThreads_ as its parent, so the tree owns it. Its third column
    // starts at "0", aligned right.
    auto* item = new QTreeWidgetItem(lvThreads_, QStringList{QString(), QString(), "0"});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    threadRows_.push_back(item);
    // The returned index is the handle SetThreadRow takes. For example, the third row added after
    // a clear returns 2.
    return static_cast<int>(threadRows_.size()) - 1;
}

void TfrmMain::SetThreadRow(int row, ThreadColumn column, const std::string& text) {
    // Indexes outside threadRows_ are ignored, for example a row from before the panel was
    // cleared.
    if (row < 0 || row >= static_cast<int>(threadRows_.size()))
        return;
    QTreeWidgetItem* item = threadRows_[static_cast<std::size_t>(row)];
    item->setText(static_cast<int>(column), Qs(text));
    // Long folder paths keep their end; the whole text is in the tooltip.
    item->setToolTip(static_cast<int>(column), Qs(text));
    // The panel follows the line that moves, unless the user looks at another part of it.
    if (column == ThreadColumn::SearchProgress && SearchRunning() &&
        !lvThreads_->verticalScrollBar()->isSliderDown())
        lvThreads_->scrollToItem(item);
}

void TfrmMain::ResultsAppended(int firstRow, int count) {
    grid_->Model().RowsAppended(firstRow, count);
}

} // namespace ferrisk
