// QtDispatcher: work from other threads runs on the main thread, in the order it was sent.
#include "ui/common/qt_dispatcher.h"
#include "ui/ui_test_support.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace ferrisk;

class QtDispatcherTest : public QObject {
    Q_OBJECT
private slots:
    // A worker posts 50 numbered tasks and then one blocking call. Each task notes whether it ran
    // on the main thread and appends its number, so a correct run leaves 0 to 49 followed by 100,
    // 51 entries in all.
    void workRunsOnTheMainThreadInOrder() {
        QtDispatcher dispatcher;
        QVERIFY(dispatcher.OnMainThread());
        std::vector<int> order;
        std::atomic<bool> allOnMain{true};
        std::atomic<bool> done{false};
        // The worker also asks OnMainThread itself, so a dispatcher that answered true on every
        // thread fails allOnMain too.
        std::thread worker([&] {
            if (dispatcher.OnMainThread())
                allOnMain = false;
            for (int i = 0; i < 50; ++i)
                dispatcher.Post([&, i] {
                    if (!dispatcher.OnMainThread())
                        allOnMain = false;
                    order.push_back(i);
                });
            // A blocking call sent after the posts runs after them.
            dispatcher.RunAndWait([&] { order.push_back(100); });
            done = true;
        });
        // RunAndWait keeps the worker blocked until the main thread runs its work, so the main
        // thread must go on serving queued work here; calling join at once would leave both
        // threads waiting.
        dispatcher.WaitUntil([&] { return done.load(); });
        worker.join();
        QVERIFY(allOnMain);
        QCOMPARE(order.size(), std::size_t(51));
        for (int i = 0; i < 50; ++i)
            QCOMPARE(order[static_cast<std::size_t>(i)], i);
        QCOMPARE(order.back(), 100);
    }

    // Called on the main thread, RunAndWait runs the work before it returns, so ran is already
    // true with no event processing.
    void runAndWaitOnTheMainThreadRunsAtOnce() {
        QtDispatcher dispatcher;
        bool ran = false;
        dispatcher.RunAndWait([&] { ran = true; });
        QVERIFY(ran);
    }

    void anErrorInWorkDoesNotEscape() {
        QtDispatcher dispatcher;
        bool after = false;
        std::thread worker([&] {
            // The exception thrown in the first call must not reach the worker, where it would end
            // the process through std::terminate. It must also not stop the dispatcher from
            // running the second call.
            dispatcher.RunAndWait([] { throw std::runtime_error("step failed"); });
            dispatcher.RunAndWait([&] { after = true; });
        });
        dispatcher.WaitUntil([&] { return after; });
        worker.join();
        QVERIFY(after);
    }
};

FERRISK_UI_TEST(QtDispatcherTest)
#include "qt_dispatcher_test.moc"
