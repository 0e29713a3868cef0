// MemoryTree: the network tree's building steps kept in memory, for tests of the store, the
// walk and the share and folder listings. Header-only.
#pragma once

#include "network/network_tree.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ferrisk::test {

class MemoryTree : public NetworkTree {
public:
    struct Entry {
        Node parent = kNoNode;
        std::string caption;
        std::int32_t stateImage = 0;
        bool hasChildren = false;
        std::unique_ptr<TNetworkItem> item;
        std::vector<Node> children;
    };

    Node AddNode(Node parent, const std::string& caption, std::int32_t stateImage, bool hasChildren,
                 std::unique_ptr<TNetworkItem> item) override {
        const Node node = static_cast<Node>(nodes.size());
        nodes.push_back({parent, caption, stateImage, hasChildren, std::move(item), {}});
        (parent == kNoNode ? top : nodes[static_cast<std::size_t>(parent)].children)
            .push_back(node);
        return node;
    }
    std::string Caption(Node node) const override { return at(node).caption; }
    TNetworkItem* Item(Node node) override { return at(node).item.get(); }
    void SortChildren(Node node) override {
        auto& children = nodes[static_cast<std::size_t>(node)].children;
        std::stable_sort(children.begin(), children.end(),
                         [&](Node a, Node b) { return at(a).caption < at(b).caption; });
    }

    const Entry& at(Node node) const { return nodes[static_cast<std::size_t>(node)]; }
    /// Captions of the children of `node` (kNoNode: the top level), in order.
    std::vector<std::string> Captions(Node node) const {
        std::vector<std::string> out;
        for (const Node child : node == kNoNode ? top : at(node).children)
            out.push_back(at(child).caption);
        return out;
    }
    /// The first node with `caption` below `parent` (kNoNode: the top level), or kNoNode.
    Node Find(Node parent, const std::string& caption) const {
        for (const Node child : parent == kNoNode ? top : at(parent).children)
            if (at(child).caption == caption)
                return child;
        return kNoNode;
    }

    std::vector<Entry> nodes;
    std::vector<Node> top;
};

} // namespace ferrisk::test
