// TfrmMain: the keys of the window (Esc stops a search, the shortcuts of the menus), the order
// Tab follows, and the layout of the results and the splitters kept per user.
#include "ui/main/frm_main.h"

#include "ui/common/dialog_state_store.h"
#include "ui/main/window_placement.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/results/frm_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace ferrisk {
namespace {

constexpr const char* kLayoutSection = "MainForm_Layout";

/// The menu item named `name` below `menu`, or null.
QAction* itemOf(QMenu* menu, const char* name) {
    return menu ? menu->findChild<QAction*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void TfrmMain::buildKeys() {
    // Esc stops a running search from anywhere in the window; the menu bar is disabled then, so
    // the key belongs to the window itself. Without a search it does nothing here and reaches
    // the focused control as before (a drop-down closes, an edit is left).
    actStopSearch_ = new QAction("Stop Search", this);
    actStopSearch_->setObjectName("actStopSearch");
    actStopSearch_->setShortcut(QKeySequence(Qt::Key_Escape));
    actStopSearch_->setShortcutContext(Qt::WindowShortcut);
    actStopSearch_->setEnabled(false);
    addAction(actStopSearch_);
    connect(actStopSearch_, &QAction::triggered, this, [this] {
        if (SearchRunning())
            StartOrStopSearch();
    });

    // The shortcuts shown beside the menu items.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuStartSearch", QKeySequence(Qt::Key_F5)},
        {"mnuSearchFolder", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"mnuLoadConfiguration", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"mnuSaveConfiguration", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuConfiguration", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"mnuNetworkComputers", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"mnuTasks", QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const auto& [name, key] : keys)
        for (QMenu* menu : {mmnFile_, mmnTools_, mmnSearchTasks_})
            if (QAction* item = itemOf(menu, name))
                item->setShortcut(key);
}

void TfrmMain::setTabOrderChain() {
    std::vector<QWidget*> chain = {cbSearchWildcards_,       chbWildcardInclusive_, btnSearch_,
                                   cbSearchString_,          chbSearchStringInclusive_,
                                   chbFuzzySearch_,          btnClearScanProgress_,
                                   cbSearchOnlyTree_,        chbSearchIndex_};
    for (const char* name :
         {"btnSaveSearchResult", "btnShowHideColumns", "btnLoadSaveResults", "btnClearSearchData"})
        if (auto* button = grid_->findChild<QWidget*>(name))
            chain.push_back(button);
    chain.push_back(&grid_->Grid());
    if (tree_) {
        chain.push_back(&tree_->Tree());
        if (auto* refresh = tree_->findChild<QWidget*>("btnRefresh"))
            chain.push_back(refresh);
    }
    chain.push_back(lvThreads_);
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TfrmMain::saveLayout() {
    MakeConfigFolder();
    QSettings settings(WindowPlacement::FilePath(), QSettings::IniFormat);
    settings.beginGroup(kLayoutSection);
    settings.setValue("ResultColumns", grid_->HeaderState());
    settings.setValue("ResultsSplitter", horizontal_->saveState());
    settings.setValue("ThreadsSplitter", vertical_->saveState());
    settings.setValue("ThreadsColumns", lvThreads_->header()->saveState());
}

void TfrmMain::restoreLayout() {
    QSettings settings(WindowPlacement::FilePath(), QSettings::IniFormat);
    settings.beginGroup(kLayoutSection);
    grid_->RestoreHeaderState(settings.value("ResultColumns").toByteArray());
    horizontal_->restoreState(settings.value("ResultsSplitter").toByteArray());
    vertical_->restoreState(settings.value("ThreadsSplitter").toByteArray());
    lvThreads_->header()->restoreState(settings.value("ThreadsColumns").toByteArray());
}

} // namespace ferrisk
