// DropListView: a read-only list with whole-row selection that takes accepted drops.
#include "ui/common/drop_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>

namespace ferrisk {

// Set up as a flat report: no tree decoration or expanding, single whole-row selection, no
// editing, and a header that cannot be clicked, with the last column stretched.
DropListView::DropListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
}

// Drops are enabled on the viewport as well, because an item view's drag events arrive there. The
// handlers get no drop position, so the indicator between rows is hidden.
void DropListView::SetDropHandlers(AcceptFn accept, DropFn drop) {
    accept_ = std::move(accept);
    drop_ = std::move(drop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// The first mode is the one for a list without drop handlers. When SetDropHandlers was called
// before, the second call overrides it so that drops stay enabled whether or not the list drags
// its own rows.
void DropListView::SetDragSource(bool on) {
    setDragEnabled(on);
    setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    if (accept_) {
        // A drag source of its own rows that also takes drops from others.
        setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::DropOnly);
    }
}

// As a side effect this makes the first row current, so a later currentItem() agrees with what was
// returned.
QTreeWidgetItem* DropListView::CurrentOrFirst() {
    QTreeWidgetItem* item = currentItem();
    if (!item && topLevelItemCount() > 0) {
        item = topLevelItem(0);
        setCurrentItem(item);
    }
    return item;
}

QStringList DropListView::ColumnTexts(int column) const {
    QStringList texts;
    for (int i = 0; i < topLevelItemCount(); ++i)
        texts << topLevelItem(i)->text(column);
    return texts;
}

// Compares column 0 only. The first matching row wins, and when none matches the first row is
// chosen.
void DropListView::SetCurrentByData(int role, const QVariant& value) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, role) == value) {
            setCurrentItem(topLevelItem(i));
            return;
        }
    }
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
}

// On this flat list itemBelow and itemAbove give the next and previous rows.
QVariant DropListView::NeighbourData(QTreeWidgetItem* row, int role) const {
    const QTreeWidgetItem* neighbour = itemBelow(row);
    if (!neighbour)
        neighbour = itemAbove(row);
    return neighbour ? neighbour->data(0, role) : QVariant();
}

// Asking accept_ on enter and again on every move lets the cursor show a refused drag as not
// droppable over the whole list.
void DropListView::dragEnterEvent(QDragEnterEvent* event) {
    if (accept_ && accept_(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropListView::dragMoveEvent(QDragMoveEvent* event) {
    if (accept_ && accept_(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The drop is checked once more before anything is added. The event is accepted before drop_ runs,
// and nothing is added when no drop handler is set.
void DropListView::dropEvent(QDropEvent* event) {
    if (!accept_ || !accept_(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    // Copied, never moved: the source keeps its rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (drop_)
        drop_(event->mimeData(), event->source());
}

} // namespace ferrisk
