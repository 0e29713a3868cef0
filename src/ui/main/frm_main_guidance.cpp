// TfrmMain: searching one folder of this computer, and the offer of a first start that found
// nothing on the network to search the home folder.
#include "ui/main/frm_main.h"

#include "catalogues/config.h"
#include "ui/common/dialog_state_store.h"
#include "ui/common/file_chooser.h"
#include "ui/main/user_prompts.h"
#include "ui/main/window_placement.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/results/frm_grid.h"
#include "ui/results/result_actions.h"

#include <QDir>
#include <QSettings>

namespace ferrisk {
namespace {

constexpr const char* kHomeOfferedKey = "FirstStart/HomeFolderOffered";

} // namespace

void TfrmMain::SearchFolder(const std::string& path) {
    if (SearchRunning() || path.empty())
        return;
    folderOnce_ = {path};
    StartOrStopSearch();
    folderOnce_.clear(); // a start that asked and was cancelled forgets the folder too
}

void TfrmMain::ChooseAndSearchFolder() {
    if (SearchRunning())
        return;
    const QString folder = grid_->Actions().Chooser().ChooseFolder(this, "Search a Folder",
                                                                   QDir::homePath());
    if (folder.isEmpty())
        return;
    const std::string path = QDir::cleanPath(folder).toStdString();
    if (tree_)
        tree_->SelectLocalFolder(path); // shows where it is when it is a first-level folder
    SearchFolder(path);
}

void TfrmMain::OfferHomeFolderSearch() {
    // Only a first start: no configuration stored, no computer found, not asked before.
    if (!config_ || !tree_ || SearchRunning() || config_->Count() > 0 ||
        tree_->ComputerCount() > 0)
        return;
    MakeConfigFolder();
    QSettings settings(WindowPlacement::FilePath(), QSettings::IniFormat);
    if (settings.value(kHomeOfferedKey, false).toBool())
        return;
    settings.setValue(kHomeOfferedKey, true);
    settings.sync();
    const QString home = QDir::homePath();
    const QString text =
        QString("No computers were found on the network.\r\rWould you like to search your home "
                "folder (%1) now? Other folders can be searched with File > Search a Folder, or "
                "picked under \"This computer\" in the network tree.\r")
            .arg(home);
    if (prompts_->AskYesNo(text, "Search Your Home Folder", false, 5, DialogIcon::Confirmation) !=
        0)
        return;
    tree_->SelectLocalFolder(home.toStdString());
    SearchFolder(home.toStdString());
}

} // namespace ferrisk
