// MainWindowDialogs: opens, for the main window's menus, the dialogs that edit its configuration
// and catalogues: the configuration dialog, the load and save flows, the network passwords, the
// FTP servers, the tasks and schedules and the search filters.
#pragma once

#include "ui/common/dialog_context.h"

namespace ferrisk {

class TfrmMain;

class MainWindowDialogs {
public:
    MainWindowDialogs(TfrmMain& window, DialogContext context);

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
    TfrmMain& window_;
    DialogContext context_;
};

} // namespace ferrisk
