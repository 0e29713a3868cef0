// The header, body and button row of the dialogs.
#include "ui/common/dialog_frame.h"

#include "ui/common/dialog_header.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {

// OK always exists and gets AcceptRole, so clicking it emits the box's accepted signal. Cancel is
// added only when the spec names it.
DialogButtons AddDialogButtons(QDialog* dialog, const DialogButtonSpec& spec) {
    DialogButtons buttons;
    buttons.box = new QDialogButtonBox(dialog);
    buttons.ok = buttons.box->addButton(spec.okCaption, QDialogButtonBox::AcceptRole);
    buttons.ok->setObjectName(spec.okName);
    // With okDefault off, OK is not marked as the dialog's default button.
    if (spec.okDefault)
        buttons.ok->setDefault(true);
    // A null cancelName leaves buttons.cancel null, so callers must check it before use.
    if (spec.cancelName) {
        buttons.cancel = buttons.box->addButton("Cancel", QDialogButtonBox::RejectRole);
        buttons.cancel->setObjectName(spec.cancelName);
    }
    // accept() and reject() are virtual: a dialog's own checks on OK run.
    QObject::connect(buttons.box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons.box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The header goes straight into the outer layout, which has no margins, so the band spans the
// whole width. Only the returned body layout carries the 10, 6, 10, 10 margins, and `bodyStretch`
// decides whether the body takes the extra height when the dialog grows.
QVBoxLayout* LayOutUnderHeader(QDialog* dialog, DialogHeader* header, int bodyStretch) {
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addLayout(body, bodyStretch);
    return body;
}

} // namespace ferrisk
