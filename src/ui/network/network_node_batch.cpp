// NetworkNodeBatch: children of one node gathered away from the tree control.
#include "ui/network/network_node_batch.h"

namespace ferrisk {

// The parent's caption and item are held by value inside the batch, so a worker thread can list
// below them without reading the tree control.
NetworkNodeBatch::NetworkNodeBatch(std::string parentCaption, TNetworkItem parentItem)
    : parentCaption_(std::move(parentCaption)), parentItem_(std::move(parentItem)) {}

NetworkTree::Node NetworkNodeBatch::AddNode(Node parent, const std::string& caption,
                                            std::int32_t stateImage, bool hasChildren,
                                            std::unique_ptr<TNetworkItem> item) {
    // Only children of kParent are kept, so anything added below a child (a grandchild) is refused
    // with kNoNode.
    if (parent != kParent)
        return kNoNode;
    children_.push_back({caption, stateImage, hasChildren, std::move(item)});
    // Handles are 1-based positions in children_: the first child is 1, the second 2, and handle n
    // is found again at children_[n - 1].
    return static_cast<Node>(children_.size()); // 1, 2, ...: never the parent's handle
}

std::string NetworkNodeBatch::Caption(Node node) const {
    if (node == kParent)
        return parentCaption_;
    const auto i = static_cast<std::size_t>(node - 1);
    // The node > 0 test comes first, so a negative handle never reaches the index; an unknown
    // handle gives an empty caption.
    return node > 0 && i < children_.size() ? children_[i].caption : std::string();
}

TNetworkItem* NetworkNodeBatch::Item(Node node) {
    if (node == kParent)
        return &parentItem_;
    const auto i = static_cast<std::size_t>(node - 1);
    // As in Caption, an unknown or negative handle gives null rather than an item.
    return node > 0 && i < children_.size() ? children_[i].item.get() : nullptr;
}

} // namespace ferrisk
