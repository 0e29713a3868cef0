// MessageBoxes: the message boxes of the catalogue and task dialogs (a caption, a text, an icon
// and a set of buttons), behind one interface so that the program shows the system's boxes and
// the tests answer them.
#pragma once

#include "catalogues/input_problem.h"

#include <QString>

class QWidget;

namespace ferrisk {

class MessageBoxes {
public:
    /// The icon of a box.
    enum class Icon { Information, Question, Warning, Error };
    /// The buttons of a box.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    /// The button that closed a box; Escape and the close button count as Cancel (or No when the
    /// box has no Cancel).
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~MessageBoxes() = default;

    /// Shows a modal box over `parent` and returns the button pressed. "\r\n" and "\r" in `text`
    /// break lines.
    virtual Answer Show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                        Buttons buttons) = 0;

    /// A box with "OK" only.
    void Tell(QWidget* parent, const QString& text, const QString& caption, Icon icon) {
        Show(parent, text, caption, icon, Buttons::Ok);
    }
    /// A refused input: its text and caption with the icon `icon` (a warning by default).
    void Refuse(QWidget* parent, const InputProblem& problem, Icon icon = Icon::Warning) {
        Tell(parent, QString::fromStdString(problem.text), QString::fromStdString(problem.caption),
             icon);
    }
    /// The message for a text that is not a whole number of the 32-bit range.
    static QString NotAnInteger(const QString& text) {
        return "'" + text + "' is not a valid integer value";
    }

    /// A question with Yes, No and Cancel, captioned "Confirmation"; true only for Yes.
    bool Confirm(QWidget* parent, const QString& text) {
        return Show(parent, text, "Confirmation", Icon::Question, Buttons::YesNoCancel) ==
               Answer::Yes;
    }
};

} // namespace ferrisk
