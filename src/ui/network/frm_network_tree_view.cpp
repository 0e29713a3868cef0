// TfrmNetworkTreeView: the tree control, the walk with its progress mark, and listings off the
// main thread.
#include "ui/network/frm_network_tree_view.h"

#include "network/discovery_network_enumerator.h"
#include "network/host_address_book.h"
#include "network/network_list_thread.h"
#include "network/smb_share_client.h"
#include "engine/walk/local_drives.h"
#include "engine/walk/local_entry_source.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/common/sharp_pixmap.h"
#include "ui/network/network_node_batch.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace ferrisk {
namespace {

/// Frame n (0 to 7) of the progress mark: a ring of dots with one dot highlighted.
QPixmap progressFrame(int n) {
    // Eight dots sit on a ring of radius 5.5 around (8,8), one every eighth of a turn; an n
    // outside 0 to 7 highlights none.
    QPixmap pixmap = SharpPixmap(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4.0;
        p.setBrush(i == n ? QColor(30, 90, 200) : QColor(190, 190, 190));
        p.drawEllipse(QPointF(8 + 5.5 * std::cos(angle), 8 + 5.5 * std::sin(angle)), 1.8, 1.8);
    }
    return pixmap;
}

// Node handles are the item pointers themselves; nodeItem and handle undo each other, and a handle
// is valid only until ClearTree deletes its item.
QTreeWidgetItem* nodeItem(NetworkTree::Node node) {
    return reinterpret_cast<QTreeWidgetItem*>(node);
}

NetworkTree::Node handle(QTreeWidgetItem* item) {
    return reinterpret_cast<NetworkTree::Node>(item);
}

/// The caption of the local branch's root.
const char* const kThisComputer = "This computer";

// Only an absolute path counts as local; any other path is listed through the folder source
// factory.
bool isLocalPath(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

} // namespace

TfrmNetworkTreeView::TfrmNetworkTreeView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("frmNetworkTreeView");
    // Computers that only WS-Discovery or mDNS name are reached at the address the walk
    // learned, or that the store kept from an earlier walk.
    auto addresses = std::make_shared<HostAddressBook>();
    // The options hold the shared address book, so each copy captured by the factories below uses
    // the same book as the enumerator.
    SmbOptions smb;
    smb.addresses = addresses;
    // Only a factory left empty gets a default; a factory the caller supplied is kept.
    if (!services_.enumerator)
        services_.enumerator = [smb, addresses] {
            DiscoveryOptions options;
            options.smb = smb;
            return std::make_unique<DiscoveryNetworkEnumerator>(std::move(options), addresses);
        };
    if (!services_.shareLister)
        services_.shareLister = [smb] { return std::make_unique<SmbShareClient>(smb); };
    if (!services_.folderSource)
        services_.folderSource = [smb] { return std::make_unique<SmbShareClient>(smb); };
    dispatcher_ = new QtDispatcher(this);

    auto* panel = new QWidget(this);
    panel->setObjectName("FtvPanel");
    tree_ = new QTreeWidget(panel);
    tree_->setObjectName("FtvNetwork");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(19);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    tree_->setSortingEnabled(true); // siblings stay sorted by caption
    tree_->sortByColumn(0, Qt::AscendingOrder);
    connect(tree_, &QTreeWidget::itemExpanded, this, &TfrmNetworkTreeView::expanding);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this,
            &TfrmNetworkTreeView::dropUnselectable);

    // The progress mark: an 18 by 18 panel in the tree's top right corner.
    pnlProgress_ = new QWidget(panel);
    pnlProgress_->setObjectName("pnlProgress");
    pnlProgress_->setFixedSize(18, 18);
    iProgress_ = new QLabel(pnlProgress_);
    iProgress_->setObjectName("iProgress");
    iProgress_->setGeometry(1, 1, 16, 16);
    pnlProgress_->hide();
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer");
    // Each tick shows frame_ and then advances it, wrapping after 7, so the mark makes one full
    // turn in 8 ticks of 150 ms, or 1.2 s.
    timer_->setInterval(150);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (frame_ > 7)
            frame_ = 0;
        iProgress_->setPixmap(progressFrame(frame_));
        ++frame_;
    });

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(tree_, 0, 0);
    // The tree and the mark share one grid cell, so the mark lies over the tree's top right
    // corner.
    grid->addWidget(pnlProgress_, 0, 0, Qt::AlignTop | Qt::AlignRight);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("Panel1");
    btnRefresh_ = new QPushButton("Refresh", bottom);
    btnRefresh_->setObjectName("btnRefresh");
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmNetworkTreeView::Refresh);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 2, 0, 0);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnRefresh_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel, 1);
    layout->addWidget(bottom);
}

TfrmNetworkTreeView::~TfrmNetworkTreeView() {
    if (walk_) {
        // The walk hands its nodes to this thread: let it finish handing them over.
        walk_->Stop();
        // Waits until the progress mark is hidden, which walkEnded does when the walk has ended,
        // before joining the walk's thread.
        dispatcher_->WaitUntil([this] { return pnlProgress_->isHidden(); });
        walk_->Join();
        walk_.reset();
    }
    // Every listing thread is joined before the widget goes, because each thread's closure holds
    // `this`.
    for (auto& [id, listing] : listings_)
        if (listing.thread.joinable())
            listing.thread.join();
    // Queued listing results for this window are dropped with it, and so are their cursors.
    for (std::size_t i = 0; i < listings_.size(); ++i)
        QApplication::restoreOverrideCursor();
}

void TfrmNetworkTreeView::SetMultiSelect(bool on) {
    tree_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
}

void TfrmNetworkTreeView::SetControlsEnabled(bool enabled) {
    tree_->setEnabled(enabled);
    btnRefresh_->setEnabled(enabled);
}

void TfrmNetworkTreeView::ClearTree() {
    ++generation_; // listings still running belong to the old nodes
    tree_->clear();
    // The map's keys point at items that tree_->clear just deleted, so the map and localRoot_ are
    // emptied too.
    items_.clear();
    localRoot_ = nullptr;
}

void TfrmNetworkTreeView::addLocalBranch() {
    // The root is a node that cannot be selected itself (like a workgroup); its children are the
    // home folder and the mount points, listed on expansion from the local file system.
    auto root = std::make_unique<TNetworkItem>();
    root->TYPE = kNetNodeDomain;
    root->STATE = kNetStateComputer;
    // Shows an expansion mark even though its children are added right below.
    localRoot_ = addChild(nullptr, kThisComputer, kNetStateComputer, true, std::move(root));
    localRoot_->setToolTip(0, "The folders of this computer: your home folder and the mounted "
                              "file systems");
    std::vector<std::string> folders;
    const std::string home = QDir::homePath().toStdString();
    // The home folder comes first, and only when it is absolute; a mount point equal to it is not
    // added twice.
    if (isLocalPath(home))
        folders.push_back(home);
    for (const std::string& drive : LocalDrives())
        if (drive != home)
            folders.push_back(drive);
    for (const std::string& folder : folders) {
        auto item = std::make_unique<TNetworkItem>();
        item->TYPE = kNetNodeFolder;
        item->STATE = kNetStateFolder;
        item->PATH = folder;
        // A home of "/home/u" is shown as "Home folder (/home/u)"; a mount point shows its path
        // alone.
        const std::string caption = folder == home ? "Home folder (" + folder + ")" : folder;
        QTreeWidgetItem* node =
            addChild(localRoot_, caption, kNetStateFolder, true, std::move(item));
        node->setToolTip(0, QString::fromStdString(folder));
    }
    // The expansion signal reaches expanding, which returns at once for this domain-type node, so
    // its children stay the ones added here.
    localRoot_->setExpanded(true);
}

QTreeWidgetItem* TfrmNetworkTreeView::LocalFolderNode(const std::string& path) const {
    if (!localRoot_)
        return nullptr;
    // Looks only at the direct children of the local root, comparing paths exactly.
    for (int i = 0; i < localRoot_->childCount(); ++i) {
        const TNetworkItem* item = ItemOf(localRoot_->child(i));
        if (item && item->PATH == path)
            return localRoot_->child(i);
    }
    return nullptr;
}

bool TfrmNetworkTreeView::SelectLocalFolder(const std::string& path) {
    QTreeWidgetItem* node = LocalFolderNode(path);
    if (!node)
        return false;
    // The selection is replaced even when multi-select is on.
    tree_->clearSelection();
    node->setSelected(true);
    tree_->setCurrentItem(node);
    tree_->scrollToItem(node);
    return true;
}

int TfrmNetworkTreeView::ComputerCount() const {
    int count = 0;
    for (const auto& [node, item] : items_)
        if (item && item->TYPE == kNetNodeComputer)
            ++count;
    return count;
}

void TfrmNetworkTreeView::FillTree() {
    ClearTree();
    if (localBranch_)
        addLocalBranch();
    // When the store holds rows, the tree is built from them and no walk starts, whatever
    // walkWhenEmpty_ says.
    if (store_.RowCount() > 0) {
        store_.BuildTree(*this);
        return;
    }
    if (walk_ || !walkWhenEmpty_)
        return; // one walk at a time
    walk_ =
        std::make_unique<TNetworkListThread>(*this, store_, *dispatcher_, services_.enumerator());
    // The end handler is set before Start, so the walk's end cannot be missed.
    walk_->OnTerminate = [this] { walkEnded(); };
    walk_->Start();
    ShowProgress();
}

void TfrmNetworkTreeView::Refresh() {
    if (walk_) {
        // Clearing the tree and the store under a running walk would pull nodes from under it:
        // the walk is stopped first, and the refresh runs when it has ended.
        refreshPending_ = true;
        walk_->Stop();
        return;
    }
    // With no walk running, the stored rows are dropped, so FillTree cannot rebuild from them and
    // starts a walk.
    store_.ClearRows();
    const bool walk = walkWhenEmpty_;
    walkWhenEmpty_ = true; // Refresh always walks
    FillTree();
    // The caller's setting comes back, so a later FillTree follows it again.
    walkWhenEmpty_ = walk;
}

void TfrmNetworkTreeView::walkEnded() {
    HideProgress();
    // Not from inside the walk's own end notification: releasing the walk ends that call.
    QTimer::singleShot(0, this, [this] {
        // By the time this queued call runs, the end notification has returned, so the walk can be
        // joined and released.
        if (walk_) {
            walk_->Join();
            walk_.reset();
        }
        // Emitted after walk_ is released, so handlers see no walk running.
        emit walkFinished();
        if (refreshPending_) {
            refreshPending_ = false;
            // walk_ is null by now, so this Refresh clears the store and starts a new walk.
            Refresh();
        }
    });
}

void TfrmNetworkTreeView::ShowProgress() {
    pnlProgress_->show();
    // Raised so that it stays above the tree that shares its cell.
    pnlProgress_->raise();
    timer_->start();
}

void TfrmNetworkTreeView::HideProgress() {
    pnlProgress_->hide();
    timer_->stop();
}

bool TfrmNetworkTreeView::ProgressShown() const {
    return !pnlProgress_->isHidden();
}

TNetworkItem* TfrmNetworkTreeView::ItemOf(QTreeWidgetItem* node) const {
    const auto found = items_.find(node);
    // A node that did not come through addChild has no item and gives null.
    return found == items_.end() ? nullptr : found->second.get();
}

QTreeWidgetItem* TfrmNetworkTreeView::addChild(QTreeWidgetItem* parent, const std::string& caption,
                                               std::int32_t stateImage, bool hasChildren,
                                               std::unique_ptr<TNetworkItem> item) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    node->setText(0, QString::fromStdString(caption));
    static const QStyle::StandardPixmap images[] = {
        QStyle::SP_FileIcon,     QStyle::SP_DirLinkIcon, QStyle::SP_ComputerIcon,
        QStyle::SP_DriveNetIcon, QStyle::SP_DirIcon,     QStyle::SP_FileDialogDetailedView};
    // stateImage picks from the table above, clamped: -1 gives the first entry and 9 the last.
    node->setIcon(0, style()->standardIcon(images[std::clamp(stateImage, 0, 5)]));
    // The indicator lets a node without children be expanded, so that expanding can list it.
    node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The map owns the item and finds it by node.
    items_[node] = std::move(item);
    return node;
}

NetworkTree::Node TfrmNetworkTreeView::AddNode(Node parent, const std::string& caption,
                                               std::int32_t stateImage, bool hasChildren,
                                               std::unique_ptr<TNetworkItem> item) {
    // kNoNode as parent makes a top-level node.
    QTreeWidgetItem* parentItem = parent == kNoNode ? nullptr : nodeItem(parent);
    return handle(addChild(parentItem, caption, stateImage, hasChildren, std::move(item)));
}

std::string TfrmNetworkTreeView::Caption(Node node) const {
    return node == kNoNode ? std::string() : nodeItem(node)->text(0).toStdString();
}

TNetworkItem* TfrmNetworkTreeView::Item(Node node) {
    return node == kNoNode ? nullptr : ItemOf(nodeItem(node));
}

void TfrmNetworkTreeView::SortChildren(Node node) {
    if (node != kNoNode)
        nodeItem(node)->sortChildren(0, Qt::AscendingOrder);
}

void TfrmNetworkTreeView::expanding(QTreeWidgetItem* node) {
    TNetworkItem* item = ItemOf(node);
    // Skips unknown nodes, nodes already filled, and domains, whose children come from the walk or
    // from addLocalBranch.
    if (!item || node->childCount() > 0 || item->TYPE == kNetNodeDomain)
        return;
    // The flag marks a listing in flight, so collapsing and expanding again does not start a
    // second one; listingDone clears it.
    if (node->data(0, Qt::UserRole).toBool())
        return; // already being listed
    node->setData(0, Qt::UserRole, true);
    auto batch = std::make_shared<NetworkNodeBatch>(node->text(0).toStdString(), *item);
    const bool computer = item->TYPE == kNetNodeComputer;
    std::shared_ptr<ShareLister> lister;
    std::shared_ptr<EntrySource> source;
    const std::string path = item->PATH;
    if (computer)
        lister = services_.shareLister();
    else if (isLocalPath(path))
        source = std::make_shared<LocalEntrySource>(path); // a folder of "This computer"
    else
        source = services_.folderSource();
    // The id finds the listing's thread again; the generation tells whether the tree was cleared
    // in the meantime.
    const int id = nextListing_++;
    const int generation = generation_;
    // Each listing sets one wait cursor, restored by its queued result or by the destructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The listing waits for the network on its own thread; its nodes come back to this one.
    listings_[id].thread = std::thread([this, id, generation, node, batch, lister, source, path] {
        if (lister)
            TNetworkListThread::AddShareNodes(*batch, NetworkNodeBatch::kParent, *lister);
        else
            TNetworkListThread::ListFolders(*batch, NetworkNodeBatch::kParent, path, *source);
        // The result runs on this object's thread, where the tree and the map may be touched.
        QMetaObject::invokeMethod(
            this,
            [this, id, generation, node, batch] {
                auto found = listings_.find(id);
                if (found != listings_.end()) {
                    // invokeMethod is the thread's last step, so this join waits only for the
                    // thread to return.
                    found->second.thread.join();
                    listings_.erase(found);
                }
                QApplication::restoreOverrideCursor();
                // A result from before ClearTree adds nothing, but listingFinished is still
                // emitted.
                if (generation == generation_)
                    listingDone(node, batch);
                else
                    emit listingFinished();
            },
            Qt::QueuedConnection);
    });
}

void TfrmNetworkTreeView::listingDone(QTreeWidgetItem* node,
                                      std::shared_ptr<NetworkNodeBatch> batch) {
    node->setData(0, Qt::UserRole, false);
    for (auto& child : batch->Children())
        addChild(node, child.caption, child.stateImage, child.hasChildren, std::move(child.item));
    // A listing that found nothing leaves the node with no children.
    if (node->childCount() == 0) {
        // Nothing below it: the node loses its expansion mark.
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        node->setExpanded(false);
    }
    emit listingFinished();
}

void TfrmNetworkTreeView::dropUnselectable() {
    // Domains and the printer-driver share can never be part of the selection.
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    for (QTreeWidgetItem* node : selected) {
        const TNetworkItem* item = ItemOf(node);
        if (item && (item->TYPE == kNetNodeDomain || item->TYPE == kNetNodePrintDrivers)) {
            // Blocked so that the deselection does not call this slot again from inside its own
            // loop.
            const QSignalBlocker block(tree_);
            node->setSelected(false);
        }
    }
}

std::vector<std::string> TfrmNetworkTreeView::SelectedPaths() const {
    std::vector<std::string> paths;
    for (QTreeWidgetItem* node : tree_->selectedItems()) {
        const TNetworkItem* item = ItemOf(node);
        // The same types are left out again, so they never reach the paths; the order is that of
        // selectedItems.
        if (item && item->TYPE != kNetNodeDomain && item->TYPE != kNetNodePrintDrivers)
            paths.push_back(item->PATH);
    }
    return paths;
}

} // namespace ferrisk
