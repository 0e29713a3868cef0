// TfrmNetPassAcc: the four fields and their checks.
#include "ui/catalogues/frm_net_pass_acc.h"

#include "catalogues/catalogue_checks.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {

// Lays out a form with the resource, then the LogonFields rows for user, password and
// confirmation, then the ticket box; the focus starts on the resource.
TfrmNetPassAcc::TfrmNetPassAcc(Mode mode, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), mode_(mode), boxes_(boxes) {
    setObjectName("frmNetPassAcc");
    setWindowTitle("Add Account");
    setModal(true);
    header_ = new DialogHeader("Add Account", "Add specific account.", this);

    // The lengths of the credential table's columns.
    edtResource_ = new QLineEdit(this);
    edtResource_->setObjectName("edtResource");
    edtResource_->setMaxLength(255);
    auto* form = new QFormLayout;
    form->addRow("Resource name", edtResource_);
    logon_ = std::make_unique<LogonFields>(
        this, form, LogonFields::Captions{"User name", "edtUser", "Password", 30, "Confirm password"});
    chbUseTicket_ = new QCheckBox("Use my domain ticket (Kerberos, from kinit)", this);
    chbUseTicket_->setObjectName("chbUseTicket");
    chbUseTicket_->setToolTip("Sign in with your Kerberos ticket. A user name given here is the one "
                              "the ticket must be for; a password given here is used only when "
                              "you have no valid ticket.");
    form->addRow(chbUseTicket_);

    const DialogButtons buttons = AddDialogButtons(this);
    QVBoxLayout* body = LayOutUnderHeader(this, header_);
    body->addLayout(form);
    body->addWidget(buttons.box);
    edtResource_->setFocus();
}

void TfrmNetPassAcc::SetAccount(const QString& resource, const QString& user,
                                const QString& password) {
    edtResource_->setText(resource);
    logon_->Set(user, password);
}

QString TfrmNetPassAcc::Resource() const {
    return edtResource_->text();
}

// Gives the form AccountResourceName makes of the typed text, which the passwords window stores;
// Resource returns the text exactly as typed.
QString TfrmNetPassAcc::StoredResource() const {
    return Qs(AccountResourceName(edtResource_->text().toStdString()));
}

QString TfrmNetPassAcc::User() const {
    return logon_->User();
}

QString TfrmNetPassAcc::Password() const {
    return logon_->Password();
}

bool TfrmNetPassAcc::UseTicket() const {
    return chbUseTicket_->isChecked();
}

void TfrmNetPassAcc::SetUseTicket(bool useTicket) {
    chbUseTicket_->setChecked(useTicket);
}

// With no problem from AccountProblem the dialog closes; otherwise the first problem is shown and
// the focus moves to the field behind it.
void TfrmNetPassAcc::accept() {
    AccountInput input;
    input.resource = edtResource_->text().toStdString();
    input.user = logon_->User().toStdString();
    input.password = logon_->Password().toStdString();
    input.confirmation = logon_->Confirmation().toStdString();
    input.useTicket = chbUseTicket_->isChecked();
    // Listed resources count only in adding mode.
    const auto problem = AccountProblem(input, ToStdList(listed_), mode_ == Mode::Adding);
    if (!problem) {
        QDialog::accept();
        return;
    }
    boxes_.Refuse(this, *problem);
    // The checks run in the order resource, listed resource, user, password; the listed
    // resource is the one that a check without the list does not find.
    const auto withoutList = AccountProblem(input, {}, mode_ == Mode::Adding);
    // The duplicate is the failure when the check without the list passes, or fails with another
    // text. Example: adding "pc1" with "pc1" listed and all else valid gives a problem with the
    // list and none without it, so listed is true.
    const bool listed = !withoutList || withoutList->text != problem->text;
    // The password field is the default target; an empty or listed resource sends the focus to the
    // resource field, and an empty user without the ticket sends it to the user field.
    QLineEdit* field = logon_->PasswordField();
    if (input.resource.empty() || listed)
        field = edtResource_;
    else if (input.user.empty() && !input.useTicket)
        field = logon_->UserField();
    field->setFocus();
}

} // namespace ferrisk
