// dialog_screenshots: saves a PNG picture of each catalogue and task dialog, as the main window
// opens it, over the data folder of the environment ($XDG_DATA_HOME). Used by
// scripts/screenshots.sh for the pictures of the documentation; it never writes a table file
// (the configuration is opened read-only and every dialog is closed with Cancel).
//
// Usage: dialog_screenshots OUT_DIR
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "scheduling/schedule.h"
#include "scheduling/task.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/catalogues/frm_net_pass.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/common/dialog_context.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/common/system_message_boxes.h"
#include "ui/config/frm_config.h"
#include "ui/main/colour_scheme.h"
#include "ui/tasks/frm_tasks.h"
#include "ui/tasks/schedule_form.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

namespace {

using namespace ferrisk;

QString outDir;

/// Shows `dialog`, lets it lay itself out and paint, and saves it as NAME.png.
void shoot(QDialog& dialog, const QString& name) {
    dialog.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString path = outDir + "/" + name + ".png";
    if (!dialog.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("wrote %s\n", qPrintable(path));
    dialog.reject();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ferrisk");
    FollowDesktopColourScheme(app); // as the program does
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshots OUT_DIR\n");
        return 2;
    }
    outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outDir);

    DataFolder::Ensure();
    SystemMessageBoxes boxes;
    DialogContext context;
    context.boxes = &boxes;
    context.walkNetworkWhenEmpty = false; // no network walk for a picture
    // A dialog opened from another one is photographed, not waited for.
    context.run = [](QDialog& dialog) {
        shoot(dialog, dialog.objectName().isEmpty() ? "dialog-nested" : dialog.objectName());
        return static_cast<int>(QDialog::Rejected);
    };

    TConfig config(ConfigRole::ReadOnly);
    if (const std::int32_t id = config.DefaultId(); id >= 0)
        config.LoadById(id);
    config.LoadActiveFilter();

    for (const auto& [page, name] : {std::pair{TfrmConfig::GeneralPage, "dialog-config-general"},
                                     {TfrmConfig::SearchSettingsPage, "dialog-config-search"},
                                     {TfrmConfig::NetSearchPage, "dialog-config-net-search"},
                                     {TfrmConfig::FtpSearchPage, "dialog-config-ftp-search"},
                                     {TfrmConfig::FilterPage, "dialog-config-filter"}}) {
        TfrmConfig dialog(config, context);
        dialog.SetPage(page);
        shoot(dialog, name);
    }
    {
        TfrmFilters dialog(config.Filters, context);
        shoot(dialog, "dialog-filters");
    }
    {
        TfrmFilter dialog(TfrmFilter::Mode::Adding, boxes);
        shoot(dialog, "dialog-filter");
    }
    {
        TfrmNetPass dialog(config.Passwords, context);
        shoot(dialog, "dialog-network-passwords");
    }
    {
        TfrmNetPassAcc dialog(TfrmNetPassAcc::Mode::Adding, boxes);
        shoot(dialog, "dialog-network-account");
    }
    {
        TfrmFtpServers dialog(context);
        shoot(dialog, "dialog-ftp-servers");
    }
    {
        TfrmFtpServer dialog(TfrmFtpServer::Mode::Adding, boxes);
        shoot(dialog, "dialog-ftp-server");
    }
    QtDispatcher dispatcher;
    TTask tasks(dispatcher);
    {
        TfrmTasks dialog(tasks, context);
        shoot(dialog, "dialog-tasks");
    }
    if (TSchedule* task = tasks.Get(0)) {
        // The schedule dialog as "Edit" opens it for the first task (closed with Cancel, so
        // the task is left as it is).
        TScheduleForm dialog(context);
        dialog.setObjectName("dialog-schedule");
        dialog.ShowTask(*task);
        dialog.EditSchedule(*task);
    }
    return 0;
}
