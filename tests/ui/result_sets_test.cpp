// Saved result sets of the results grid: save and load round trips through the "Search Results"
// folder, ".srd" added to bare names, the question before replacing a file, loading replacing
// the rows, files written by `ferrisk-cli --output csv`, and files that are no result sets.
#include "engine/results/result_set_file.h"
#include "engine/results/results_table.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// Every value of every row as the CSV table layout writes it.
QStringList rowTexts(const ResultStore& t) {
    // Joins the cells of each row with '|' so that two whole stores compare as one list of
    // strings, which makes a change to any cell in any row show up in a single QCOMPARE.
    QStringList rows;
    for (int r = 0; r < t.Count(); ++r) {
        QStringList cells;
        // Casts each index to ResultColumn, so the columns are taken to be numbered 0 to
        // kResultColumnCount - 1 with no gaps.
        for (int c = 0; c < kResultColumnCount; ++c)
            cells << QString::fromStdString(t.Text(r, static_cast<ResultColumn>(c)));
        rows << cells.join('|');
    }
    return rows;
}

// Three rows with hard values: a name with a semicolon, quotes and a percent sign; a size of
// 5000000000, beyond 32 bits; a UNC path; an embedded CR LF; a leap day; and relevancy values that
// are empty, "85%" and "--".
void fill(ResultStore& table) {
    table.Append({"/srv/a;b \"q\" 50%.txt", 5000000000,
                         EncodeDateTime({2026, 3, 5}, {14, 7, 9}), "AHR", "", {}, {}});
    table.Append({"\\\\PC\\share\\dir\\x.log", 0, EncodeDateTime({1999, 12, 31}, {0, 0, 0}),
                         "", "85%", {}, {}});
    table.Append({"ftp://files.example/pub/line\r\nbreak.txt", 12,
                         EncodeDateTime({2024, 2, 29}, {23, 59, 59}), "", "--", {}, {}});
}

} // namespace

// Each test gets a fresh home, a store filled by fill, and scripted prompts and file dialogs, so
// no real dialog ever opens and every question the grid asks is recorded.
class ResultSetsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The grid shows this store through a pointer from SetStore, so the tests can compare table_
    // itself after the grid saves or loads.
    ResultStore table_;
    ScriptedPrompts prompts_;
    ScriptedFileChooser chooser_;
    std::unique_ptr<TfrmGrid> grid_;

    QString folder() const { return QString::fromStdString(SearchResultsFolderPath()); }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        table_ = ResultStore();
        fill(table_);
        prompts_ = ScriptedPrompts();
        chooser_ = ScriptedFileChooser();
        // The chooser is set right after construction, before any save or load is called, so those
        // calls use scripted answers.
        grid_ = std::make_unique<TfrmGrid>(prompts_);
        grid_->SetFileChooser(&chooser_);
        grid_->SetStore(&table_);
    }
    // The grid is destroyed first, since it holds pointers to table_ and chooser_.
    void cleanup() {
        grid_.reset();
        home_.reset();
    }

    // The name is given without ".srd", and no file exists yet, so no replace question is
    // expected. The load is also given the bare name, and it still finds monday.srd.
    void saveAndLoadRoundTrip() {
        const QStringList before = rowTexts(table_);
        QVERIFY(!QFileInfo::exists(folder()));
        chooser_.saves.push_back({folder() + "/monday", {}}); // typed without an extension
        grid_->SaveSearchResults();
        QCOMPARE(chooser_.asked.size(), std::size_t(1));
        QCOMPARE(chooser_.asked[0].folder, folder()); // made before the dialog opened
        QCOMPARE(chooser_.asked[0].filter, QString("Search Results Data (*.srd)"));
        QVERIFY(QFileInfo(folder()).isDir());
        QVERIFY(QFileInfo::exists(folder() + "/monday.srd"));
        QVERIFY(prompts_.asked.empty());

        // Clearing the model and then checking table_ after the load shows that loading refills
        // the store the grid was given.
        grid_->Model().Clear();
        QCOMPARE(grid_->Model().rowCount(), 0);
        chooser_.opens.push_back(folder() + "/monday");
        grid_->LoadSearchResults();
        QCOMPARE(chooser_.asked.back().kind, QString("open"));
        QCOMPARE(grid_->Model().rowCount(), 3);
        QCOMPARE(rowTexts(table_), before);
        QCOMPARE(grid_->Model().CellText(0, ResultsModel::Relevancy), QString()); // stays empty
    }

    // The date {2026, 3, 5} is written day first as "05/03/2026". Inner quotes are doubled, the
    // percent sign is written as "%%", and the heading line ends in a comma before CR LF.
    void savedFileHasTheCsvTableLayout() {
        QVERIFY(EnsureSearchResultsFolder().ok());
        QVERIFY(grid_->SaveResultsTo(folder() + "/x.srd"));
        const QString text = ReadText(folder() + "/x.srd");
        QVERIFY(text.startsWith("\"@@FILE VERSION@@\",\"251\"\r\n"));
        QVERIFY(text.contains("\"ID\",\"Filename\",\"Size\",\"ADate\",\"ATime\",\"Attr\","
                              "\"Relevancy\",\"Archive\",\"Entry\",\r\n"));
        QVERIFY(text.contains("\"/srv/a;b \"\"q\"\" 50%%.txt\",\"5000000000\",\"05/03/2026\""));
    }

    // The scripted answer 0 stands for yes and must replace the file; 1 stands for no and must
    // leave it as it was.
    void replacingASavedSetAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << 0 << true;
        QTest::newRow("no") << 1 << false;
    }
    void replacingASavedSetAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QVERIFY(QDir().mkpath(folder()));
        QFile old(folder() + "/old.srd");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        prompts_.yesNo.push_back(answer);
        // The chooser returns the bare name "old", so the question naming old.srd shows that the
        // extension is added before the grid checks whether the file exists.
        chooser_.saves.push_back({folder() + "/old", {}}); // the question is about old.srd
        grid_->SaveSearchResults();
        QCOMPARE(prompts_.Captions(), QStringList{"Confirm Save As"});
        QVERIFY(prompts_.asked[0].text.contains("old.srd"));
        // Any content other than "keep" counts as replaced.
        QCOMPARE(ReadText(folder() + "/old.srd") != "keep", replaced);
    }

    // The fixture's names come back with the percent sign and the quote unescaped. The second row
    // keeps its "85%" relevancy.
    void loadingReplacesTheRows() {
        QVERIFY(grid_->LoadResultsFrom(QString::fromStdString(fixture("results.csv").string())));
        QCOMPARE(grid_->Model().rowCount(), 2);
        QCOMPARE(grid_->Model().CellText(0, ResultsModel::Filename),
                 QString("/home/ann/report 50%.txt"));
        QCOMPARE(grid_->Model().CellText(1, ResultsModel::Filename),
                 QString("ftp://files.example/pub/a\"b.log"));
        QCOMPARE(grid_->Model().CellText(1, ResultsModel::Relevancy), QString("85%"));
    }

    // Runs the CLI as a separate process with its own data root and writes its standard output to
    // cli.srd. The rows are sorted before the comparison because the CLI's row order is not relied
    // on.
    void loadsWhatFerriskCliWrites() {
        const QString cli = QCoreApplication::applicationDirPath() + "/ferrisk-cli";
        if (!QFileInfo(cli).isExecutable())
            QSKIP("ferrisk-cli is not built beside ui_tests");
        MakeSmallTree(home_->Dir(), "tree");
        QProcess run;
        run.setStandardOutputFile(
            QString::fromStdString((home_->Dir().path() / "cli.srd").string()));
        run.start(cli,
                  {"--data-root", QString::fromStdString((home_->Dir().path() / "cli").string()),
                   "--output", "csv", "--mask", "*.txt",
                   QString::fromStdString((home_->Dir().path() / "tree").string())});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(grid_->LoadResultsFrom(
            QString::fromStdString((home_->Dir().path() / "cli.srd").string())));
        QStringList rows;
        for (int r = 0; r < grid_->Model().rowCount(); ++r)
            rows << QFileInfo(grid_->Model().CellText(r, ResultsModel::Filename)).fileName() + " " +
                        grid_->Model().CellText(r, ResultsModel::Size);
        rows.sort();
        QCOMPARE(rows, QStringList({"a.txt 5", "b.txt 7", "d.txt 11"}));
    }

    // A file that is no result set makes the load return false. It shows one error prompt and
    // leaves every row of the store as it was.
    void aFileOfAnotherKindKeepsTheRows() {
        const QStringList before = rowTexts(table_);
        QVERIFY(!grid_->LoadResultsFrom(QString::fromStdString(fixture("tasks.tbl").string())));
        QCOMPARE(rowTexts(table_), before);
        QCOMPARE(prompts_.Captions(), QStringList{"Load Search Results"});
        QCOMPARE(prompts_.asked[0].icon, DialogIcon::Error);
    }

    // A missing file is reported under the same caption as a file of another kind, and the rows
    // are kept.
    void aMissingFileKeepsTheRows() {
        const QStringList before = rowTexts(table_);
        chooser_.opens.push_back(folder() + "/nothing.srd");
        grid_->LoadSearchResults();
        QCOMPARE(rowTexts(table_), before);
        QCOMPARE(prompts_.Captions(), QStringList{"Load Search Results"});
    }

    // Disabled buttons stand for a search that is still filling the table. The load returns before
    // any dialog is asked, and the three rows from fill remain.
    void noLoadWhileARunFillsTheTable() {
        grid_->SetButtonsEnabled(false);
        chooser_.opens.push_back(QString::fromStdString(fixture("results.csv").string()));
        grid_->LoadSearchResults();
        QVERIFY(chooser_.asked.empty());
        QCOMPARE(grid_->Model().rowCount(), 3);
    }

    // With no scripted answers the chooser acts as if both dialogs were cancelled. Both dialogs
    // are still asked, no file is written, and the rows stay.
    void cancellingTheDialogsChangesNothing() {
        grid_->SaveSearchResults();
        grid_->LoadSearchResults();
        QCOMPARE(chooser_.asked.size(), std::size_t(2));
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
        QCOMPARE(grid_->Model().rowCount(), 3);
    }
};

FERRISK_UI_TEST(ResultSetsTest)
#include "result_sets_test.moc"
