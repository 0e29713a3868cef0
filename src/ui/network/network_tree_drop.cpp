// Drops from the network tree.
#include "ui/network/network_tree_drop.h"

#include "ui/network/frm_network_tree_view.h"

#include <QMimeData>
#include <QTreeWidget>

namespace ferrisk {

TfrmNetworkTreeView* NetworkTreeOfDragSource(QObject* source) {
    auto* tree = qobject_cast<QTreeWidget*>(source);
    if (!tree)
        return nullptr;
    for (QObject* o = tree->parent(); o; o = o->parent())
        if (auto* view = qobject_cast<TfrmNetworkTreeView*>(o))
            return &view->Tree() == tree ? view : nullptr;
    return nullptr;
}

bool IsNetworkTreeDrag(const QMimeData* data, QObject* source) {
    // The tree drags its nodes with the item views' own format; the nodes dragged are the
    // selected ones.
    return data && data->hasFormat("application/x-qabstractitemmodeldatalist") &&
           NetworkTreeOfDragSource(source) != nullptr;
}

} // namespace ferrisk
