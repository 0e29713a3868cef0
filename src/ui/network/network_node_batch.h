// NetworkNodeBatch: the children of one network tree node, collected on a worker thread (share
// and folder listings) and then added to the tree window's control on the main thread.
#pragma once

#include "network/network_tree.h"

#include <memory>
#include <string>
#include <vector>

namespace ferrisk {

/// A NetworkTree that holds one parent node (a copy of the expanded node's caption and item) and
/// records the children added below it.
class NetworkNodeBatch : public NetworkTree {
public:
    /// The handle of the parent node in this batch.
    static constexpr Node kParent = 0;

    struct Child {
        std::string caption;
        std::int32_t stateImage = 0;
        bool hasChildren = false;
        std::unique_ptr<TNetworkItem> item;
    };

    NetworkNodeBatch(std::string parentCaption, TNetworkItem parentItem);

    /// Only children of kParent are recorded; any other parent is refused (returns kNoNode).
    Node AddNode(Node parent, const std::string& caption, std::int32_t stateImage, bool hasChildren,
                 std::unique_ptr<TNetworkItem> item) override;
    std::string Caption(Node node) const override;
    TNetworkItem* Item(Node node) override;
    /// The tree control keeps siblings sorted itself; nothing to do here.
    void SortChildren(Node) override {}

    std::vector<Child>& Children() { return children_; }

private:
    std::string parentCaption_;
    TNetworkItem parentItem_;
    std::vector<Child> children_;
};

} // namespace ferrisk
