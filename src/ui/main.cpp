// Entry point of the desktop application.
#include "ui/main/colour_scheme.h"
#include "ui/main/ferrisk_application.h"
#include "ui/main/frm_main.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    ferrisk::FerriskApplication app(argc, argv);
    // The window may be hidden in the notification area; only its close ends the program.
    app.setQuitOnLastWindowClosed(false);
    ferrisk::FollowDesktopColourScheme(app);

    ferrisk::MainWindowSetup setup;
    for (int i = 1; i < argc; ++i)
        setup.arguments.emplace_back(argv[i]);
    for (int i = 0; i < argc; ++i)
        setup.commandLine += (i ? " " : "") + std::string(argv[i]);

    ferrisk::TfrmMain window(std::move(setup));
    QObject::connect(&window, &ferrisk::TfrmMain::closed, &app, &QApplication::quit);
    if (!window.Startup())
        return 1;
    window.ShowAsStarted();
    return app.exec();
}
