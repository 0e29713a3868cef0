// File names that the save dialogs of the result views give back: the extension of the chosen
// file type for a name typed without one, and the question before an existing file is replaced.
#pragma once

#include <QString>

namespace ferrisk {

class UserPrompts;

/// `name` with the extension of `filter` ("Html file (*.html)" gives ".html") added when its
/// file name has none; `fallback` (with its dot) when the filter names none.
QString WithFilterExtension(const QString& name, const QString& filter,
                            const QString& fallback = QString());

/// True when `path` does not exist yet, or the user agreed to replace it.
bool ConfirmReplaceFile(UserPrompts& prompts, const QString& path);

} // namespace ferrisk
