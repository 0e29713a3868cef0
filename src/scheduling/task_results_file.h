// Where a task's results file lies: the task's name made into a safe file name, with ".csv", in
// the Database folder. The scheduler writes the file, the task results window reads it, and
// removing the task deletes it.
#pragma once

#include <string>
#include <string_view>

namespace ferrisk {

/// A task name as the name of a file on this system and on Windows shares. Ordinary names are
/// kept as they are. Bytes that no file name may hold ("/", NUL and the other control
/// characters) or that Windows refuses ("\" ":" "*" "?" "\"" "<" ">" "|"), and "%" itself, are
/// written as "%" and two upper-case hex digits. So are a leading "." (no hidden file, never "."
/// or ".."), trailing dots and blanks (Windows drops them), and the last letter of a Windows
/// device name such as "CON" or "lpt1.old". Different names always give different file names.
std::string SafeTaskFileName(std::string_view taskName);

/// The name of a task's results file: SafeTaskFileName(taskName) + ".csv".
std::string TaskResultsFileName(std::string_view taskName);

/// The full path of a task's results file in the Database folder of the data folder.
std::string TaskResultsFilePath(std::string_view taskName);

} // namespace ferrisk
