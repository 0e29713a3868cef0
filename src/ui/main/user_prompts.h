// UserPrompts: every question and message that the main window and the results grid put to the
// user, behind one interface, so that the program shows its dialogs and tests answer them.
#pragma once

#include "ui/common/custom_dialog.h"

#include <QString>

namespace ferrisk {

class UserPrompts {
public:
    /// Answers of the three-button warning box of the close query.
    enum class Choice { Yes, No, Cancel };

    virtual ~UserPrompts() = default;

    /// As ferrisk::AskYesNo: 0 Yes, 1 No, 2 suppressed.
    virtual int AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
                         DialogIcon icon) = 0;
    /// As ferrisk::ShowMessageDialog.
    virtual void ShowMessage(const QString& text, const QString& caption, bool remember, int lines,
                             DialogIcon icon) = 0;
    /// The system message box with the caption "Warning", a warning icon and Yes, No, Cancel.
    virtual Choice AskWarning(const QString& text) = 0;
};

} // namespace ferrisk
