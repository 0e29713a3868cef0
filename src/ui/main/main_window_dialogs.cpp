// MainWindowDialogs: each dialog is made for one opening over the main window and freed when it
// closes.
#include "ui/main/main_window_dialogs.h"

#include "catalogues/config.h"
#include "scheduling/task.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/catalogues/frm_net_pass.h"
#include "ui/config/frm_config.h"
#include "ui/config/frm_load_save_configuration.h"
#include "ui/tasks/frm_tasks.h"

namespace ferrisk {

// The host is kept by reference, so it must outlive this object.
MainWindowDialogs::MainWindowDialogs(DialogsHost& window, DialogContext context)
    : window_(window), context_(std::move(context)) {}

void MainWindowDialogs::OpenConfiguration(int page) {
    TConfig* config = window_.Config();
    if (!config)
        return;
    TfrmConfig dialog(*config, context_, window_.DialogParent());
    dialog.SetPage(page);
    context_.Run(dialog);
}

// Loading and saving use the static flows of TfrmLoadSaveConfiguration and also need a
// configuration.
void MainWindowDialogs::LoadConfiguration() {
    if (TConfig* config = window_.Config())
        TfrmLoadSaveConfiguration::ShowLoadDialog(*config, context_, window_.DialogParent());
}

void MainWindowDialogs::SaveConfiguration() {
    if (TConfig* config = window_.Config())
        TfrmLoadSaveConfiguration::ShowSaveDialog(*config, context_, window_.DialogParent());
}

void MainWindowDialogs::NetworkPasswords() {
    if (TConfig* config = window_.Config()) {
        // The dialog edits the configuration's Passwords.
        TfrmNetPass dialog(config->Passwords, context_, window_.DialogParent());
        context_.Run(dialog);
    }
}

void MainWindowDialogs::FtpServers() {
    // The FTP servers dialog needs no configuration or task store.
    TfrmFtpServers dialog(context_, window_.DialogParent());
    context_.Run(dialog);
}

void MainWindowDialogs::TasksAndSchedules() {
    if (TTask* tasks = window_.Tasks()) {
        TfrmTasks dialog(*tasks, context_, window_.DialogParent());
        // The notice is passed as a function, so the dialog asks the window each time it needs it.
        // The histories setting is read once, at opening.
        dialog.SetSchedulerNotice([this] { return window_.SchedulerNotice(); });
        dialog.SetHistoriesOffered(window_.HistoryKept());
        context_.Run(dialog);
    }
}

void MainWindowDialogs::SearchFilters() {
    if (TConfig* config = window_.Config()) {
        TfrmFilters dialog(config->Filters, context_, window_.DialogParent());
        context_.Run(dialog);
    }
}

} // namespace ferrisk
