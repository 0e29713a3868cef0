// The results grid: its model over the results table, sorting with ColumnSortState, showing and
// hiding columns, the menus' enabling rules, Clear, and the file icon cache.
#include "engine/results/results_table.h"
#include "ui/results/file_icon_cache.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QCollator>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// Only name, size and relevancy vary; fill gives every row the same stamp and attribute "A".
struct Row {
    const char* name;
    std::int64_t size;
    const char* relevancy;
};

void fill(ResultStore& table, std::initializer_list<Row> rows) {
    for (const Row& r : rows)
        table.Append({r.name, r.size, EncodeDateTime({2024, 3, 15}, {10, 30, 0}), "A", r.relevancy, {}, {}});
}

// The model's shown text of column c, top row first, which is the order after any sort.
QStringList column(const ResultsModel& model, int c) {
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.CellText(r, c);
    return texts;
}

// Separators are skipped; captions keep their & markers, and the expected lists include them.
QStringList enabledItems(QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            items << a->text();
    return items;
}

} // namespace

class ResultsGridTest : public QObject {
    Q_OBJECT
    ResultStore table_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TfrmGrid> grid_;

private slots:
    void init() {
        table_ = ResultStore();
        prompts_ = ScriptedPrompts();
        grid_ = std::make_unique<TfrmGrid>(prompts_);
        grid_->SetStore(&table_);
    }
    void cleanup() { grid_.reset(); }

    void headersAndAlignment() {
        const ResultsModel& m = grid_->Model();
        QStringList headers;
        for (int c = 0; c < m.columnCount(); ++c)
            headers << m.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 QStringList({"Filename", "Size", "Date", "Time", "Attributes", "Relevancy"}));
        fill(table_, {{"/x/a.txt", 5, "45%"}});
        grid_->Model().Reload();
        // The vertical flags are masked out, so only left, right or centre is compared.
        auto align = [&](int c) {
            return m.data(m.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align(0), Qt::AlignLeft);
        QCOMPARE(align(1), Qt::AlignRight);
        QCOMPARE(align(2), Qt::AlignRight);
        QCOMPARE(align(3), Qt::AlignRight);
        QCOMPARE(align(4), Qt::AlignHCenter);
        QCOMPARE(align(5), Qt::AlignLeft);
        QCOMPARE(m.CellText(0, ResultsModel::Time), QString("10:30:00"));
        QCOMPARE(m.CellText(0, ResultsModel::Attributes), QString("A"));
    }

    void sizeUsesTheConfiguredUnit() {
        fill(table_, {{"/x/big", 3221225472, ""}});
        grid_->Model().Reload();
        int unit = 0;
        // The source is called again for each cell, so changing unit afterwards changes the next
        // CellText.
        grid_->SetSizeUnitSource([&] { return unit; });
        QCOMPARE(grid_->Model().CellText(0, ResultsModel::Size), QString("3221225472"));
        unit = 2;
        // 3221225472 / 1024 / 1024 = 3072, so unit 2 reads as MB; only the start is checked, which
        // leaves the suffix and decimals free.
        QVERIFY(grid_->Model().CellText(0, ResultsModel::Size).startsWith("3072"));
    }

    // A column's first sort is descending, and each later sort of that column reverses it.
    void sortingAlternatesFromDescending() {
        fill(table_, {{"/x/b", 20, ""}, {"/x/a", 5, ""}, {"/x/c", 300, ""}});
        grid_->Model().Reload();
        grid_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(grid_->Model(), 1), QStringList({"300", "20", "5"}));
        grid_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(grid_->Model(), 1), QStringList({"5", "20", "300"}));
        grid_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(grid_->Model(), 1), QStringList({"300", "20", "5"}));
        // Each column keeps its own flag.
        grid_->SortColumn(ResultsModel::Filename);
        // Filename's first sort is descending too, although Size has already been sorted three
        // times.
        QCOMPARE(column(grid_->Model(), 0), QStringList({"/x/c", "/x/b", "/x/a"}));
        grid_->SortState().Clear();
        // After the state is cleared, Size starts descending again.
        grid_->SortColumn(ResultsModel::Size);
        QCOMPARE(column(grid_->Model(), 1), QStringList({"300", "20", "5"}));
    }

    void relevancySortsAsText() {
        fill(table_, {{"/x/a", 1, "45%"}, {"/x/b", 1, "100%"}, {"/x/c", 1, "--"}});
        grid_->Model().Reload();
        grid_->SortColumn(ResultsModel::Relevancy); // descending
        grid_->SortColumn(ResultsModel::Relevancy); // ascending
        const QStringList sorted = column(grid_->Model(), 5);
        // As text, "100%" comes before "45%" because '1' sorts before '4', which by number would
        // be the other way round.
        QVERIFY(sorted.indexOf("100%") < sorted.indexOf("45%"));
    }

    void headerClickSorts() {
        fill(table_, {{"/x/a", 1, ""}, {"/x/b", 2, ""}});
        grid_->Model().Reload();
        // The grid is shown so that the header has real geometry to click.
        grid_->show();
        QHeaderView* header = grid_->Grid().horizontalHeader();
        // The click lands 5 pixels into section 1 (Size), halfway down; one click sorts
        // descending, so 2 comes before 1.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(column(grid_->Model(), 1), QStringList({"2", "1"}));
    }

    void showAndHideColumns() {
        grid_->HideColumn(ResultsModel::Size);
        grid_->HideColumn(ResultsModel::Date);
        QVERIFY(!grid_->ColumnVisible(1));
        QVERIFY(!grid_->ColumnVisible(2));
        QVERIFY(grid_->ColumnVisible(3));
        // Filename stays visible whatever is hidden.
        grid_->HideColumn(ResultsModel::Filename); // cannot be hidden
        QVERIFY(grid_->ColumnVisible(0));
        grid_->ShowColumn(ResultsModel::Size);
        QVERIFY(grid_->ColumnVisible(1));
        grid_->HideAllExceptFileName();
        for (int c = 1; c < 6; ++c)
            QVERIFY(!grid_->ColumnVisible(c));
        QVERIFY(grid_->ColumnVisible(0));
        grid_->ShowAll();
        for (int c = 0; c < 6; ++c)
            QVERIFY(grid_->ColumnVisible(c));
    }

    void menusFollowTheRows() {
        // With no rows only loading is enabled, and the show/hide menu shows just its no-results
        // item.
        QCOMPARE(enabledItems(grid_->ContextMenu()), QStringList({"&Load Search Results"}));
        QMenu* dropDown = grid_->ShowHideMenu();
        QStringList visible;
        for (QAction* a : dropDown->actions())
            if (a->isVisible())
                visible << a->text();
        QCOMPARE(visible, QStringList({"NO SEARCH RESULTS AVAILABLE"}));
        QCOMPARE(enabledItems(grid_->LoadSaveMenu()), QStringList({"&Load Search Results"}));

        fill(table_, {{"/x/a", 1, ""}});
        grid_->Model().Reload();
        // With one row, every item of the context menu is enabled.
        QCOMPARE(enabledItems(grid_->ContextMenu()).size(), grid_->ContextMenu()->actions().size());
        visible.clear();
        for (QAction* a : grid_->ShowHideMenu()->actions())
            if (a->isVisible())
                visible << a->text();
        QCOMPARE(visible, QStringList({"S&how columns...", "&Sort result by..."}));
        QCOMPARE(enabledItems(grid_->LoadSaveMenu()),
                 QStringList({"&Load Search Results", "&Save Search Results"}));
    }

    void clearAsksFirst() {
        grid_->ClearResults();
        QCOMPARE(prompts_.Captions(), QStringList({"No Search Results"}));
        QCOMPARE(prompts_.asked[0].text, QString("There is no search results available!\r"));

        fill(table_, {{"/x/a", 1, ""}, {"/x/b", 1, ""}});
        grid_->Model().Reload();
        // The first answer, no, keeps both rows; the second, yes, empties both the model and the
        // store.
        prompts_.yesNo = {1, 0};
        grid_->ClearResults();
        QCOMPARE(prompts_.asked.back().text,
                 QString("Are you sure you want to clear all search data?\r"));
        QCOMPARE(prompts_.asked.back().caption, QString("Clear Search Data"));
        QCOMPARE(grid_->Model().rowCount(), 2);
        grid_->ClearResults();
        QCOMPARE(grid_->Model().rowCount(), 0);
        QCOMPARE(table_.Count(), 0);
    }

    // The grid's own path order is the order QCollator gives in the user's locale.
    void filenamesSortAsTheLocaleCollates() {
        // The names set umlauts, ß against ss, upper against lower case, a space, a hyphen, digits
        // and a share path against each other, where locales differ.
        const QStringList paths = {"/x/Äpfel.txt", "/x/apfel.txt", "/x/b/a.txt", "/x/B.txt",
                                   "\\\\PC\\s\\z",  "/x/ß.txt",    "/x/ss.txt",  "/x/a-b.txt",
                                   "/x/a b.txt",   "/x/ab.txt",    "/x/10.txt",  "/x/9.txt"};
        for (const char* name : {"de_DE", "sv_SE", "C"}) {
            QLocale::setDefault(QLocale(name));
            table_ = ResultStore();
            for (const QString& path : paths)
                table_.Append({path.toStdString(), 1, 0, "", "", {}, {}});
            grid_->Model().Reload();
            // false gives the ascending order that expected is built in.
            grid_->Model().SortBy(ResultsModel::Filename, false);
            QStringList expected = paths;
            // A default QCollator takes the default locale that was just set.
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseSensitive);
            // stable_sort keeps names with equal keys in their input order.
            std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                return collator.sortKey(a).compare(collator.sortKey(b)) < 0;
            });
            QCOMPARE(column(grid_->Model(), 0), expected);
        }
        QLocale::setDefault(QLocale::system());
    }

    void batchIsInsertedAtOnce() {
        QSignalSpy inserted(&grid_->Model(), &QAbstractItemModel::rowsInserted);
        fill(table_, {{"/x/a", 1, ""}, {"/x/b", 2, ""}, {"/x/c", 3, ""}});
        // Three rows from 0 must arrive as one rowsInserted covering rows 0 to 2, not three
        // signals.
        grid_->Model().RowsAppended(0, 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        // Rows appended after a sort come below the sorted ones.
        grid_->SortColumn(ResultsModel::Size);
        fill(table_, {{"/x/d", 99, ""}});
        grid_->Model().RowsAppended(3, 1);
        // 99 lands last even though it is the largest: appended rows are not sorted in.
        QCOMPARE(column(grid_->Model(), 1), QStringList({"3", "2", "1", "99"}));
    }

    void iconCacheKeysByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "/home/u/report.pdf"
                               << ".pdf";
        // Only the last extension counts: .gz, not .tar.gz.
        QTest::newRow("two dots") << "\\\\PC\\share\\a.tar.gz"
                                  << ".gz";
        QTest::newRow("none") << "/home/u/Makefile"
                              << "";
        // A dot in a folder name gives no extension for a file without one.
        QTest::newRow("dot in a folder") << "/home/u.v/Makefile"
                                         << "";
        QTest::newRow("ftp") << "ftp://host/dir/x.TXT"
                             << ".TXT";
    }
    void iconCacheKeysByExtension() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(FileIconCache::ExtensionOf(name), extension);
        FileIconCache& cache = FileIconCache::Instance();
        const int index = cache.IndexOf(extension);
        const int count = cache.Count();
        // Asking again for the same extension gives the same index and leaves the count unchanged.
        QCOMPARE(cache.IndexOf(extension), index); // a hit adds nothing
        QCOMPARE(cache.Count(), count);
        QVERIFY(!cache.Icon(index).isNull());
    }

    void iconKeysAreCaseSensitive() {
        FileIconCache& cache = FileIconCache::Instance();
        // Two extensions that differ only in case get different entries.
        QVERIFY(cache.IndexOf(".Zq1") != cache.IndexOf(".zq1"));
    }
};

FERRISK_UI_TEST(ResultsGridTest)
#include "results_grid_test.moc"
