// ResultsModel: the kept results seen as a Qt table model for the results grid. It is virtual:
// it keeps only the display order of the stored rows, so a million rows cost a few megabytes
// more than the store, and a batch of rows that a run appends is inserted with one
// beginInsertRows.
#pragma once

#include "engine/results/result_store.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace ferrisk {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Grid columns, in their fixed order. "Last seen" follows them only while the rows are
    /// answers from the file index (ShowLastSeen); ColumnCount counts the six others.
    enum Column {
        Filename = 0,
        Size,
        Date,
        Time,
        Attributes,
        Relevancy,
        ColumnCount,
        LastSeen = ColumnCount
    };

    explicit ResultsModel(QObject* parent = nullptr);

    /// Shows the rows of `store`, in stored order; null shows nothing.
    void SetStore(ResultStore* store);
    ResultStore* Store() const { return store_; }
    /// Where the Size unit comes from (0 bytes, 1 KB, 2 MB); unset means bytes.
    void SetSizeUnitSource(std::function<int()> source) { sizeUnit_ = std::move(source); }
    /// The Size unit now in force.
    int SizeUnit() const { return sizeUnit_ ? sizeUnit_() : 0; }

    /// Shows or hides the "Last seen" column: when the folder of each row's file was last
    /// listed, for answers from the file index. Hiding it forgets the times. Emptying the rows,
    /// binding another store or showing it afresh hides it too.
    void ShowLastSeen(bool on);
    bool LastSeenShown() const { return lastSeenShown_; }
    /// The last-seen times (seconds since 1970) of the rows appended next, in stored order.
    void AddLastSeen(const std::vector<std::int64_t>& seen);

    /// `count` rows were appended to the store, the first at stored position `first`.
    void RowsAppended(int first, int count);
    /// Empties the store, detached from the view while it is emptied.
    void Clear();
    /// The store changed in a way the model was not told about: show it afresh, in stored order.
    void Reload();

    /// Orders the rows by `column` (0 to 5, and LastSeen while it shows): Size as numbers, Date,
    /// Time and Last seen as times, the texts by the collation of the user's locale, with case;
    /// stable, so equal rows keep their order.
    void SortBy(int column, bool descending);

    /// Stored position of the row shown at `viewRow` (-1 when out of range).
    int TableRow(int viewRow) const;
    /// The text a cell shows (as in the grid).
    QString CellText(int viewRow, int column) const;
    /// What the row shown at `viewRow` names (ResultStore::Location): a file, or an entry of an
    /// archive by its place in it; an empty file name when out of range.
    ItemLocation Location(int viewRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Rows dragged out of the grid into a file manager or a mail: "text/uri-list" with the
    // address of each result (ResultUrl) and "text/plain" with their names, one a line, in the
    // order the rows are shown; results that every action skips are left out, and so are
    // entries of archives, which have no address of their own.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    /// Header text of a column ("Filename", "Size", "Date", "Time", "Attributes", "Relevancy").
    static QString ColumnHeader(int column);
    /// Replaces the header texts shown (six texts, in column order) and the alignment of one
    /// header; the task results window titles its columns its own way.
    void SetHeaders(const QStringList& headers);
    void SetHeaderAlignment(int column, Qt::Alignment alignment);
    /// Stored column behind a grid column.
    static ResultColumn StoredColumn(int column);

private:
    ResultStore* store_ = nullptr;
    std::vector<int> order_; // order_[viewRow] = stored position
    std::function<int()> sizeUnit_;
    QStringList headers_; // empty: ColumnHeader()
    Qt::Alignment headerAlignment_[ColumnCount] = {};
    bool lastSeenShown_ = false;
    std::vector<std::int64_t> lastSeen_; // by stored position
    void dropLastSeen(); // within a model reset
};

} // namespace ferrisk
