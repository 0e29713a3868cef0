// Entry point of ui_tests: "ui_tests NAME [QtTest options]" runs the test class of NAME_test.cpp's
// file name; "ui_tests" alone runs them all. Every test runs with its own data and configuration
// folders, and the process starts with temporary ones so that no test can touch the user's.
#include "ui/ui_test_support.h"

#include "ui/main/ferrisk_application.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's application object: errors that escape handlers are reported, not fatal.
    ferrisk::FerriskApplication app(argc, argv);

    QStringList arguments = app.arguments();
    QString name;
    if (arguments.size() > 1 && !arguments[1].startsWith('-')) {
        name = arguments[1];
        arguments.removeAt(1);
    }
    return ferrisk::test::RunUiTests(name, arguments);
}
