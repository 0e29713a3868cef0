// TNetworkListThread: walks the network for the network tree on a thread of its own, adding
// workgroup and computer nodes (and their store rows) on the main thread as it finds them; and
// the listing of shares and folders when the window expands a node.
#pragma once

#include "base/cancel_token.h"
#include "engine/run/dispatcher.h"
#include "engine/run/network_enumerator.h"
#include "engine/walk/entry_source.h"
#include "network/network_table.h"
#include "network/network_tree.h"
#include "network/share_lister.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace ferrisk {

/// One walk of the network. Created by the tree window with its tree, its store and the main
/// thread's dispatcher; Start() runs WalkNetwork(nullptr) on a new thread, and OnTerminate runs
/// on the main thread when the walk has ended.
class TNetworkListThread {
public:
    TNetworkListThread(NetworkTree& tree, TNetworkTable& store, Dispatcher& dispatcher,
                       std::unique_ptr<NetworkEnumerator> enumerator);
    /// Stops a walk that still runs and waits for its thread.
    ~TNetworkListThread();
    TNetworkListThread(const TNetworkListThread&) = delete;
    TNetworkListThread& operator=(const TNetworkListThread&) = delete;

    /// Runs on the main thread once the walk has ended (the window hides its progress mark).
    std::function<void()> OnTerminate;

    /// Starts the walk on its own thread.
    void Start();
    /// Asks the walk to end after the entry it is on (the window is closing).
    void Stop() { stop_.Cancel(); }
    /// Waits for the walk's thread (not on the main thread while the walk still hands work to
    /// it: call it after OnTerminate has run).
    void Join();

    /// Walks one level below `parent` (nullptr: the top) and into its workgroups and networks;
    /// false when the whole walk must end (an enumeration that broke off). Workgroups and
    /// computers become nodes and store rows on the main thread.
    ///
    /// A computer reported before any workgroup is put under the workgroup named after the
    /// first workgroup of the same level, or under "WORKGROUP" when the level has none; that
    /// node is made once and reused when its workgroup is reported later.
    bool WalkNetwork(const NetResource* parent);

    /// The shares of `computer` ("\\NAME" or "NAME"); false when they cannot be listed.
    static bool ListShares(ShareLister& lister, const std::string& computer, TArrShareInfo& shares);
    /// Adds the share nodes of an expanded computer node: disk shares (administrative ones
    /// included) expandable, "print$" as a leaf, printers and IPC$ not at all; then sorts the
    /// node's children by caption. Nothing is added when the listing fails.
    static void AddShareNodes(NetworkTree& tree, NetworkTree::Node node, ShareLister& lister);
    /// Adds a node for every folder (hidden ones included, files never) of `path` below an
    /// expanded share or folder node.
    static void ListFolders(NetworkTree& tree, NetworkTree::Node node, const std::string& path,
                            EntrySource& source);

private:
    void addDomain(const std::string& name);
    void addComputer(const NetResource& computer);

    NetworkTree& tree_;
    TNetworkTable& store_;
    Dispatcher& dispatcher_;
    std::unique_ptr<NetworkEnumerator> enumerator_;
    CancelToken stop_;
    std::thread thread_;
    // Used by the walk and the steps it hands to the main thread only.
    NetworkTree::Node currentDomainNode_ = NetworkTree::kNoNode;
    std::map<std::string, NetworkTree::Node> domainNodes_;
};

} // namespace ferrisk
