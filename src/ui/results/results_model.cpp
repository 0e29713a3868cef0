// ResultsModel: display texts, alignment, icons and ordering of result rows.
#include "ui/results/results_model.h"

#include "catalogues/date_time.h"
#include "engine/results/result_order.h"
#include "ui/common/qt_date_time.h"
#include "ui/results/file_icon_cache.h"
#include "ui/results/format_size_text.h"
#include "ui/results/result_locations.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>

namespace ferrisk {
namespace {

// Indexed by the Column enum, so the order must stay Filename, Size, Date, Time, Attributes,
// Relevancy; ColumnHeader hands these out for columns 0 to 5.
const char* const kHeaders[] = {"Filename", "Size", "Date", "Time", "Attributes", "Relevancy"};
// The store's column behind each grid column, in the same order; the Attributes grid column reads
// ResultColumn::Attr. SortBy's text branch uses it to pick which texts to rank.
const ResultColumn kStored[] = {ResultColumn::Filename, ResultColumn::Size, ResultColumn::Date,
                                ResultColumn::Time,     ResultColumn::Attr, ResultColumn::Relevancy};

// Ranks of collation keys: equal keys share a rank, and ranks follow the keys' order.
std::vector<std::uint32_t> ranksOf(const std::vector<QCollatorSortKey>& keys) {
    // Positions 0 to n-1 sorted by their keys. For keys "b", "a", "b" this gives 1, 0, 2 (the two
    // "b" keys may come in either order, since std::sort is not stable).
    std::vector<std::uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> ranks(keys.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        // The rank goes up only where a key differs from the one before it in sorted order. For
        // "b", "a", "b": "a" gets 0, both "b" get 1, so ranks are [1, 0, 1].
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0)
            ++rank;
        ranks[byKey[i]] = rank;
    }
    return ranks;
}

// The rank of each stored row's text in `column` by the collation of the user's locale, with
// case. Sorting by ranks sorts the rows by text.
std::vector<std::uint32_t> textRanks(const ResultStore& store, ResultColumn column) {
    const int rows = store.Count();
    if (column == ResultColumn::Filename) {
        // Every path has a key of its own: the engine makes them in one block of memory, with
        // the collation QCollator uses for the user's locale.
        const QLocale locale;
        // In the C locale an empty collation name is passed; otherwise the BCP 47 name with '-'
        // turned into '_', so "en-GB" becomes "en_GB".
        return PathRanks(store, locale.language() == QLocale::C
                                    ? std::string()
                                    : locale.bcp47Name().replace('-', '_').toStdString());
    }
    // Default-constructed, it collates for the default locale.
    QCollator c; // the user's locale
    c.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QCollatorSortKey> keys;
    // Attribute letters and relevancies are a few texts, each stored once: rank those.
    auto textOf = [&](int row) -> const std::string& {
        // A reference into the store. The map below keys on its address, so rows that share one
        // stored text object get a single sort key.
        return column == ResultColumn::Attr ? store.Attr(row) : store.Relevancy(row);
    };
    // Maps a text's address to its index in keys. Equal texts at different addresses get separate
    // keys, but ranksOf still gives them one rank because their keys compare equal.
    std::unordered_map<const std::string*, std::uint32_t> distinct;
    // emplace succeeds only the first time an address is seen, and keys.size() just before the
    // push is that text's index.
    for (int row = 0; row < rows; ++row)
        if (const std::string& text = textOf(row); distinct.emplace(&text, keys.size()).second)
            keys.push_back(c.sortKey(QString::fromStdString(text)));
    // One rank per distinct text; each row then looks up its text's rank.
    const std::vector<std::uint32_t> distinctRanks = ranksOf(keys);
    std::vector<std::uint32_t> ranks(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        ranks[static_cast<std::size_t>(row)] = distinctRanks[distinct[&textOf(row)]];
    return ranks;
}

} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Empty for a column outside 0 to 5, LastSeen included.
QString ResultsModel::ColumnHeader(int column) {
    return column >= 0 && column < ColumnCount ? QString(kHeaders[column]) : QString();
}

// A column out of range falls back to Filename.
ResultColumn ResultsModel::StoredColumn(int column) {
    return column >= 0 && column < ColumnCount ? kStored[column] : ResultColumn::Filename;
}

void ResultsModel::dropLastSeen() {
    lastSeenShown_ = false;
    lastSeen_.clear();
}

// Leaves early when nothing changes, so no empty insert or remove is announced.
void ResultsModel::ShowLastSeen(bool on) {
    if (on == lastSeenShown_)
        return;
    if (on) {
        // LastSeen equals ColumnCount, so the new column is index 6. The flag is set between begin
        // and end so that columnCount reports seven afterwards.
        beginInsertColumns({}, LastSeen, LastSeen);
        lastSeenShown_ = true;
        endInsertColumns();
    } else {
        // The times are dropped while the removal is under way, so no view reads the column after
        // it is gone.
        beginRemoveColumns({}, LastSeen, LastSeen);
        dropLastSeen();
        endRemoveColumns();
    }
}

// Resizing to the store's row count first lines the new times up with the rows appended next. For
// example, with 10 stored rows and 4 times, 6 zeros are padded in and the new times start at
// position 10. Zeros show as empty cells. Without a store, the times are appended as they come.
void ResultsModel::AddLastSeen(const std::vector<std::int64_t>& seen) {
    if (store_)
        lastSeen_.resize(static_cast<std::size_t>(store_->Count()));
    lastSeen_.insert(lastSeen_.end(), seen.begin(), seen.end());
}

// Inside the reset: any last-seen column is dropped, and the order becomes the identity 0..n-1. A
// null store shows no rows.
void ResultsModel::SetStore(ResultStore* store) {
    beginResetModel();
    dropLastSeen();
    store_ = store;
    order_.resize(store_ ? static_cast<std::size_t>(store_->Count()) : 0);
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

// Goes through SetStore, so it also hides the last-seen column and forgets any sort.
void ResultsModel::Reload() {
    SetStore(store_);
}

// New rows go at the end of the view whatever the current sort. With 100 rows shown, first=100 and
// count=5, view rows 100 to 104 show stored rows 100 to 104.
void ResultsModel::RowsAppended(int first, int count) {
    if (!store_ || count <= 0)
        return;
    const int shown = static_cast<int>(order_.size());
    beginInsertRows({}, shown, shown + count - 1);
    order_.reserve(order_.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order_.push_back(first + i);
    endInsertRows();
}

// The store is emptied inside the reset, so no view reads rows while they disappear.
void ResultsModel::Clear() {
    beginResetModel();
    dropLastSeen();
    if (store_)
        store_->Clear();
    order_.clear();
    endResetModel();
}

// A view row out of range, or no store, gives a default ItemLocation.
ItemLocation ResultsModel::Location(int viewRow) const {
    const int row = TableRow(viewRow);
    if (!store_ || row < 0)
        return {};
    return store_->Location(row);
}

int ResultsModel::TableRow(int viewRow) const {
    return viewRow >= 0 && viewRow < static_cast<int>(order_.size())
               ? order_[static_cast<std::size_t>(viewRow)]
               : -1;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

// Six columns, or seven while the last-seen column is shown; a valid parent has no children.
int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + (lastSeenShown_ ? 1 : 0);
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    // Only real cells can be dragged.
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList ResultsModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

Qt::DropActions ResultsModel::supportedDragActions() const {
    return Qt::CopyAction;
}

QMimeData* ResultsModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row comes once per column; each is taken once, in the order shown.
    std::set<int> viewRows;
    // The std::set drops the repeats a row gets from its columns and sorts the view rows
    // ascending, so the result follows the order shown, not the selection order.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.model() == this)
            viewRows.insert(index.row());
    QList<QUrl> urls;
    QStringList names;
    for (const int viewRow : viewRows) {
        // An entry of an archive has no address: a file manager given the archive's would copy
        // the whole archive. Open and Copy take the entry out of the archive instead.
        if (Location(viewRow).IsEntry())
            continue;
        const QString name = CellText(viewRow, Filename);
        // ResultUrl is empty for an empty name and for a skipped result, and such rows are left
        // out.
        const QUrl url = ResultUrl(name);
        if (url.isEmpty())
            continue;
        urls.push_back(url);
        names.push_back(name);
    }
    // Returns no data when every row was left out.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    // One name a line, matching the URL list entry for entry.
    data->setText(names.join('\n'));
    return data;
}

QString ResultsModel::CellText(int viewRow, int column) const {
    const int row = TableRow(viewRow);
    // Checks against columnCount(), so LastSeen is a valid column only while it is shown.
    if (!store_ || row < 0 || column < 0 || column >= columnCount())
        return {};
    switch (column) {
    case LastSeen: {
        const auto at = static_cast<std::size_t>(row);
        // lastSeen_ is indexed by stored position; rows it does not reach, and times of zero or
        // less, show empty.
        if (at >= lastSeen_.size() || lastSeen_[at] <= 0)
            return {};
        // Seconds since 1970, shown in local time as date, a space, then time.
        const QDateTime seen = QDateTime::fromSecsSinceEpoch(lastSeen_[at]);
        return LocaleDateText(seen.date()) + " " + LocaleTimeText(seen.time());
    }
    case Filename:
        return QString::fromStdString(store_->Filename(row));
    case Size:
        return FormatSizeText(store_->Size(row), SizeUnit());
    case Date: {
        // A row without a date shows an empty cell; the same holds for Time.
        const auto t = store_->Date(row);
        if (!t)
            return {};
        return LocaleDateText(ToQDate(*t));
    }
    case Time: {
        const auto t = store_->Time(row);
        if (!t)
            return {};
        return LocaleTimeText(ToQTime(*t));
    }
    case Attributes:
        return QString::fromStdString(store_->Attr(row));
    // The only column left here is Relevancy.
    default:
        return QString::fromStdString(store_->Relevancy(row));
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
        case LastSeen:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Attributes:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    // Only the Filename column gets an icon, and only for a name that is not blank.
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
    // With fewer than six texts, the rest fall back to ColumnHeader (see headerData).
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ResultsModel::SetHeaderAlignment(int column, Qt::Alignment alignment) {
    // The last-seen column cannot be given its own header alignment.
    if (column < 0 || column >= ColumnCount)
        return;
    headerAlignment_[column] = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // An alignment left at Qt::Alignment() counts as unset and falls through to the default, which
    // is no value.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 &&
        section < ColumnCount && headerAlignment_[section] != Qt::Alignment())
        return QVariant::fromValue(headerAlignment_[section]);
    if (role != Qt::DisplayRole)
        return {};
    // The last-seen header always reads "Last seen", whatever SetHeaders gave.
    if (orientation == Qt::Horizontal && section == LastSeen && lastSeenShown_)
        return QStringLiteral("Last seen");
    if (orientation == Qt::Horizontal)
        return section < headers_.size() ? headers_[section] : ColumnHeader(section);
    // Vertical headers show 1-based row numbers.
    return section + 1;
}

void ResultsModel::SortBy(int column, bool descending) {
    if (!store_ || column < 0 || column >= columnCount())
        return;
    // Sorting starts from the order shown, so rows equal in this column keep the previous sort's
    // order.
    std::vector<int> order = order_;
    const std::size_t rows = static_cast<std::size_t>(store_->Count());
    // When the shown order no longer matches the store's row count, the sort starts from stored
    // order instead of the order shown.
    if (order.size() != rows) {
        order.resize(rows);
        std::iota(order.begin(), order.end(), 0);
    }
    // Every comparison is a comparison of plain keys, one per stored row.
    auto sortWith = [&](auto key) {
        using Key = decltype(key(0));
        // Each key is computed once per stored row, indexed by stored position, so a comparison
        // never goes back to the store.
        std::vector<Key> keys(rows);
        for (std::size_t row = 0; row < rows; ++row)
            keys[row] = key(static_cast<int>(row));
        auto less = [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
        };
        // Descending swaps the arguments, not the result, so the stable sort still keeps tied rows
        // in their previous order.
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    };
    switch (column) {
    case Size:
        // A missing size counts as INT64_MIN, so it sorts before every real size when ascending.
        sortWith([&](int row) { return store_->Size(row).value_or(INT64_MIN); });
        break;
    case Date:
        // A missing date or time counts as -1e300, below any real value.
        sortWith([&](int row) { return store_->Date(row).value_or(-1e300); });
        break;
    case Time:
        sortWith([&](int row) { return store_->Time(row).value_or(-1e300); });
        break;
    case LastSeen:
        sortWith([&](int row) {
            const auto at = static_cast<std::size_t>(row);
            // Rows without a last-seen time sort as 0.
            return at < lastSeen_.size() ? lastSeen_[at] : std::int64_t{0};
        });
        break;
    default: {
        // Filename, Attributes and Relevancy sort by rank, so each comparison is an integer
        // comparison.
        const std::vector<std::uint32_t> ranks = textRanks(*store_, StoredColumn(column));
        sortWith([&](int row) { return ranks[static_cast<std::size_t>(row)]; });
    }
    }
    // Any row may have moved, so the whole model is reset rather than sending row moves.
    beginResetModel();
    order_ = std::move(order);
    endResetModel();
}

} // namespace ferrisk
