// DialogPrompts: the real dialogs behind UserPrompts.
#include "ui/main/dialog_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace ferrisk {

// The call is qualified with ferrisk:: because the member AskYesNo would otherwise hide the free
// function it passes on to.
int DialogPrompts::AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
                            DialogIcon icon) {
    return ferrisk::AskYesNo(text, caption, remember, lines, icon);
}

void DialogPrompts::ShowMessage(const QString& text, const QString& caption, bool remember,
                                int lines, DialogIcon icon) {
    ShowMessageDialog(text, caption, remember, lines, icon);
}

// The box is parented to the active window; any answer other than Yes or No counts as Cancel.
UserPrompts::Choice DialogPrompts::AskWarning(const QString& text) {
    const auto answer =
        QMessageBox::warning(QApplication::activeWindow(), "Warning", text,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return Choice::Yes;
    if (answer == QMessageBox::No)
        return Choice::No;
    return Choice::Cancel;
}

} // namespace ferrisk
