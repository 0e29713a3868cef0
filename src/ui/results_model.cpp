// ResultsModel: display texts, alignment, icons and ordering of result rows.
#include "ui/results_model.h"

#include "catalogues/date_time.h"
#include "ui/file_icon_cache.h"
#include "ui/format_size_text.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <numeric>

namespace ferrisk {
namespace {

// The table field behind each grid column, in Column order; SetTable resolves them to field
// indices.
const char* const kFields[] = {"Filename", "Size", "ADate", "ATime", "Attr", "Relevancy"};
const char* const kHeaders[] = {"Filename", "Size", "Date", "Time", "Attributes", "Relevancy"};

// A value holding any other alternative gives an empty text; integerOf and timeOf likewise give
// nullopt.
QString textOf(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return QString::fromStdString(*s);
    return {};
}

std::optional<std::int64_t> integerOf(const FieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    return std::nullopt;
}

std::optional<double> timeOf(const FieldValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    return std::nullopt;
}

} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ResultsModel::ColumnHeader(int column) {
    return column >= 0 && column < ColumnCount ? QString(kHeaders[column]) : QString();
}

const char* ResultsModel::ColumnField(int column) {
    return column >= 0 && column < ColumnCount ? kFields[column] : "";
}

// Field indices are looked up once per table and kept for CellText and SortBy. Rows are shown only
// while the table is open, in record order.
void ResultsModel::SetTable(CatalogTable* table) {
    beginResetModel();
    table_ = table;
    for (int c = 0; c < ColumnCount; ++c)
        fieldColumns_[c] = table_ ? table_->fieldIndex(kFields[c]) : -1;
    order_.resize(table_ && table_->isOpen() ? static_cast<std::size_t>(table_->recordCount()) : 0);
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

void ResultsModel::Reload() {
    SetTable(table_);
}

// A column out of range gives -1, and CellText and SortBy treat any negative field as nothing to
// show or sort.
int ResultsModel::fieldColumn(int column) const {
    return column >= 0 && column < ColumnCount ? fieldColumns_[column] : -1;
}

// Appended records go at the end of the view, whatever the current sort.
void ResultsModel::RowsAppended(int first, int count) {
    if (!table_ || count <= 0)
        return;
    const int shown = static_cast<int>(order_.size());
    beginInsertRows({}, shown, shown + count - 1);
    order_.reserve(order_.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order_.push_back(first + i);
    endInsertRows();
}

void ResultsModel::Clear() {
    beginResetModel();
    // The table is emptied only when it is open; the view is emptied either way.
    if (table_ && table_->isOpen())
        table_->emptyTable();
    order_.clear();
    endResetModel();
}

// Closes the table and shows no rows; the field indices stay as they were until SetTable is called
// again.
void ResultsModel::CloseTable() {
    beginResetModel();
    if (table_)
        table_->close();
    order_.clear();
    endResetModel();
}

int ResultsModel::TableRow(int viewRow) const {
    return viewRow >= 0 && viewRow < static_cast<int>(order_.size())
               ? order_[static_cast<std::size_t>(viewRow)]
               : -1;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ResultsModel::CellText(int viewRow, int column) const {
    const int row = TableRow(viewRow);
    const int field = fieldColumn(column);
    // A missing table, a view row out of range, or a column without a field shows an empty cell.
    if (!table_ || row < 0 || field < 0)
        return {};
    const FieldValue& value = table_->valueAt(row, field);
    switch (column) {
    case Size:
        return FormatSizeText(integerOf(value), SizeUnit());
    case Date: {
        const auto t = timeOf(value);
        if (!t)
            return {};
        // The stored double is split into calendar parts and shown in the locale's short date
        // format.
        const DateParts d = DecodeDate(*t);
        return QLocale().toString(QDate(d.year, d.month, d.day), QLocale::ShortFormat);
    }
    case Time: {
        const auto t = timeOf(value);
        if (!t)
            return {};
        const TimeParts p = DecodeTime(*t);
        // Times always use a fixed 24-hour "HH:mm:ss", whatever the locale.
        return QTime(p.hour, p.minute, p.second).toString("HH:mm:ss");
    }
    default:
        // Filename, Attributes and Relevancy show the stored text; a non-text value shows empty.
        return textOf(value);
    }
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case Size:
        case Date:
        case Time:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Attributes:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::DecorationRole:
        if (index.column() == Filename) {
            const QString name = CellText(index.row(), Filename);
            if (!name.trimmed().isEmpty())
                return FileIconCache::Instance().IconForFile(name);
        }
        return {};
    default:
        return {};
    }
}

void ResultsModel::SetHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ResultsModel::SetHeaderAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= ColumnCount)
        return;
    headerAlignment_[column] = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 &&
        section < ColumnCount && headerAlignment_[section] != Qt::Alignment())
        return QVariant::fromValue(headerAlignment_[section]);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < headers_.size() ? headers_[section] : ColumnHeader(section);
    return section + 1;
}

void ResultsModel::SortBy(int column, bool descending) {
    const int field = fieldColumn(column);
    // Sorting needs an open table and a column with a field; otherwise the order stays as it is.
    if (!table_ || !table_->isOpen() || field < 0)
        return;
    // Sorting starts from the order shown, so rows equal in this column keep the previous sort's
    // order.
    std::vector<int> order = order_;
    // When the record count no longer matches the shown order, the sort starts from record order.
    if (order.size() != static_cast<std::size_t>(table_->recordCount())) {
        order.resize(static_cast<std::size_t>(table_->recordCount()));
        std::iota(order.begin(), order.end(), 0);
    }
    const std::size_t rows = order.size();
    auto sortWith = [&](auto key) {
        using Key = decltype(key(0));
        std::vector<Key> keys(rows); // indexed by table position
        for (std::size_t row = 0; row < rows; ++row)
            keys[row] = key(static_cast<int>(row));
        auto less = [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
        };
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    };
    if (column == Size) {
        // A non-integer size counts as INT64_MIN and sorts first when ascending.
        sortWith(
            [&](int row) { return integerOf(table_->valueAt(row, field)).value_or(INT64_MIN); });
    } else if (column == Date || column == Time) {
        // Date and Time both read a double field, and a missing value counts as -1e300.
        sortWith([&](int row) { return timeOf(table_->valueAt(row, field)).value_or(-1e300); });
    } else {
        QCollator collator; // the user's locale
        collator.setCaseSensitivity(Qt::CaseSensitive);
        // One sort key per row makes each comparison a plain byte comparison.
        std::vector<QCollatorSortKey> keys; // indexed by table position
        // One key per record, with no sharing between equal texts, so building the keys costs one
        // collation per row.
        keys.reserve(rows);
        for (std::size_t row = 0; row < rows; ++row)
            keys.push_back(collator.sortKey(textOf(table_->valueAt(static_cast<int>(row), field))));
        auto less = [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
        };
        // Descending swaps the comparison's arguments, so equal rows keep their previous order.
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    }
    // A full reset, since any row may have moved.
    beginResetModel();
    order_ = std::move(order);
    endResetModel();
}

} // namespace ferrisk
