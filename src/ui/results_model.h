// ResultsModel: the results table seen as a Qt table model for the results grid. It is virtual:
// it keeps only the display order of the table's rows, so a million rows cost a few megabytes,
// and a batch of rows that a run appends is inserted with one beginInsertRows.
#pragma once

#include "catalogues/catalog_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrisk {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Grid columns, in their fixed order.
    enum Column { Filename = 0, Size, Date, Time, Attributes, Relevancy, ColumnCount };

    explicit ResultsModel(QObject* parent = nullptr);

    /// Shows `table` (a results table: DefineResultsTable), in table order; null shows nothing.
    void SetTable(CatalogTable* table);
    CatalogTable* Table() const { return table_; }
    /// Where the Size unit comes from (0 bytes, 1 KB, 2 MB); unset means bytes.
    void SetSizeUnitSource(std::function<int()> source) { sizeUnit_ = std::move(source); }
    /// The Size unit now in force.
    int SizeUnit() const { return sizeUnit_ ? sizeUnit_() : 0; }

    /// `count` rows were appended to the table, the first at table position `first`.
    void RowsAppended(int first, int count);
    /// Empties the table, detached from the view while it is emptied.
    void Clear();
    /// Closes the table (shutdown), detached from the view.
    void CloseTable();
    /// The table changed in a way the model was not told about: show it afresh, in table order.
    void Reload();

    /// Orders the rows by `column` (0 to 5): Size as numbers, Date and Time as times, the texts by
    /// the collation of the user's locale, with case; stable, so equal rows keep their order.
    void SortBy(int column, bool descending);

    /// Table position of the row shown at `viewRow` (-1 when out of range).
    int TableRow(int viewRow) const;
    /// The text a cell shows (as in the grid).
    QString CellText(int viewRow, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    /// Header text of a column ("Filename", "Size", "Date", "Time", "Attributes", "Relevancy").
    static QString ColumnHeader(int column);
    /// Replaces the header texts shown (six texts, in column order) and the alignment of one
    /// header; the task results window titles its columns its own way.
    void SetHeaders(const QStringList& headers);
    void SetHeaderAlignment(int column, Qt::Alignment alignment);
    /// Field of the results table behind a column.
    static const char* ColumnField(int column);

private:
    int fieldColumn(int column) const;

    CatalogTable* table_ = nullptr;
    std::vector<int> order_; // order_[viewRow] = table position
    std::function<int()> sizeUnit_;
    int fieldColumns_[ColumnCount] = {-1, -1, -1, -1, -1, -1};
    QStringList headers_; // empty: ColumnHeader()
    Qt::Alignment headerAlignment_[ColumnCount] = {};
};

} // namespace ferrisk
