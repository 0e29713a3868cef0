// "Search the index" in the main window: the answer comes at once from the file index, with the
// status line saying how old it is; a damaged index is reported and a walk still runs.
#include "engine/local_entry_source.h"
#include "index/file_index.h"
#include "ui/main/frm_main.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

QStringList gridNames(TfrmMain& window) {
    QStringList names;
    const ResultsModel& model = window.Grid()->Model();
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.CellText(r, ResultsModel::Filename);
    names.sort();
    return names;
}

} // namespace

class SearchIndexTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    std::string tree_;

    /// The window with the mask typed and the switch set, after a click on Start Search.
    void search(TfrmMain& w, const QString& mask, bool fromIndex) {
        w.findChild<QComboBox*>("cbSearchWildcards")->setEditText(mask);
        w.findChild<QCheckBox*>("chbSearchIndex")->setChecked(fromIndex);
        QTest::mouseClick(w.findChild<QPushButton*>("btnSearch"), Qt::LeftButton);
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        tree_ = (home_->Dir().path() / "tree").string();
        StoreConfiguration("Folders", 1, {tree_}, true);
    }
    void cleanup() { home_.reset(); }

    void answersAtOnceFromTheIndex() {
        {
            // The index as a crawl leaves it: both folders listed.
            std::unique_ptr<IndexStore> store;
            QVERIFY(OpenSqliteIndex(DefaultIndexPath(), store).ok());
            LocalEntrySource source(tree_);
            for (const std::string& folder : {tree_ + "/", tree_ + "/sub/"}) {
                std::vector<DirEntry> entries;
                QVERIFY(source.List(folder, entries, nullptr).ok());
                for (auto& e : entries)
                    if (!e.isFolder)
                        QVERIFY(source.FillDetails(folder, e));
                QVERIFY(store->ReplaceFolder({tree_, folder, entries}, NowSeconds() - 7200).ok());
            }
        }
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.txt", true);
        // No run: the rows are there when the click returns.
        QVERIFY(!w->SearchRunning());
        const QString root = QString::fromStdString(tree_);
        QCOMPARE(gridNames(*w), QStringList({root + "/a.txt", root + "/b.txt", root + "/sub/d.txt"}));
        QCOMPARE(w->StatusText(0), QString("Found in the index: 3 files, total size: 23; the "
                                           "oldest answer was seen 2 hours ago"));
    }

    void aDamagedIndexIsReportedAndAWalkStillRuns() {
        {
            std::ofstream out(DefaultIndexPath(), std::ios::binary);
            out << std::string(8192, 'x');
        }
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.txt", true);
        QVERIFY(!w->SearchRunning());
        QVERIFY(w->StatusText(0).contains("is damaged"));
        QCOMPARE(w->Grid()->Model().rowCount(), 0);
        search(*w, "*.txt", false);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), QString("Found: 3 files, total size: 23"));
    }
};

FERRISK_UI_TEST(SearchIndexTest)
#include "search_index_test.moc"
