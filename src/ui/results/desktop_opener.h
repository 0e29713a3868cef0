// OpenWithDesktop: a file or a folder opened with the application the desktop chose for it,
// through xdg-open. When nothing opens it, the user is told which file it was and what to
// install or set, from xdg-open's exit status; nothing is left only on standard error.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace ferrisk {

class UserPrompts;

/// The message for a file or folder that xdg-open could not open with exit status `status`
/// (1 to 4, or -1 when xdg-open could not be started or is not installed).
QString OpenFailureText(const QUrl& url, int status);

/// Starts xdg-open on `url` and returns at once; a failure is shown with `prompts` (which must
/// outlive the opening) when xdg-open ends.
void OpenWithDesktop(const QUrl& url, UserPrompts& prompts);

} // namespace ferrisk
