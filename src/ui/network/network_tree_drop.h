// Drops from the network tree: which drag sources are the tree of a TfrmNetworkTreeView, and the
// mime type such a drag carries.
#pragma once

class QMimeData;
class QObject;

namespace ferrisk {

class TfrmNetworkTreeView;

/// The network tree view whose tree control started a drag from `source`; null when the drag
/// came from anything else.
TfrmNetworkTreeView* NetworkTreeOfDragSource(QObject* source);

/// True when a drag from `source` carrying `data` holds nodes of a network tree: the tree's own
/// item data, from the tree control of a TfrmNetworkTreeView.
bool IsNetworkTreeDrag(const QMimeData* data, QObject* source);

} // namespace ferrisk
