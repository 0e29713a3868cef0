// TNetworkListThread: the network walk of the tree and the listing of shares and folders.
#include "network/network_list_thread.h"

#include "network/discovered_computer.h"
#include "network/share_info.h"

namespace ferrisk {
namespace {

constexpr const char* kDefaultWorkgroup = "WORKGROUP";

// Drops a leading "\\", giving the computer's tree caption; other names are returned unchanged.
std::string withoutLeadingBackslashes(const std::string& name) {
    return name.starts_with("\\\\") ? name.substr(2) : name;
}

} // namespace

TNetworkListThread::TNetworkListThread(NetworkTree& tree, TNetworkTable& store,
                                       Dispatcher& dispatcher,
                                       std::unique_ptr<NetworkEnumerator> enumerator)
    : tree_(tree), store_(store), dispatcher_(dispatcher), enumerator_(std::move(enumerator)) {}

TNetworkListThread::~TNetworkListThread() {
    // Cancelled before the join so that a running walk ends after its current entry instead of
    // walking the whole network.
    stop_.Cancel();
    Join();
}

void TNetworkListThread::Start() {
    // The thread uses `this`, which is valid because the destructor joins it.
    thread_ = std::thread([this] {
        if (enumerator_)
            WalkNetwork(nullptr);
        // OnTerminate is read on the main thread when the posted step runs.
        dispatcher_.Post([this] {
            if (OnTerminate)
                OnTerminate();
        });
    });
}

void TNetworkListThread::Join() {
    if (thread_.joinable())
        thread_.join();
}

bool TNetworkListThread::WalkNetwork(const NetResource* parent) {
    if (stop_.IsCancelled() || !enumerator_)
        return false;
    std::vector<NetResource> entries;
    // A cancelled enumeration returns through the same status check as a failed one.
    const Status status = enumerator_->Enumerate(parent, entries, &stop_);
    // A level that cannot be opened has nothing; one that broke off after giving entries ends
    // the whole walk once those entries are in the tree.
    const bool brokeOff = !status && !entries.empty();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (stop_.IsCancelled())
            return false;
        const NetResource& entry = entries[i];
        switch (entry.displayType) {
        case NetResource::Domain:
            // A workgroup with no name gets no node, but it is still walked, so its servers go
            // under the current workgroup node.
            if (!entry.remoteName.empty())
                dispatcher_.RunAndWait([&] { addDomain(entry.remoteName); });
            if (!WalkNetwork(&entry))
                return false;
            break;
        case NetResource::Server:
            if (entry.remoteName.empty())
                break;
            // The name is searched for among all entries of this level, including ones after this
            // server; addDomain makes that node current now and reuses it when the workgroup entry
            // comes.
            if (currentDomainNode_ == NetworkTree::kNoNode) {
                std::string name = kDefaultWorkgroup;
                for (const auto& other : entries)
                    if (other.displayType == NetResource::Domain && !other.remoteName.empty()) {
                        name = other.remoteName;
                        break;
                    }
                dispatcher_.RunAndWait([&] { addDomain(name); });
            }
            // RunAndWait blocks the walk until the step has run, so the captured reference to
            // `entry` stays valid.
            dispatcher_.RunAndWait([&] { addComputer(entry); });
            break;
        case NetResource::Network:
            if (!WalkNetwork(&entry))
                return false;
            break;
        default:
            break;
        }
    }
    return !brokeOff;
}

void TNetworkListThread::addDomain(const std::string& name) {
    // A workgroup reported again, or one first made for an earlier orphan computer, becomes
    // current without a second node or row.
    if (const auto found = domainNodes_.find(name); found != domainNodes_.end()) {
        currentDomainNode_ = found->second;
        return;
    }
    auto item = std::make_unique<TNetworkItem>();
    item->TYPE = kNetNodeDomain;
    item->NAME = name;
    item->STATE = kNetStateDomain;
    item->PARID = 0;
    // The row is added first so that `item->ID` is set before the node takes the item; addComputer
    // reads that ID as PARID.
    store_.AddRow(*item);
    currentDomainNode_ =
        tree_.AddNode(NetworkTree::kNoNode, name, kNetStateDomain, false, std::move(item));
    domainNodes_[name] = currentDomainNode_;
}

void TNetworkListThread::addComputer(const NetResource& computer) {
    const std::string& remoteName = computer.remoteName;
    auto item = std::make_unique<TNetworkItem>();
    item->PATH = remoteName;
    item->NAME = remoteName;
    item->TYPE = kNetNodeComputer;
    item->STATE = kNetStateComputer;
    // The Server branch of WalkNetwork always makes a workgroup node current before this runs.
    item->PARID = tree_.Item(currentDomainNode_)->ID;
    store_.AddRow(*item);
    // The address discovery reached the computer at, for a later start that builds the tree
    // from the store: without it, a computer that only WS-Discovery or mDNS names could not be
    // reached by its name.
    if (const std::string address = FirstIpv4Address(computer.addresses); !address.empty()) {
        TNetworkItem row;
        row.TYPE = kNetRowAddress;
        row.NAME = address;
        row.PARID = item->ID;
        store_.AddRow(row);
    }
    // The caption drops the "\\", while PATH and NAME keep it.
    tree_.AddNode(currentDomainNode_, withoutLeadingBackslashes(remoteName), kNetStateComputer,
                  true, std::move(item));
}

bool TNetworkListThread::ListShares(ShareLister& lister, const std::string& computer,
                                    TArrShareInfo& shares) {
    const std::string name = computer.starts_with("\\\\") ? computer : "\\\\" + computer;
    // With no cancel token this listing runs until the lister ends it.
    return lister.ListShares(name, shares, nullptr).ok();
}

void TNetworkListThread::AddShareNodes(NetworkTree& tree, NetworkTree::Node node,
                                       ShareLister& lister) {
    TArrShareInfo shares;
    // The caption has no "\\"; ListShares adds it back.
    if (!ListShares(lister, tree.Caption(node), shares))
        return;
    const std::string computerPath = tree.Item(node)->PATH;
    for (const auto& share : shares) {
        if (share.ShareType != kShareDisk && share.ShareType != kShareSpecial)
            continue; // printers, devices and IPC$ get no node
        auto item = std::make_unique<TNetworkItem>();
        // "print$" gets a node of its own kind that cannot be expanded.
        if (share.ShareName == "print$") {
            item->TYPE = kNetNodePrintDrivers;
            item->STATE = kNetStatePrintDrivers;
            item->PATH = computerPath + "\\print$";
            tree.AddNode(node, share.ShareName, kNetStatePrintDrivers, false, std::move(item));
        } else {
            item->TYPE = share.ShareType;
            item->STATE = kNetStateShare;
            item->PATH = computerPath + "\\" + share.ShareName;
            tree.AddNode(node, share.ShareName, kNetStateShare, true, std::move(item));
        }
    }
    // Children are sorted once, after all shares have been added.
    tree.SortChildren(node);
}

void TNetworkListThread::ListFolders(NetworkTree& tree, NetworkTree::Node node,
                                     const std::string& path, EntrySource& source) {
    std::string folder = path;
    // A separator is added only when the path lacks one, so "\\PC\share" becomes "\\PC\share\" and
    // a path that already ends in the separator is kept.
    if (folder.empty() || folder.back() != source.Separator())
        folder += source.Separator();
    std::vector<DirEntry> entries;
    if (!source.List(folder, entries, nullptr))
        return; // an unreadable folder shows no children
    for (const auto& entry : entries) {
        if (!entry.isFolder)
            continue;
        auto item = std::make_unique<TNetworkItem>();
        item->TYPE = kNetNodeFolder;
        item->STATE = kNetStateFolder;
        // The folder's path, already ending in the separator, is the prefix of each child's path.
        item->PATH = folder + entry.name;
        tree.AddNode(node, entry.name, kNetStateFolder, true, std::move(item));
    }
}

} // namespace ferrisk
