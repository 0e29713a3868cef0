// NetworkTree: the tree-building steps of the network browser. The tree window implements them
// on its tree control; tests implement them in memory.
#pragma once

#include "network/network_item.h"

#include <memory>
#include <string>

namespace ferrisk {

/// A tree of captioned nodes, each holding a TNetworkItem. Nodes are named by handles that the
/// implementation issues; kNoNode stands for the invisible root.
class NetworkTree {
public:
    using Node = std::intptr_t;
    static constexpr Node kNoNode = -1;

    virtual ~NetworkTree() = default;
    /// Adds a last child of `parent` (kNoNode: a top-level node) and returns its handle.
    /// `hasChildren` gives the node an expansion mark before its children are listed.
    virtual Node AddNode(Node parent, const std::string& caption, std::int32_t stateImage,
                         bool hasChildren, std::unique_ptr<TNetworkItem> item) = 0;
    virtual std::string Caption(Node node) const = 0;
    /// The node's item (never null for nodes made by AddNode).
    virtual TNetworkItem* Item(Node node) = 0;
    /// Sorts the children of `node` by caption.
    virtual void SortChildren(Node node) = 0;
};

} // namespace ferrisk
