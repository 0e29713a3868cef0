// The network tree window: filling from a walk and from the store, Refresh, the progress mark,
// expanding computers and shares off the main thread, and what can be selected.
#include "network/network_item.h"
#include "network/share_info.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/ui_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <atomic>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// Two workgroups: ALPHA with HOSTA and HOSTB, BETA with HOSTC.
class FakeEnumerator : public NetworkEnumerator {
public:
    // A null container returns the two domains. ALPHA returns HOSTB before HOSTA, so the
    // alphabetical order in the tree comes from the view. Any other container leaves `entries`
    // untouched, and every call, whatever its container, adds one to `walks`.
    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken*) override {
        if (!container) {
            entries = {{NetResource::Domain, "ALPHA"}, {NetResource::Domain, "BETA"}};
        } else if (container->remoteName == "ALPHA") {
            entries = {{NetResource::Server, "\\\\HOSTB"}, {NetResource::Server, "\\\\HOSTA"}};
        } else if (container->remoteName == "BETA") {
            entries = {{NetResource::Server, "\\\\HOSTC"}};
        }
        ++walks;
        return Status::Ok();
    }
    // One counter shared by all instances and all tests, and atomic because the walk may run off
    // the test's thread. Tests compare it before and after, never against a fixed value.
    static inline std::atomic<int> walks{0};
};

/// HOSTA has a share, an administrative share, print$, a printer and IPC$; other hosts cannot
/// be reached.
class FakeLister : public ShareLister {
public:
    // Only HOSTA answers. Of its five shares, the tests expect the view to list only C$, docs and
    // print$, leaving out the printer and IPC$.
    Status ListShares(const std::string& computer, TArrShareInfo& shares,
                      const CancelToken*) override {
        if (computer != "\\\\HOSTA")
            return Status::Error("unreachable");
        shares = {{"docs", kShareDisk, ""},
                  {"C$", kShareSpecial, ""},
                  {"print$", kShareDisk, ""},
                  {"laser", kSharePrinter, ""},
                  {"IPC$", kShareIpc | kShareSpecial, ""}};
        return Status::Ok();
    }
};

/// \\HOSTA\docs\ holds the folders "2024" and ".hidden" and a file.
class FakeFolders : public EntrySource {
public:
    // Only the exact path "\\HOSTA\docs\" lists; any other folder, such as the "2024" subfolder,
    // fails.
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken*) override {
        if (folder != "\\\\HOSTA\\docs\\")
            return Status::Error("no such folder");
        DirEntry a{"2024", true};
        DirEntry b{".hidden", true};
        DirEntry f{"notes.txt", false};
        entries = {a, b, f};
        return Status::Ok();
    }
    // Opening a file always fails, since these tests only list folders.
    std::unique_ptr<ByteSource> Open(const std::string&, Status& status) override {
        status = Status::Error("not here");
        return nullptr;
    }
    char Separator() const override { return '\\'; }
};

// Each factory returns a new fake, so the view creates its own enumerator, lister and folder
// source whenever it needs one.
TfrmNetworkTreeView::Services fakes() {
    TfrmNetworkTreeView::Services s;
    s.enumerator = [] { return std::make_unique<FakeEnumerator>(); };
    s.shareLister = [] { return std::make_unique<FakeLister>(); };
    s.folderSource = [] { return std::make_unique<FakeFolders>(); };
    return s;
}

// Searches the whole tree for an exact caption and returns the first match, or null when there is
// none.
QTreeWidgetItem* find(QTreeWidget& tree, const QString& caption) {
    const auto items = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

QStringList childCaptions(QTreeWidgetItem* node) {
    QStringList captions;
    for (int i = 0; i < node->childCount(); ++i)
        captions << node->child(i)->text(0);
    return captions;
}

// The spy is made before expanding, so a listing that finishes straight away is still caught. The
// wait gives up after ten seconds and returns false.
bool expandAndWait(TfrmNetworkTreeView& view, QTreeWidgetItem* node) {
    QSignalSpy done(&view, &TfrmNetworkTreeView::listingFinished);
    node->setExpanded(true);
    return done.wait(10000);
}

} // namespace

class NetworkTreeViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

    /// A view filled by a walk that has ended.
    std::unique_ptr<TfrmNetworkTreeView> walkedView() {
        // Multi-select is switched on so the selection tests can pick several items. A walk that
        // does not finish within ten seconds returns null, which the callers check with QVERIFY.
        auto view = std::make_unique<TfrmNetworkTreeView>(fakes());
        view->SetMultiSelect(true);
        QSignalSpy finished(view.get(), &TfrmNetworkTreeView::walkFinished);
        view->FillTree();
        if (!finished.wait(10000))
            return nullptr;
        return view;
    }

private slots:
    void init() { home_ = std::make_unique<UiTestHome>(); }
    void cleanup() { home_.reset(); }

    // The first fill shows the progress mark while it walks. The store then holds 5 rows: 2
    // domains and 3 servers.
    void firstFillWalksThenTheStoreIsUsed() {
        auto view = std::make_unique<TfrmNetworkTreeView>(fakes());
        QSignalSpy finished(view.get(), &TfrmNetworkTreeView::walkFinished);
        view->FillTree();
        QVERIFY(view->ProgressShown());
        QVERIFY(finished.wait(10000));
        QVERIFY(!view->ProgressShown());
        QTreeWidget& tree = view->Tree();
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(childCaptions(find(tree, "ALPHA")), QStringList({"HOSTA", "HOSTB"}));
        QCOMPARE(view->Store().RowCount(), 5);

        // The next window shows the same tree at once, from the file, computers as \\NAME.
        const int walks = FakeEnumerator::walks;
        // The second view is filled straight from the stored rows, with no progress mark, and
        // shows computers with their "\\" prefix.
        TfrmNetworkTreeView second(fakes());
        second.FillTree();
        QVERIFY(!second.ProgressShown());
        QCOMPARE(FakeEnumerator::walks.load(), walks);
        QCOMPARE(childCaptions(find(second.Tree(), "ALPHA")),
                 QStringList({"\\\\HOSTA", "\\\\HOSTB"}));
    }

    // Every Refresh walks again and replaces the rows, so there are still 2 top-level items and 5
    // stored rows after each pass.
    void refreshWalksAgainEachTime() {
        auto view = walkedView();
        QVERIFY(view);
        for (int i = 0; i < 2; ++i) {
            QSignalSpy finished(view.get(), &TfrmNetworkTreeView::walkFinished);
            view->Refresh();
            QVERIFY(view->ProgressShown());
            QVERIFY(finished.wait(10000));
            QVERIFY(!view->ProgressShown());
            QCOMPARE(view->Tree().topLevelItemCount(), 2);
            QCOMPARE(view->Store().RowCount(), 5);
        }
    }

    // Refresh during a walk stops the walk and starts a new one, giving two walkFinished signals.
    // Afterwards no walk is running, and the tree and store hold one copy of the data.
    void refreshDuringAWalkStopsItFirst() {
        auto view = std::make_unique<TfrmNetworkTreeView>(fakes());
        QSignalSpy finished(view.get(), &TfrmNetworkTreeView::walkFinished);
        view->FillTree();
        view->Refresh(); // while the first walk runs
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 10000);
        QVERIFY(!view->Walking());
        QCOMPARE(view->Tree().topLevelItemCount(), 2);
        QCOMPARE(view->Store().RowCount(), 5);
    }

    void expandingAComputerListsItsDiskShares() {
        auto view = walkedView();
        QVERIFY(view);
        QTreeWidgetItem* host = find(view->Tree(), "HOSTA");
        QVERIFY(expandAndWait(*view, host));
        // Disk and special shares are sorted by caption; the printer and IPC$ are left out.
        QCOMPARE(childCaptions(host), QStringList({"C$", "docs", "print$"}));
        // No listing is still pending once the signal has arrived.
        QCOMPARE(view->PendingListings(), 0);
        QTreeWidgetItem* docs = find(view->Tree(), "docs");
        QCOMPARE(QString::fromStdString(view->ItemOf(docs)->PATH), QString("\\\\HOSTA\\docs"));
        // A share lists its folders (hidden ones too, files never).
        QVERIFY(expandAndWait(*view, docs));
        // The folders are sorted with ".hidden" before "2024" because '.' comes before '2'. The
        // file notes.txt is not listed.
        QCOMPARE(childCaptions(docs), QStringList({".hidden", "2024"}));
        // An unreadable folder is left without children and without expansion mark.
        QTreeWidgetItem* year = find(view->Tree(), "2024");
        QVERIFY(expandAndWait(*view, year));
        // The listing of "\\HOSTA\docs\2024\" fails in FakeFolders, so the node gets no children.
        QCOMPARE(year->childCount(), 0);
        QCOMPARE(year->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    }

    // A computer shows an expansion mark before it is listed. A failed share listing removes the
    // mark and leaves the node empty.
    void unreachableComputerLosesItsMark() {
        auto view = walkedView();
        QVERIFY(view);
        QTreeWidgetItem* host = find(view->Tree(), "HOSTB");
        QCOMPARE(host->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QVERIFY(expandAndWait(*view, host));
        QCOMPARE(host->childCount(), 0);
        QCOMPARE(host->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    }

    // Selecting a domain or print$ is refused. HOSTA, HOSTC and C$ give three paths, and a share's
    // path is its computer's path plus the share name.
    void domainsAndPrintDriversCannotBeSelected() {
        auto view = walkedView();
        QVERIFY(view);
        QTreeWidgetItem* hostA = find(view->Tree(), "HOSTA");
        QVERIFY(expandAndWait(*view, hostA));
        find(view->Tree(), "ALPHA")->setSelected(true);
        QVERIFY(view->Tree().selectedItems().isEmpty());
        find(view->Tree(), "print$")->setSelected(true);
        QVERIFY(view->Tree().selectedItems().isEmpty());

        // Two computers and a share give three paths.
        hostA->setSelected(true);
        find(view->Tree(), "HOSTC")->setSelected(true);
        find(view->Tree(), "C$")->setSelected(true);
        std::vector<std::string> paths = view->SelectedPaths();
        // Sorting makes the comparison independent of the order SelectedPaths returns.
        std::sort(paths.begin(), paths.end());
        QCOMPARE(paths, (std::vector<std::string>{"\\\\HOSTA", "\\\\HOSTA\\C$", "\\\\HOSTC"}));
    }

    void singleSelectionWhenMultiSelectIsOff() {
        auto view = walkedView();
        QVERIFY(view);
        // Turning multi-select off switches the tree widget to single selection.
        view->SetMultiSelect(false);
        QCOMPARE(view->Tree().selectionMode(), QAbstractItemView::SingleSelection);
    }
};

FERRISK_UI_TEST(NetworkTreeViewTest)
#include "network_tree_view_test.moc"
