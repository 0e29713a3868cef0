// OpenWithDesktop.
#include "ui/results/desktop_opener.h"

#include "ui/main/user_prompts.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ferrisk {
namespace {

// A local file is named by its path. Any other URL is shown without its password, so a password in
// the URL never reaches the message.
QString shownName(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString(QUrl::RemovePassword);
}

} // namespace

QString OpenFailureText(const QUrl& url, int status) {
    const QString name = shownName(url);
    // The suffix is taken only for local files. For example, "/home/u/a.odt" with status 3 names
    // "\".odt\" files"; a remote URL, or a file with no suffix, gets "this kind of file".
    const QString suffix = url.isLocalFile() ? QFileInfo(url.toLocalFile()).suffix() : QString();
    QString why;
    switch (status) {
    case 1:
        why = "xdg-open did not understand the request (exit status 1).";
        break;
    case 2:
        why = "the file does not exist or cannot be read (xdg-open's exit status 2).";
        break;
    case 3:
        why = QString("no application is set to open it, or a program that xdg-open needs is "
                      "missing (exit status 3). Install an application that opens %1, or choose "
                      "one in your desktop's settings for file types.")
                  .arg(suffix.isEmpty() ? QString("this kind of file")
                                        : QString("\".%1\" files").arg(suffix));
        break;
    case 4:
        why = "the application that should open it failed (xdg-open's exit status 4).";
        break;
    case -1:
        why = "xdg-open, which opens files with the desktop's applications, is not installed or "
              "could not be started. Install the package xdg-utils.";
        break;
    default:
        // An exit status outside -1 and 1 to 4 is reported only by its number.
        why = QString("xdg-open ended with exit status %1.").arg(status);
        break;
    }
    // The lines are ended with "\r", as in the other messages passed to ShowMessage.
    return QString("Ferrisk could not open %1:\r%2\r").arg(name, why);
}

void OpenWithDesktop(const QUrl& url, UserPrompts& prompts) {
    // findExecutable searches PATH. An empty result means xdg-open was not found, and the message
    // for -1 is shown without starting anything.
    const QString program = QStandardPaths::findExecutable("xdg-open");
    if (program.isEmpty()) {
        prompts.ShowMessage(OpenFailureText(url, -1), "Could Not Open", false, 4,
                            DialogIcon::Error);
        return;
    }
    // Without a parent: some desktops' xdg-open waits for the application it started, which
    // must not end when the window does.
    auto* process = new QProcess;
    process->setProgram(program);
    // A local file is passed as a plain path; any other URL is passed whole.
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    // ForwardedChannels sends xdg-open's output straight to this process's own output. Nothing is
    // buffered in the QProcess or left unread.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The prompts are captured by pointer, so they must outlive the process, which may end long
    // after this function returns.
    auto* shown = &prompts;
    QObject::connect(process, &QProcess::finished, process,
                     [process, shown, url](int code, QProcess::ExitStatus exit) {
                         // The process is deleted later, after its own finished signal has been
                         // handled, rather than inside it.
                         process->deleteLater();
                         if (exit == QProcess::NormalExit && code == 0)
                             return;
                         shown->ShowMessage(
                             OpenFailureText(url, exit == QProcess::NormalExit ? code : 4),
                             "Could Not Open", false, 4, DialogIcon::Error);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, shown, url](QProcess::ProcessError error) {
                         // Only FailedToStart is handled here. For the other errors QProcess still
                         // emits finished, which shows the message and deletes the process, so
                         // handling them here as well would do both twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         shown->ShowMessage(OpenFailureText(url, -1), "Could Not Open", false, 4,
                                            DialogIcon::Error);
                     });
    process->start();
}

} // namespace ferrisk
