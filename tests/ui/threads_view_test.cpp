// The threads view: a run's events as the texts of the window's status line, its progress bar
// over the folder targets and one row per worker.
#include "engine/results/result_store.h"
#include "ui/main/threads_view.h"
#include "ui/ui_test_support.h"

#include <QTest>

#include <vector>

using namespace ferrisk;

class ThreadsViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsEachTargetAndCountsFolderTargetsOnTheBar() {
        ThreadsViewSink view;
        view.RunStarted();
        view.TargetsQueued(2, false);
        QCOMPARE(view.status[0], std::string("Searching files..."));
        QCOMPARE(view.progressMaximum, 2);
        view.TargetStarted(0, TargetKind::Ftp, "");
        view.TargetStarted(1, TargetKind::Folder, "\\\\PC1");
        view.TargetStarted(2, TargetKind::Folder, "/home");
        view.ActiveWorkers(3);
        QCOMPARE(view.status[1], std::string("Active threads: 3"));

        // The FTP worker names each server it moves to; a share worker shows its stages.
        view.TargetProgress(0, TargetStage::Named, "ftp://files");
        view.TargetProgress(0, TargetStage::Connecting, "");
        view.TargetProgress(1, TargetStage::ListingShares, "\\\\PC1");
        QCOMPARE(view.rows[0][0], std::string("ftp://files"));
        QCOMPARE(view.rows[0][1], std::string("Connecting..."));
        QCOMPARE(view.rows[1][0], std::string("\\\\PC1"));
        QCOMPARE(view.rows[1][1], std::string("Get Resources"));

        std::vector<ResultRow> found(3);
        QVERIFY(!view.RowsFound(2, found).Stops());
        (void)view.RowsFound(2, std::span<const ResultRow>(found).first(1));
        QCOMPARE(view.rows[2][2], std::string("4"));
        QCOMPARE(view.Table().Count(), 4);

        // The FTP worker is no target of the bar; the bar hides when its last target ended.
        view.TargetEnded(0, {TargetProblem::None, "", 0});
        QCOMPARE(view.progressPosition, 0);
        view.TargetEnded(1, {TargetProblem::Unreachable, "The network path was not found", 0});
        QCOMPARE(view.progressPosition, 1);
        QVERIFY(view.progressVisible);
        view.TargetEnded(2, {TargetProblem::None, "", 4});
        QCOMPARE(view.progressPosition, 2);
        QVERIFY(!view.progressVisible);
        QCOMPARE(view.rows[0][1], std::string("Stopped (Complete)"));
        QCOMPARE(view.rows[1][1], std::string("Stopped (The network path was not found)"));

        // A new run numbers its targets again; the rows of the last run stay.
        view.RunStarted();
        view.TargetStarted(0, TargetKind::Folder, "\\\\PC2");
        QCOMPARE(view.RowOf(0), 3);
        QCOMPARE(view.rows.size(), std::size_t(4));
    }
};

FERRISK_UI_TEST(ThreadsViewTest)
#include "threads_view_test.moc"
