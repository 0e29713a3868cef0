// Rows dragged out of the results grid: the data a drag carries (the model's mimeData over the
// grid's selected, draggable cells) holds an address per result in "text/uri-list", percent-encoded
// as addresses need, and the result names in "text/plain".
#include "engine/results/results_table.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace ferrisk;
using namespace ferrisk::test;

// Each test fills a fresh ResultStore through show or showEntry, reloads the grid's model, then
// reads the drag data for chosen view rows and checks both its text/uri-list and its text/plain
// parts.
class ResultsDragTest : public QObject {
    Q_OBJECT
    ResultStore table_;
    // Reassigned in init before the grid is built, so answers scripted in one test never reach the
    // next.
    ScriptedPrompts prompts_;
    // Dropped in cleanup and rebuilt in init, so each test's grid is bound only to that test's
    // store.
    std::unique_ptr<TfrmGrid> grid_;

    // The grid's table widget, found by its object name; findChild gives null if that name
    // changes, and every drag test goes through it.
    QTableView* view() { return grid_->findChild<QTableView*>("grdResult"); }

    // Each name becomes one plain row with size 5, the same encoded stamp, attribute "A" and empty
    // relevancy, then the model is reloaded to pick the rows up.
    void show(const QStringList& names) {
        for (const QString& name : names)
            table_.Append({name.toStdString(), 5, EncodeDateTime({2024, 3, 15}, {10, 30, 0}), "A", "", {}, {}});
        grid_->Model().Reload();
    }
    /// A row that names the entry stored as `stored`, first in its archive `archive`.
    void showEntry(const std::string& archive, const std::string& stored) {
        // Built with an empty filename, because the shown name can only be derived once archive
        // and entries are filled in.
        ResultRow row{{}, 5, EncodeDateTime({2024, 3, 15}, {10, 30, 0}), "", "", {}, {}};
        row.archive = archive;
        row.entries = {{stored, 0}};
        // The name comes from the row's own location, so it matches what the grid shows for that
        // entry instead of a name typed here.
        row.filename = ShownName(LocationOf(row));
        table_.Append(row);
        grid_->Model().Reload();
    }

    // Null means no drag would start, as onlySkippedRowsStartNoDrag expects when every chosen row
    // is left out.
    std::unique_ptr<QMimeData> dragData(const QList<int>& rows) {
        return DragDataOf(*view(), rows);
    }

private slots:
    // Fresh store and prompts come first, then a new grid bound to that store.
    void init() {
        table_ = ResultStore();
        prompts_ = ScriptedPrompts();
        grid_ = std::make_unique<TfrmGrid>(prompts_);
        grid_->SetStore(&table_);
    }
    void cleanup() { grid_.reset(); }

    // The view only starts drags and never takes drops, and the model offers copies with
    // text/uri-list among its MIME types.
    void gridStartsDragsOfCopies() {
        QVERIFY(view()->dragEnabled());
        QCOMPARE(view()->dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(grid_->Model().supportedDragActions() & Qt::CopyAction);
        QVERIFY(grid_->Model().mimeTypes().contains("text/uri-list"));
    }

    // In the first row a space becomes %20, # becomes %23, % becomes %25 and ? becomes %3F, so no
    // part of the name is read as a fragment or a query. Share names become smb addresses with
    // backslashes turned to slashes and the host in lower case: PC3 becomes pc3.
    void addressOfEachKindOfRow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("local, space # % ?")
            << "/srv/data/Q3 report #2 100%?.txt"
            << QByteArray("file:///srv/data/Q3%20report%20%232%20100%25%3F.txt");
        QTest::newRow("local, non-ASCII")
            << QString::fromUtf8("/home/anna/Grüße/naïve ü.txt")
            << QByteArray("file:///home/anna/Gr%C3%BC%C3%9Fe/na%C3%AFve%20%C3%BC.txt");
        // An existing %20 is escaped again, to %2520, so that decoding gives back the literal name
        // and not a space.
        QTest::newRow("local, an escape already in the name")
            << "/srv/a%20b.txt" << QByteArray("file:///srv/a%2520b.txt");
        QTest::newRow("share, space # % ?")
            << "\\\\PC3\\docs\\Q3 report #2 100%?.txt"
            << QByteArray("smb://pc3/docs/Q3%20report%20%232%20100%25%3F.txt");
        QTest::newRow("share, non-ASCII")
            << QString::fromUtf8("\\\\PC3\\Öffentlich\\Ä b.txt")
            << QByteArray("smb://pc3/%C3%96ffentlich/%C3%84%20b.txt");
        // The $ of an administrative share is left as it is, unlike the characters escaped in the
        // rows above.
        QTest::newRow("administrative share") << "\\\\10.0.0.7\\C$\\Users\\x.doc"
                                               << QByteArray("smb://10.0.0.7/C$/Users/x.doc");
        QTest::newRow("ftp, space # % ?")
            << "ftp://files.example.org/pub/Q3 report #2 100%?.txt"
            << QByteArray("ftp://files.example.org/pub/Q3%20report%20%232%20100%25%3F.txt");
        // Host and port are kept unchanged; only the path is percent-encoded.
        QTest::newRow("ftp with a port, non-ASCII")
            << QString::fromUtf8("ftp://127.0.0.1:2121/Grüße/a b.txt")
            << QByteArray("ftp://127.0.0.1:2121/Gr%C3%BC%C3%9Fe/a%20b.txt");
    }
    void addressOfEachKindOfRow() {
        QFETCH(QString, name);
        QFETCH(QByteArray, uri);
        show({name});
        const auto data = dragData({0});
        QVERIFY(data);
        // Even a single address ends in CR LF, the line break of text/uri-list.
        QCOMPARE(data->data("text/uri-list"), uri + "\r\n");
        QCOMPARE(data->text(), name);
        // The address leads back to the same file: decoded, it gives the name's path.
        const QUrl url = QUrl::fromEncoded(uri);
        QVERIFY(url.isValid());
        QVERIFY(name.replace('\\', '/').endsWith(url.path()));
    }

    // The expected lists are built from the order the model shows after the sort, so the test does
    // not depend on how the names collate.
    void severalRowsInTheOrderShown() {
        show({"/b/two.txt", "\\\\PC3\\docs\\one.txt", "ftp://h/three.txt", "/x/ftp://y/skipped"});
        grid_->Model().SortBy(ResultsModel::Filename, true);
        QStringList shown;
        for (int r = 0; r < grid_->Model().rowCount(); ++r)
            shown << grid_->Model().CellText(r, ResultsModel::Filename);
        // Every row selected: each result once (not once per column), the skipped one left out.
        const auto data = dragData({3, 2, 1, 0});
        QVERIFY(data);
        QStringList expected;
        QByteArray uris;
        for (const QString& name : shown) {
            if (name.startsWith("/x/"))
                continue;
            expected << name;
            // Each shown name is mapped to its address by its prefix; the share row gets the
            // lower-cased smb address.
            uris += (name.startsWith("/b/")    ? QByteArray("file:///b/two.txt")
                     : name.startsWith("ftp:") ? QByteArray("ftp://h/three.txt")
                                               : QByteArray("smb://pc3/docs/one.txt")) +
                    "\r\n";
        }
        QCOMPARE(data->data("text/uri-list"), uris);
        QCOMPARE(data->text(), expected.join('\n'));
        // Three addresses for four rows: the skipped row adds neither a URL nor a line of text.
        QCOMPARE(data->urls().size(), 3);
    }

    void onlySkippedRowsStartNoDrag() {
        show({"/x/ftp://y/skipped"});
        QVERIFY(!dragData({0}));
    }

    // Entries of archives, local or on a share, are not dragged: no file has their address. A
    // file whose name holds "|" is a file like any other.
    void archiveEntriesAreLeftOut() {
        showEntry("/a/docs.zip", "sub/note.txt");
        showEntry("\\\\PC3\\docs\\old.tar.gz", "x.txt");
        // The last name has "|" in it but no archive field, so it is a plain local file, and its
        // address is the one QUrl::fromLocalFile gives.
        show({"/a/plain.txt", "/a/docs.zip|sub/other.txt"});
        // Rows 0 and 1 are the two archive entries, and rows 2 and 3 are the files.
        const auto data = dragData({0, 1, 2, 3});
        QVERIFY(data);
        QCOMPARE(data->urls(), QList<QUrl>({QUrl::fromLocalFile("/a/plain.txt"),
                                            QUrl::fromLocalFile("/a/docs.zip|sub/other.txt")}));
        QCOMPARE(data->text(), QString("/a/plain.txt\n/a/docs.zip|sub/other.txt"));
        // With only the archive entries selected, nothing is left to drag.
        QVERIFY(!dragData({0, 1}));
    }
};

FERRISK_UI_TEST(ResultsDragTest)
#include "results_drag_test.moc"
