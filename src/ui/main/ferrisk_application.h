// FerriskApplication: the QApplication of the desktop program. An error that escapes an event
// handler (a command, a timer, a window message) is reported and the program goes on.
#pragma once

#include <QApplication>

namespace ferrisk {

class FerriskApplication : public QApplication {
public:
    /// Sets the application name "Ferrisk".
    FerriskApplication(int& argc, char** argv);

    /// Delivers the event; an exception thrown by its handler is reported (ReportEscapedError)
    /// instead of ending the program, and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ferrisk
