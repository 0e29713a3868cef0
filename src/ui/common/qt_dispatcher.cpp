// QtDispatcher: queued and blocking-queued calls onto the main thread.
#include "ui/common/qt_dispatcher.h"

#include "ui/main/error_report.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace ferrisk {

QtDispatcher::QtDispatcher(QObject* parent) : QObject(parent) {}

bool QtDispatcher::OnMainThread() const {
    return QThread::currentThread() == thread();
}

void QtDispatcher::run(const std::function<void()>& work) {
    // An exception must not cross into the event loop (and never back into a worker thread).
    try {
        work();
    } catch (const std::exception& e) {
        ReportEscapedError("engine step", e.what());
    } catch (...) {
        ReportEscapedError("engine step", "unknown error");
    }
    emit workDone();
}

void QtDispatcher::RunAndWait(std::function<void()> work) {
    if (OnMainThread()) {
        run(work);
        return;
    }
    // Queued and blocking-queued calls to one receiver share the main thread's event queue, so
    // work posted earlier by the same thread runs first.
    QMetaObject::invokeMethod(
        this, [this, &work] { run(work); }, Qt::BlockingQueuedConnection);
}

void QtDispatcher::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [this, work = std::move(work)] { run(work); }, Qt::QueuedConnection);
}

void QtDispatcher::WaitUntil(const std::function<bool()>& done) {
    if (done())
        return;
    QEventLoop loop;
    auto check = [&] {
        if (done())
            loop.quit();
    };
    const auto connection = connect(this, &QtDispatcher::workDone, &loop, check);
    // Conditions that change on other threads without delivering work are seen by polling.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    loop.exec();
    disconnect(connection);
}

} // namespace ferrisk
