// DropListView: a report list (one row per entry, several columns) that takes drops from another
// view; the dialog that owns it decides which sources it accepts and what a drop adds.
#pragma once

#include <QTreeWidget>

#include <functional>

class QMimeData;

namespace ferrisk {

class DropListView : public QTreeWidget {
    Q_OBJECT
public:
    /// Whether a drag from `source` carrying `data` may be dropped here.
    using AcceptFn = std::function<bool(const QMimeData* data, QObject* source)>;
    /// What a drop from `source` does.
    using DropFn = std::function<void(const QMimeData* data, QObject* source)>;

    explicit DropListView(QWidget* parent = nullptr);

    /// Sets the handlers; without them nothing is dropped.
    void SetDropHandlers(AcceptFn accept, DropFn drop);
    /// The list as a drag source of its own rows.
    void SetDragSource(bool on);

    /// The current row, or, when none, the first row made current; null for an empty list.
    QTreeWidgetItem* CurrentOrFirst();
    /// Texts of column `column` of every row, in order.
    QStringList ColumnTexts(int column) const;
    /// Makes current the row whose column 0 holds `value` under `role`, else the first row;
    /// nothing for an empty list. Lists refilled after a change keep their place so.
    void SetCurrentByData(int role, const QVariant& value);
    /// The data under `role` of the row after `row`, or before it when `row` is the last one;
    /// invalid when `row` is alone. The row that becomes current when `row` goes.
    QVariant NeighbourData(QTreeWidgetItem* row, int role) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AcceptFn accept_;
    DropFn drop_;
};

} // namespace ferrisk
