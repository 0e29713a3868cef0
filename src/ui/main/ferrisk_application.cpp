// FerriskApplication: event delivery that survives errors in handlers.
#include "ui/main/ferrisk_application.h"

#include "ui/main/error_report.h"

#include <exception>

namespace ferrisk {

FerriskApplication::FerriskApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Ferrisk");
    setApplicationVersion(FERRISK_VERSION);
}

bool FerriskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The place is the receiver's object name, which is empty for an unnamed object; only a
        // null receiver is reported as "event handler".
        ReportEscapedError(receiver ? receiver->objectName().toStdString() : "event handler",
                           e.what());
    } catch (...) {
        // A thrown value that is not a std::exception carries no message, so a fixed text is
        // reported.
        ReportEscapedError(receiver ? receiver->objectName().toStdString() : "event handler",
                           "unknown error");
    }
    // Reached only after a handler threw; a normal delivery returns from inside the try block.
    return false;
}

} // namespace ferrisk
