// Searching folders of this computer from the main window: the "This computer" branch of the
// network tree, File > Search a Folder, the Browse button of the resource dialog, the offer of a
// first start that found no computer, and the status of a network search that reached nothing.
#include "engine/run/network_enumerator.h"
#include "engine/run/thread_manager.h"
#include "network/run_services.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/main/frm_main.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// A network on which discovery finds nobody.
class NobodyEnumerator : public NetworkEnumerator {
public:
    // Enumerate ignores the resource and the cancel token, empties the list and reports success,
    // so every discovery it serves ends at once with zero computers.
    Status Enumerate(const NetResource*, std::vector<NetResource>& entries,
                     const CancelToken*) override {
        entries.clear();
        return Status::Ok();
    }
};

// Reads the Filename cell of each row of the results model and sorts the names, so the comparisons
// hold whatever order the search added the rows in; expected lists such as homeFiles_ must
// therefore be sorted too.
QStringList gridNames(TfrmMain& window) {
    QStringList names;
    const ResultsModel& model = window.Grid()->Model();
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.CellText(r, ResultsModel::Filename);
    names.sort();
    return names;
}

/// A window on a network where nobody answers; `walk` lets its network tree walk at start-up.
std::unique_ptr<TfrmMain> emptyNetworkWindow(ScriptedPrompts& prompts, bool walk) {
    // Both enumerator factories are replaced, the network tree's and the run services', so neither
    // the start-up walk nor a network search can find a computer.
    MainWindowSetup setup;
    setup.commandLine = "ferrisk";
    setup.prompts = &prompts;
    setup.walkNetworkWhenEmpty = walk;
    setup.treeServices.enumerator = [] { return std::make_unique<NobodyEnumerator>(); };
    setup.services = [] {
        RunServices services = MakeRunServices();
        services.networkEnumerator = [] { return std::make_unique<NobodyEnumerator>(); };
        return services;
    };
    auto window = std::make_unique<TfrmMain>(std::move(setup));
    // A failed Startup gives nullptr, which the callers' QVERIFY(window) turns into a test
    // failure.
    if (!window->Startup())
        return nullptr;
    return window;
}

} // namespace

// Each test gets a fresh test home holding a small tree under "home", with HOME pointed at it;
// homeFiles_ holds, in sorted order, the four paths a search of that folder is expected to find.
class FolderSearchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    std::unique_ptr<ScopedEnv> homeEnv_;
    QString homePath_;
    QStringList homeFiles_;

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "home");
        homePath_ = QString::fromStdString((home_->Dir().path() / "home").string());
        // HOME is overridden so that the "Home folder" node and the first-start offer point at the
        // fixture folder.
        homeEnv_ = std::make_unique<ScopedEnv>("HOME", homePath_.toStdString());
        homeFiles_ = QStringList{homePath_ + "/a.txt", homePath_ + "/b.txt", homePath_ + "/c.doc",
                                 homePath_ + "/sub/d.txt"};
    }
    void cleanup() {
        // The variable is restored before the folder it names is removed.
        homeEnv_.reset();
        home_.reset();
    }

    void homeFolderIsPickedInTheTreeAndSearched() {
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTreeWidget& tree = window->NetworkTree()->Tree();
        // Looks up the tree node for a local path; the test then checks that it hangs under "This
        // computer" and shows the path in its label.
        QTreeWidgetItem* node = window->NetworkTree()->LocalFolderNode(homePath_.toStdString());
        QVERIFY(node);
        QCOMPARE(node->parent()->text(0), QString("This computer"));
        QCOMPARE(node->text(0), "Home folder (" + homePath_ + ")");
        // The branch's root cannot be picked itself; a click on the home folder picks it.
        tree.scrollToItem(node);
        // The item is scrolled into view first, because the rectangle of an item outside the
        // viewport would not be hit by the click.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(node).center());
        QCOMPARE(window->NetworkTree()->SelectedPaths(),
                 std::vector<std::string>{homePath_.toStdString()});
        auto* onlyTree = window->findChild<QCheckBox*>("cbSearchOnlyTree");
        onlyTree->setFocus();
        // Space on the focused box ticks it as a user would; with the home folder picked, the
        // search that follows finds exactly the four home files.
        QTest::keyClick(onlyTree, Qt::Key_Space);
        QVERIFY(onlyTree->isChecked());
        QTest::mouseClick(window->findChild<QPushButton*>("btnSearch"), Qt::LeftButton);
        QVERIFY(WaitForSearchEnd(*window));
        QCOMPARE(gridNames(*window), homeFiles_);
        // Four files whose sizes add up to 26 bytes.
        QCOMPARE(window->StatusText(0), QString("Found: 4 files, total size: 26"));
    }

    void subfoldersOfThisComputerAreListedFromTheDisk() {
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        QTreeWidgetItem* node = window->NetworkTree()->LocalFolderNode(homePath_.toStdString());
        QVERIFY(node);
        // The spy is made before the node is expanded, so a listing that ends during setExpanded
        // is still counted; that is why count() is checked before waiting.
        QSignalSpy listed(window->NetworkTree(), &TfrmNetworkTreeView::listingFinished);
        node->setExpanded(true);
        QVERIFY(listed.count() > 0 || listed.wait(10000));
        // Only the folder "sub" becomes a child node, although the home folder also holds a.txt,
        // b.txt and c.doc.
        QCOMPARE(node->childCount(), 1);
        QCOMPARE(node->child(0)->text(0), QString("sub"));
        // ItemOf gives the data behind a tree item; its PATH is the full path with no trailing
        // slash.
        QCOMPARE(window->NetworkTree()->ItemOf(node->child(0))->PATH,
                 (homePath_ + "/sub").toStdString());
    }

    void searchAFolderAsksForItAndSearchesItAlone() {
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        ScriptedFileChooser chooser;
        // The one scripted answer ends in a slash, and only sub/d.txt may appear in the grid.
        chooser.folders = {homePath_ + "/sub/"};
        window->Grid()->SetFileChooser(&chooser);
        auto* item = window->findChild<QAction*>("mnuSearchFolder");
        QVERIFY(item);
        item->trigger();
        QVERIFY(WaitForSearchEnd(*window));
        // The chooser is asked exactly once, with the menu item's caption.
        QCOMPARE(chooser.asked.size(), std::size_t(1));
        QCOMPARE(chooser.asked[0].caption, QString("Search a Folder"));
        QCOMPARE(gridNames(*window), QStringList{homePath_ + "/sub/d.txt"});
        // Nothing was asked: not the shares-only question, not the selection's.
        QCOMPARE(prompts.asked.size(), std::size_t(0));
        // The switch of the tree stays as it was.
        QVERIFY(!window->findChild<QCheckBox*>("cbSearchOnlyTree")->isChecked());
    }

    void browseFillsTheResourceWithAFolder() {
        TfrmNetResource dialog;
        ScriptedFileChooser chooser;
        // Two answers are scripted: a folder for the first browse and an empty string, the
        // cancelled browse, for the second.
        chooser.folders = {homePath_ + "/sub/", QString()};
        dialog.SetFileChooser(&chooser);
        auto* browse = dialog.findChild<QPushButton*>("btnBrowse");
        QVERIFY(browse);
        QTest::mouseClick(browse, Qt::LeftButton);
        // The trailing slash of the chosen folder is dropped from the resource text.
        QCOMPARE(dialog.ResourceText(), homePath_ + "/sub");
        QCOMPARE(chooser.asked[0].folder, homePath_); // the first browse starts at home
        // A cancelled browse keeps the text; the browser starts at the folder typed.
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(dialog.ResourceText(), homePath_ + "/sub");
        QCOMPARE(chooser.asked[1].folder, homePath_ + "/sub");
        // With an address range chosen there is no folder to browse for.
        dialog.ChooseIpAddresses(true);
        QVERIFY(!browse->isEnabled());
    }

    // Answer 0 (yes) searches the home folder and fills 4 rows; answer 1 (no) leaves the grid
    // empty.
    void firstStartWithNoComputerOffersTheHomeFolder_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("yes") << 0 << 4;
        QTest::newRow("no") << 1 << 0;
    }
    void firstStartWithNoComputerOffersTheHomeFolder() {
        QFETCH(int, answer);
        QFETCH(int, rows);
        ScriptedPrompts prompts;
        // The single yes/no answer is used by the offer made after the walk.
        prompts.yesNo = {answer};
        {
            // The first window lives only inside these braces, so it is destroyed before the
            // second start.
            auto window = emptyNetworkWindow(prompts, true);
            QVERIFY(window);
            QSignalSpy walked(window->NetworkTree(), &TfrmNetworkTreeView::walkFinished);
            // The offer comes after the start-up walk has ended with nobody found, so the test
            // waits up to 10 s for that walk.
            QVERIFY(walked.wait(10000));
            QCOMPARE(prompts.Captions(), QStringList{"Search Your Home Folder"});
            QVERIFY(prompts.asked[0].text.contains(homePath_));
            QVERIFY(WaitForSearchEnd(*window));
            QCOMPARE(window->Grid()->Model().rowCount(), rows);
        }
        // It is offered once: the next start asks nothing.
        prompts.asked.clear();
        // prompts.asked was cleared above, so the count checked below holds only what this second
        // start asked.
        auto again = emptyNetworkWindow(prompts, true);
        QVERIFY(again);
        QSignalSpy walked(again->NetworkTree(), &TfrmNetworkTreeView::walkFinished);
        QVERIFY(walked.wait(10000));
        QCOMPARE(prompts.asked.size(), std::size_t(0));
    }

    void networkSearchThatFoundNobodySaysWhy() {
        ScriptedPrompts prompts;
        prompts.yesNo = {0}; // yes to the shares-only question
        // The tree does not walk at start-up, so the only discovery is the search's own.
        auto window = emptyNetworkWindow(prompts, false);
        QVERIFY(window);
        // Starting a network search first asks the shares-only question, which the scripted 0
        // answers with yes.
        window->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*window));
        QCOMPARE(prompts.Captions(), QStringList{"Search Shares Only"});
        // The status names the three discovery methods that were asked, and points to both ways of
        // adding something to search.
        QCOMPARE(window->StatusText(0),
                 QString("No computers were found on the network: WS-Discovery, mDNS and "
                         "NetBIOS asked. Add folders or computers under Tools > Network "
                         "Computers, or search a folder of this computer with File > Search a "
                         "Folder."));
    }
};

FERRISK_UI_TEST(FolderSearchTest)
#include "folder_search_test.moc"
