// ColumnFitLayout: keeps the columns of a table view filling its width. One column (the file
// name) takes whatever width the others leave when the view is resized; a border the user drags
// trades width with the column to its right, so the two keep their joint width; columns cannot
// be dragged to another place.
#pragma once

#include <QObject>

class QHeaderView;
class QTableView;

namespace ferrisk {

class ColumnFitLayout : public QObject {
    Q_OBJECT
public:
    /// Lays out `view`'s columns from now on; `fillColumn` is the one that fills. The layout is a
    /// child of the view.
    ColumnFitLayout(QTableView* view, int fillColumn);

    /// Gives the fill column the width the other visible columns leave (at least the header's
    /// minimum section size).
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionResized(int column, int oldSize, int newSize);
    int nextVisible(int column) const;

    QTableView* view_;
    QHeaderView* header_;
    int fill_;
    bool adjusting_ = false;
};

} // namespace ferrisk
