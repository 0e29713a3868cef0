// MainWindowDialogs: opens, for the main window's menus, the dialogs that edit its configuration
// and catalogues: the configuration dialog, the load and save flows, the network passwords, the
// FTP servers, the tasks and schedules and the search filters.
#pragma once

#include "ui/common/dialog_context.h"

#include <QString>

class QWidget;

namespace ferrisk {

class TConfig;
class TTask;

/// What the dialogs need of the main window (TfrmMain): its configuration, its task store and
/// what the tasks window shows of them.
class DialogsHost {
public:
    virtual ~DialogsHost() = default;
    /// The window the dialogs are opened over.
    virtual QWidget* DialogParent() = 0;
    virtual TConfig* Config() const = 0;
    virtual TTask* Tasks() const = 0;
    /// Why scheduled tasks do not run here, or empty.
    virtual QString SchedulerNotice() const = 0;
    /// Whether the mask and text histories are kept.
    virtual bool HistoryKept() const = 0;
};

class MainWindowDialogs {
public:
    MainWindowDialogs(DialogsHost& window, DialogContext context);

    const DialogContext& Context() const { return context_; }

    /// "&Configuration" (page 0) and "&Network Computers" (page 2, "Net Search").
    void OpenConfiguration(int page);
    /// "&Load Configuration".
    void LoadConfiguration();
    /// "&Save Configuration", and the close query's "Yes".
    void SaveConfiguration();
    /// "N&etwork Passwords".
    void NetworkPasswords();
    /// "&FTP Servers".
    void FtpServers();
    /// "&Tasks && Schedules".
    void TasksAndSchedules();
    /// "&Search Filters".
    void SearchFilters();

private:
    DialogsHost& window_;
    DialogContext context_;
};

} // namespace ferrisk
