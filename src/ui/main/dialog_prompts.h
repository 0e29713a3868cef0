// DialogPrompts: the prompts of the program, shown with the application's message dialogs and the
// system message box.
#pragma once

#include "ui/main/user_prompts.h"

namespace ferrisk {

class DialogPrompts : public UserPrompts {
public:
    int AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
                 DialogIcon icon) override;
    void ShowMessage(const QString& text, const QString& caption, bool remember, int lines,
                     DialogIcon icon) override;
    Choice AskWarning(const QString& text) override;
};

} // namespace ferrisk
