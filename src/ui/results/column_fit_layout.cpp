// ColumnFitLayout: columns that always fill the view.
#include "ui/results/column_fit_layout.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

namespace ferrisk {

// Parenting the layout to the view deletes it with the view; the header pointer is taken once, so
// the view must keep the same horizontal header.
ColumnFitLayout::ColumnFitLayout(QTableView* view, int fillColumn)
    : QObject(view), view_(view), header_(view->horizontalHeader()), fill_(fillColumn) {
    // Stretching the last section is off and every section is Interactive because Fit sets the
    // fill column's width itself, and a stretch mode in the header would contend with it.
    header_->setStretchLastSection(false);
    header_->setSectionsMovable(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    connect(header_, &QHeaderView::sectionResized, this, &ColumnFitLayout::sectionResized);
    // A column dragged to another place goes back at once: the columns keep their order.
    connect(header_, &QHeaderView::sectionMoved, this, [this](int logical, int, int) {
        if (adjusting_)
            return;
        adjusting_ = true;
        // Moving the section back to the visual place equal to its logical number restores the
        // logical order. The move fires sectionMoved again, and adjusting_ makes that second call
        // return at once.
        header_->moveSection(header_->visualIndex(logical), logical);
        adjusting_ = false;
    });
    // The filter watches the viewport, not the view, because the viewport's width is the width the
    // columns must fill.
    view_->viewport()->installEventFilter(this);
}

bool ColumnFitLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        Fit();
    // The event is always passed on, never swallowed, so the viewport still handles its own
    // resize.
    return QObject::eventFilter(watched, event);
}

int ColumnFitLayout::nextVisible(int column) const {
    // Walks the visual places to the right of `column` and skips hidden sections. It gives -1 when
    // `column` is the last visible one; the drag then changes only that column, and Fit absorbs
    // the difference.
    for (int visual = header_->visualIndex(column) + 1; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void ColumnFitLayout::Fit() {
    // Fit is also called from sectionResized while adjusting_ is already set. Only the outermost
    // call clears the flag, so the resizeSection below never re-enters sectionResized.
    const bool outer = !adjusting_;
    adjusting_ = true;
    int others = 0;
    for (int c = 0; c < header_->count(); ++c)
        if (c != fill_ && !header_->isSectionHidden(c))
            others += header_->sectionSize(c);
    header_->resizeSection(
        fill_, std::max(header_->minimumSectionSize(), view_->viewport()->width() - others));
    if (outer)
        adjusting_ = false;
}

void ColumnFitLayout::sectionResized(int column, int oldSize, int newSize) {
    if (adjusting_)
        return;
    adjusting_ = true;
    const int neighbour = nextVisible(column);
    if (neighbour >= 0) {
        // For example, widening a column from 90 to 120 takes 30 from a neighbour of 70, leaving
        // 40. A neighbour of 25 would give -5, so the drag is undone.
        const int rest = header_->sectionSize(neighbour) - (newSize - oldSize);
        if (rest <= 0)
            header_->resizeSection(column, oldSize); // the neighbour would vanish: undo
        else
            header_->resizeSection(neighbour, rest);
    }
    // Runs after every handled drag so the fill column takes up whatever width the two changed
    // columns no longer cover.
    Fit();
    adjusting_ = false;
}

} // namespace ferrisk
