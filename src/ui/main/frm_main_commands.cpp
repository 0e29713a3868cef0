// TfrmMain: the commands of its menus and tray icon, the scheduler's tick and the close query.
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
    return "Scheduled tasks are not started by this window: " + Qs(schedulerLock_->Problem()) +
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
    RunGuarded("shutdown", [this] { indexRun_.reset(); });
    RunGuarded("shutdown", [this] { coordinator_.reset(); });
    // What the walks listed is written before the window goes.
    RunGuarded("shutdown", [this] { dropIndexSink(); });
    RunGuarded("shutdown", [this] { config_.reset(); });
    RunGuarded("shutdown", [this] { tasks_.reset(); });
    if (TLogFile* log = ActivityLog()) {
        log->Write(ProgramStopMessage());
        StopActivityLog();
    }
    tray_->Remove();
    if (help_)
        help_->close();
    RunGuarded("window placement", [this] { WindowPlacement::Save(*this); });
    RunGuarded("window layout", [this] { saveLayout(); });
}

} // namespace ferrisk
