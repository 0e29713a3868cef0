// TFrmCustomDialog: the application's own message dialog ("&OK") and question dialog ("&Yes",
// "&No"), with the check box "&Do not show dialog again" that remembers, per caption, that the
// user does not want to see a dialog again.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace ferrisk {

/// Icon kinds of the message dialogs.
enum class DialogIcon { Information = 0, Confirmation = 1, Warning = 2, Error = 3 };

class TFrmCustomDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Message, Question };
    /// Answers of the question dialog.
    enum Answer { Yes = 0, No = 1, Suppressed = 2 };

    explicit TFrmCustomDialog(Kind kind, QWidget* parent = nullptr);

    /// Shows the dialog modally (or not at all when `remember` is on and the caption's stored
    /// state says "do not show"); returns Yes, No or Suppressed. The message dialog returns Yes
    /// for "&OK". Escape and the close button return No and record nothing.
    int Run(const QString& text, const QString& caption, bool remember, int lines, DialogIcon icon);

    /// Height of the window for `lines` text lines: 13 pixels a line (at least one) plus 90.
    static int WindowHeight(int lines);
    /// Height of the window for a text `textHeight` pixels tall that was expected to take
    /// `lines` lines: WindowHeight(lines), or more when the text needs more, but at most
    /// `screenHeight` (when above 0), where the text scrolls.
    static int FittingHeight(int lines, int textHeight, int screenHeight);
    /// Width of the window's client area.
    static constexpr int kWidth = 435;

private:
    void press(int answer);

    Kind kind_;
    QScrollArea* textArea_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* icons_[4] = {};
    QCheckBox* dontShow_ = nullptr;
    QPushButton* first_ = nullptr;  // "&OK" or "&Yes"
    QPushButton* second_ = nullptr; // "&No" (question only)
    int answer_ = No;
};

/// The message dialog of the process: text (CR breaks lines), caption (also the key of the
/// remembered state), remember, expected number of lines, icon.
void ShowMessageDialog(const QString& text, const QString& caption, bool remember, int lines,
                       DialogIcon icon);
/// The question dialog of the process: 0 Yes, 1 No or closed otherwise, 2 not shown because the
/// stored state of the caption says so.
int AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
             DialogIcon icon);

} // namespace ferrisk
