// TfrmNetworkTreeView: the network tree (workgroups, computers, shares, folders) that a host
// window embeds to let the user pick search targets. The workgroups and computers come from
// "networktable.tbl" or from a walk of the network on a worker thread; shares and folders are
// listed on worker threads when a node is expanded, so the window never waits for the network.
#pragma once

#include "engine/run/network_enumerator.h"
#include "engine/walk/entry_source.h"
#include "network/network_table.h"
#include "network/network_tree.h"
#include "network/share_lister.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ferrisk {

class NetworkNodeBatch;
class QtDispatcher;
class TNetworkListThread;

class TfrmNetworkTreeView : public QWidget, public NetworkTree {
    Q_OBJECT
public:
    /// Where the view gets its network access; unset members mean the SMB implementations.
    struct Services {
        std::function<std::unique_ptr<NetworkEnumerator>()> enumerator;
        std::function<std::unique_ptr<ShareLister>()> shareLister;
        std::function<std::unique_ptr<EntrySource>()> folderSource;
    };

    /// Makes the store, which loads "networktable.tbl" when it exists.
    explicit TfrmNetworkTreeView(Services services = {}, QWidget* parent = nullptr);
    /// Stops a running walk and waits for it and for running listings.
    ~TfrmNetworkTreeView() override;

    /// Several-node selection (Ctrl-click, Shift-click) on or off.
    void SetMultiSelect(bool on);
    /// Builds the tree from the store, or, when the store is empty, starts a walk of the network
    /// (unless walking is switched off).
    void FillTree();
    /// Whether FillTree walks the network when the store is empty (on by default).
    void SetWalkWhenEmpty(bool on) { walkWhenEmpty_ = on; }
    /// Whether the tree starts with a "This computer" branch: the home folder and the mounted
    /// file systems, whose folders are selected and searched like shares (off by default). Takes
    /// effect at the next FillTree.
    void SetLocalBranch(bool on) { localBranch_ = on; }
    /// The node of a local folder in the "This computer" branch (its first level), null when the
    /// branch is off or does not hold it.
    QTreeWidgetItem* LocalFolderNode(const std::string& path) const;
    /// Selects only the node of `path` in the "This computer" branch; false when it is not there.
    bool SelectLocalFolder(const std::string& path);
    /// Number of computers the tree shows (below workgroups or at the top).
    int ComputerCount() const;
    /// "Refresh": empties the store and walks the network again; a running walk is stopped first.
    void Refresh();
    /// Enables or disables the tree and "Refresh" (disabled while a search runs).
    void SetControlsEnabled(bool enabled);

    /// Paths of the selected nodes, domains and "print$" left out, in selection order.
    std::vector<std::string> SelectedPaths() const;
    /// True while a walk runs (the progress mark turns).
    bool Walking() const { return walk_ != nullptr; }
    /// True while the progress mark is shown.
    bool ProgressShown() const;
    /// Number of share or folder listings still running.
    int PendingListings() const { return static_cast<int>(listings_.size()); }
    QTreeWidget& Tree() const { return *tree_; }
    TNetworkTable& Store() { return store_; }
    /// The item of a node of the control (null for none).
    TNetworkItem* ItemOf(QTreeWidgetItem* node) const;

    // --- NetworkTree, on the main thread ---------------------------------------------------
    Node AddNode(Node parent, const std::string& caption, std::int32_t stateImage, bool hasChildren,
                 std::unique_ptr<TNetworkItem> item) override;
    std::string Caption(Node node) const override;
    TNetworkItem* Item(Node node) override;
    void SortChildren(Node node) override;

signals:
    /// A walk has ended (the progress mark is hidden).
    void walkFinished();
    /// The listing below an expanded node has been added.
    void listingFinished();

private:
    void ClearTree();
    void addLocalBranch();
    void ShowProgress();
    void HideProgress();
    void walkEnded();
    void expanding(QTreeWidgetItem* node);
    void listingDone(QTreeWidgetItem* node, std::shared_ptr<NetworkNodeBatch> batch);
    void dropUnselectable();
    QTreeWidgetItem* addChild(QTreeWidgetItem* parent, const std::string& caption,
                              std::int32_t stateImage, bool hasChildren,
                              std::unique_ptr<TNetworkItem> item);

    struct Listing {
        std::thread thread;
        bool done = false;
    };

    Services services_;
    TNetworkTable store_;
    QtDispatcher* dispatcher_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QWidget* pnlProgress_ = nullptr;
    QLabel* iProgress_ = nullptr;
    QPushButton* btnRefresh_ = nullptr;
    QTimer* timer_ = nullptr;
    int frame_ = 0;
    std::unique_ptr<TNetworkListThread> walk_;
    bool refreshPending_ = false;
    bool walkWhenEmpty_ = true;
    bool localBranch_ = false;
    QTreeWidgetItem* localRoot_ = nullptr;
    std::map<QTreeWidgetItem*, std::unique_ptr<TNetworkItem>> items_;
    std::map<int, Listing> listings_;
    int nextListing_ = 0;
    int generation_ = 0; // grows each time the tree is cleared
};

} // namespace ferrisk
