// "Search the index" in the main window: the answer comes from the file index on a thread of its
// own, with the status line saying how old it is and a "Last seen" column; the window stays
// responsive and Stop Search ends it; a damaged index is reported and a walk still runs; the
// window's walks feed the index; a search text is tested on the indexed files of a real Samba
// share (one of them protected) and a real FTP server, finding exactly the walk's files.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_ftp.h"
#include "engine/walk/local_entry_source.h"
#include "index/file_index.h"
#include "network/ftp_test_server.h"
#include "network/run_services.h"
#include "network/samba_server.h"
#include "network/smb_share_client.h"
#include "ui/common/qt_date_time.h"
#include "ui/main/frm_main.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

/// An index of `count` files in one folder that a crawl of `target` listed.
void indexManyFiles(const std::string& target, int count) {
    std::unique_ptr<IndexStore> store;
    QVERIFY(OpenSqliteIndex(DefaultIndexPath(), store).ok());
    std::vector<DirEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries[static_cast<std::size_t>(i)].name = "file" + std::to_string(i) + ".txt";
        entries[static_cast<std::size_t>(i)].size = i;
    }
    QVERIFY(store->ReplaceFolder({target, target + "/", entries}, NowSeconds()).ok());
}

} // namespace

class SearchIndexTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    std::string tree_;

    /// The window with the mask and the search text typed and the switch set, after a click on
    /// Start Search.
    void search(TfrmMain& w, const QString& mask, bool fromIndex, const QString& text = {}) {
        w.findChild<QComboBox*>("cbSearchWildcards")->setEditText(mask);
        w.findChild<QComboBox*>("cbSearchString")->setEditText(text);
        w.findChild<QCheckBox*>("chbSearchIndex")->setChecked(fromIndex);
        QTest::mouseClick(w.findChild<QPushButton*>("btnSearch"), Qt::LeftButton);
    }

    /// The index as a crawl of the tree leaves it: both folders listed, the subfolder an hour
    /// after its parent (at `seenAt`).
    void indexTree(std::int64_t seenAt) {
        std::unique_ptr<IndexStore> store;
        QVERIFY(OpenSqliteIndex(DefaultIndexPath(), store).ok());
        LocalEntrySource source(tree_);
        for (const std::string& folder : {tree_ + "/", tree_ + "/sub/"}) {
            std::vector<DirEntry> entries;
            QVERIFY(source.List(folder, entries, nullptr).ok());
            for (auto& e : entries)
                if (!e.isFolder)
                    QVERIFY(source.FillDetails(folder, e));
            const std::int64_t at = folder == tree_ + "/" ? seenAt : seenAt + 3600;
            QVERIFY(store->ReplaceFolder({tree_, folder, entries}, at).ok());
        }
    }

    /// The paths of the files the index holds, sorted; none when it cannot be opened.
    static QStringList indexedNames() {
        QStringList names;
        std::unique_ptr<IndexStore> store;
        if (!OpenSqliteIndex(DefaultIndexPath(), store, 0))
            return names;
        (void)store->Candidates({}, [&](const IndexedFile& file) {
            names << QString::fromStdString(file.folder + file.name);
            return true;
        });
        names.sort();
        return names;
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        tree_ = (home_->Dir().path() / "tree").string();
        StoreConfiguration("Folders", 1, {tree_}, true);
    }
    void cleanup() { home_.reset(); }

    void answersFromTheIndexWithTheTimeEachFolderWasSeen() {
        const std::int64_t seenAt = NowSeconds() - 7200;
        indexTree(seenAt);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.txt", true);
        QVERIFY(WaitForSearchEnd(*w));
        const QString root = QString::fromStdString(tree_);
        QCOMPARE(gridNames(*w), QStringList({root + "/a.txt", root + "/b.txt", root + "/sub/d.txt"}));
        QCOMPARE(w->StatusText(0), QString("Found in the index: 3 files, total size: 23; the "
                                           "oldest answer was seen 2 hours ago"));
        QCOMPARE(w->findChild<QPushButton*>("btnSearch")->text(), QString("Start Search"));

        // Each row says when its folder was listed, in the user's date and time formats.
        const ResultsModel& model = w->Grid()->Model();
        QCOMPARE(model.columnCount(), int(ResultsModel::ColumnCount) + 1);
        QCOMPARE(model.headerData(ResultsModel::LastSeen, Qt::Horizontal).toString(),
                 QString("Last seen"));
        const auto seenText = [](std::int64_t at) {
            const QDateTime seen = QDateTime::fromSecsSinceEpoch(at);
            return LocaleDateText(seen.date()) + " " + LocaleTimeText(seen.time());
        };
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.CellText(r, ResultsModel::LastSeen),
                     seenText(model.CellText(r, ResultsModel::Filename).endsWith("/sub/d.txt")
                                  ? seenAt + 3600
                                  : seenAt));
        // Sorted by it, newest first, then oldest first.
        w->Grid()->SortColumn(ResultsModel::LastSeen);
        QVERIFY(model.CellText(0, ResultsModel::Filename).endsWith("/sub/d.txt"));
        w->Grid()->SortColumn(ResultsModel::LastSeen);
        QVERIFY(model.CellText(2, ResultsModel::Filename).endsWith("/sub/d.txt"));
        const ExportSheet sheet = w->Grid()->ExportCells();
        QCOMPARE(QString::fromStdString(sheet.header.back()), QString("Last seen"));

        // A walk's rows have no such column, and their export keeps its six columns.
        search(*w, "*.txt", false);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), QString("Found: 3 files, total size: 23"));
        QCOMPARE(model.columnCount(), int(ResultsModel::ColumnCount));
        QCOMPARE(w->Grid()->ExportCells().header.size(), std::size_t(ResultsModel::ColumnCount));
    }

    void theWindowStaysResponsiveAndStopEndsTheAnswer() {
        // Far more rows than the answer may hand over before the window has taken them: it can
        // only end while the window's event loop runs.
        constexpr int kFiles = 100000;
        indexManyFiles(tree_, kFiles);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        auto* button = w->findChild<QPushButton*>("btnSearch");
        search(*w, "*.txt", true);
        QVERIFY(w->SearchRunning());
        QCOMPARE(button->text(), QString("Stop Search"));
        // The event loop runs while the index is read: a timer fires and presses Stop Search.
        bool runningWhenPressed = false;
        QString captionWhenPressed;
        QTimer::singleShot(0, w.get(), [&] {
            runningWhenPressed = w->SearchRunning();
            captionWhenPressed = button->text();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(runningWhenPressed);
        QCOMPARE(captionWhenPressed, QString("Stop Search"));
        QCOMPARE(button->text(), QString("Start Search"));
        QVERIFY(w->Grid()->Model().rowCount() < kFiles);
        QVERIFY2(w->StatusText(0).startsWith("Found in the index: ") &&
                     w->StatusText(0).endsWith("(stopped by the user)"),
                 qPrintable(w->StatusText(0)));

        // Run to its end, the same answer holds every file.
        search(*w, "*.txt", true);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->Grid()->Model().rowCount(), kFiles);
    }

    void aWindowClosedWhileAnsweringEndsTheAnswer() {
        indexManyFiles(tree_, 50000);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.txt", true);
        QVERIFY(w->SearchRunning());
        w.reset(); // the answer's thread is ended with the window; its events are dropped
        QCoreApplication::processEvents();
        std::unique_ptr<IndexStore> store;
        QVERIFY(OpenSqliteIndex(DefaultIndexPath(), store).ok());
    }

    void theAnswerLeavesOutWhatAWalkLeavesOut() {
        indexTree(NowSeconds());
        const QString root = QString::fromStdString(tree_);
        // "Search only selected resources": only below the selection.
        {
            ScriptedPrompts prompts;
            auto w = StartWindow(prompts);
            w->SelectedResourcesSource = [this] { return std::vector<std::string>{tree_ + "/sub"}; };
            w->findChild<QCheckBox*>("cbSearchOnlyTree")->setChecked(true);
            search(*w, "*.txt", true);
            QVERIFY(WaitForSearchEnd(*w));
            QCOMPARE(gridNames(*w), QStringList({root + "/sub/d.txt"}));
        }
        // "Excluding these resources" with the local drives searched: a folder whose path holds
        // a line of the list (in any letter case) is left out, as the walk leaves its files
        // untested.
        StoreConfiguration("Excluding", 2, {tree_ + "/SUB"}, true, true);
        {
            ScriptedPrompts prompts;
            auto w = StartWindow(prompts);
            search(*w, "*.txt", true);
            QVERIFY(WaitForSearchEnd(*w));
            QCOMPARE(gridNames(*w), QStringList({root + "/a.txt", root + "/b.txt"}));
        }
        // Without "Search on local drives" a walk of the network finds no local file, and
        // neither does the index.
        StoreConfiguration("Network", 0, {}, true);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.txt", true);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(gridNames(*w), QStringList());
    }

    void aDamagedIndexIsReportedAndAWalkStillRuns() {
        {
            std::ofstream out(DefaultIndexPath(), std::ios::binary);
            out << std::string(8192, 'x');
        }
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts, {"/dev"});
        search(*w, "*.txt", true);
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(w->StatusText(0).contains("is damaged"));
        QCOMPARE(w->Grid()->Model().rowCount(), 0);
        // The walk cannot feed the index: it says so once, in the status line and the log,
        // and finds what it finds.
        search(*w, "*.txt", false);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), QString("Found: 3 files, total size: 23"));
        QVERIFY2(w->StatusText(3).startsWith("File index not updated: ") &&
                     w->StatusText(3).contains("is damaged"),
                 qPrintable(w->StatusText(3)));
        w.reset();
        std::ifstream logFile(DataFolderPath() + "/ferrisk.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(logFile)),
                              std::istreambuf_iterator<char>());
        const std::string line = "GUI search: the file index was not updated: ";
        const auto first = log.find(line);
        QVERIFY(first != std::string::npos);
        QVERIFY(log.find(line, first + 1) == std::string::npos);
    }

    void theWindowsWalksFeedTheIndexThatThenAnswersTheSame() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        search(*w, "*.*", false);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), QString("Found: 4 files, total size: 26"));
        QCOMPARE(w->StatusText(3), QString());
        const QStringList walked = gridNames(*w);
        // The index's writer works on after the walk; the index holds the walk's files once
        // it has written them.
        QTRY_COMPARE_WITH_TIMEOUT(indexedNames(), walked, 60000);

        search(*w, "*.*", true);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(gridNames(*w), walked);
        QVERIFY(w->StatusText(0).startsWith("Found in the index: 4 files, total size: 26"));
    }

    void aSearchTextFromTheIndexFindsTheWalksFilesOnSharesAndFtpServers() {
        if (const std::string why = ShareTestSkipReason(); !why.empty())
            QSKIP(why.c_str());
        if (const std::string why = FtpTestServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        SambaServer samba;
        QVERIFY(samba.Start());
        samba.Write("public", "contract.txt", "the CONTRACT of sale");
        samba.Write("public", "docs/letter.txt", "a letter");
        samba.Write("public", "docs/deep/terms.txt", "terms of the contract");
        samba.Write("secret", "signed.txt", "signed contract");
        samba.Write("secret", "draft.txt", "a draft");
        // The protected share is read with the computer's stored log-on, as the walk reads it.
        QVERIFY(TNetworkPasswords()
                    .Add("\\\\127.0.0.1", SambaServer::kUser, SambaServer::kPassword)
                    .write.ok());

        home_->Dir().write("ftp/alice/pub/offer.txt", "contract offer");
        home_->Dir().write("ftp/alice/pub/menu.txt", "lunch");
        home_->Dir().mkdir("ftp/anon");
        FtpTestServer ftp;
        FtpTestServer::Options options;
        options.anonRoot = (home_->Dir().path() / "ftp" / "anon").string();
        options.user = "alice";
        options.password = "secret";
        options.home = (home_->Dir().path() / "ftp" / "alice").string();
        QVERIFY(ftp.Start(options, home_->Dir().path() / "ftp.log"));
        const RowChange server = TSearchFTP().Add(ftp.Host(), "alice", "secret");
        QVERIFY(server.write.ok());

        {
            TConfig config(ConfigRole::Main);
            config.NAME = "Network";
            config.SEARCHOPTION = 1;
            config.ListComputers = {"\\\\127.0.0.1\\public", "\\\\127.0.0.1\\secret"};
            config.SEARCHONLOCAL = false;
            config.SEARCHONFTP = true;
            config.ListFtp = {std::to_string(server.id)};
            config.SCHEDULER = false;
            config.LOADPREDCONFIG = true;
            config.MarkDefault(config.AppendCurrent());
            QVERIFY(config.SaveFile().ok());
        }

        ScriptedPrompts prompts;
        MainWindowSetup setup;
        setup.commandLine = "ferrisk";
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        const int port = samba.Port();
        setup.services = [port] {
            RunServices services = MakeRunServices();
            services.shareClient = [port] {
                SmbOptions smb;
                smb.port = port;
                return std::unique_ptr<ShareClient>(new SmbShareClient(smb));
            };
            return services;
        };
        TfrmMain w(std::move(setup));
        QVERIFY(w.Startup());

        search(w, "*.txt", false, "contract");
        QVERIFY(WaitForSearchEnd(w));
        const QString h = QString::fromStdString(ftp.Host());
        const QStringList walked = gridNames(w);
        QCOMPARE(walked, QStringList({"\\\\127.0.0.1\\public\\contract.txt",
                                      "\\\\127.0.0.1\\public\\docs\\deep\\terms.txt",
                                      "\\\\127.0.0.1\\secret\\signed.txt",
                                      "ftp://" + h + "/pub/offer.txt"}));
        // The walk listed every folder for the index, files without the text included.
        QTRY_COMPARE_WITH_TIMEOUT(indexedNames().size(), qsizetype(7), 60000);

        search(w, "*.txt", true, "contract");
        QVERIFY(WaitForSearchEnd(w));
        QCOMPARE(gridNames(w), walked);
        QVERIFY2(w.StatusText(0).startsWith("Found in the index: 4 files") &&
                     !w.StatusText(0).contains("not tested") &&
                     !w.StatusText(0).contains("could not be read"),
                 qPrintable(w.StatusText(0)));

        // Turned round, the text leaves the same files out of both.
        w.findChild<QCheckBox*>("chbSearchStringInclusive")->setChecked(false);
        search(w, "*.txt", false, "contract");
        QVERIFY(WaitForSearchEnd(w));
        const QStringList walkedWithout = gridNames(w);
        QCOMPARE(walkedWithout.size(), 3);
        search(w, "*.txt", true, "contract");
        QVERIFY(WaitForSearchEnd(w));
        QCOMPARE(gridNames(w), walkedWithout);
    }
};

FERRISK_UI_TEST(SearchIndexTest)
#include "search_index_test.moc"
