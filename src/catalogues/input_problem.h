// InputProblem: what a check of user input found wrong, as the dialogs show it in a message box
// and the command-line tool prints it.
#pragma once

#include <string>

namespace ferrisk {

/// A refused input: the message text and the caption of its message box. The checks that return
/// it are shared by the dialogs and ferrisk-cli, so both refuse the same input with the same text.
struct InputProblem {
    std::string text;    ///< the message, e.g. "Input task name!"
    std::string caption; ///< the caption of the message box, e.g. "Warning"
};

} // namespace ferrisk
