// The frame the dialogs share: the header panel across the top, the dialog's own fields below it
// with the usual margins, and the row of buttons at the foot. One place decides the captions and
// names of OK and Cancel, which button Enter presses, and that OK runs the dialog's own accept()
// (its checks) while Cancel, like Escape, rejects.
#pragma once

#include <QDialogButtonBox> // callers place the box in their layouts
#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace ferrisk {

class DialogHeader;

/// What a dialog's button row holds. The defaults: "OK" named "btnOK", the default button, and
/// "Cancel" named "btnCancel".
struct DialogButtonSpec {
    QString okCaption = QStringLiteral("OK");
    const char* okName = "btnOK";
    /// Null: the dialog has no Cancel button (Escape still closes it as rejected).
    const char* cancelName = "btnCancel";
    /// Enter anywhere in the dialog presses OK.
    bool okDefault = true;
};

/// The buttons made by AddDialogButtons.
struct DialogButtons {
    QDialogButtonBox* box = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr; ///< null without Cancel
};

/// A button box of `dialog` as `spec` says: OK calls the dialog's accept(), Cancel its reject().
/// The caller places `box` in its layout.
DialogButtons AddDialogButtons(QDialog* dialog, const DialogButtonSpec& spec = {});

/// Lays `dialog` out as `header` across the top (without margins) over the returned body layout,
/// which has the dialogs' margins and the stretch `bodyStretch`.
QVBoxLayout* LayOutUnderHeader(QDialog* dialog, DialogHeader* header, int bodyStretch = 0);

} // namespace ferrisk
