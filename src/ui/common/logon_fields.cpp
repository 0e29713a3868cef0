// LogonFields: making, filling and reading the log-on fields.
#include "ui/common/logon_fields.h"

#include <QFormLayout>
#include <QLineEdit>

namespace ferrisk {
namespace {

// Masked fields echo as a password; every field gets the same maximum length from the captions.
QLineEdit* field(QWidget* owner, const char* name, int length, bool masked) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setMaxLength(length);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// Only the user field takes its object name from the captions; the password and confirmation
// fields always use fixed names. The confirmation row exists only when confirmCaption is not
// empty.
LogonFields::LogonFields(QWidget* owner, QFormLayout* form, const Captions& captions) {
    user_ = field(owner, captions.userName, captions.length, false);
    password_ = field(owner, "edtPassword", captions.length, true);
    form->addRow(captions.userCaption, user_);
    form->addRow(captions.passwordCaption, password_);
    if (!captions.confirmCaption.isEmpty()) {
        confirm_ = field(owner, "edtConfirm", captions.length, true);
        form->addRow(captions.confirmCaption, confirm_);
    }
}

QString LogonFields::User() const {
    return user_->text();
}

QString LogonFields::Password() const {
    return password_->text();
}

// Without a confirmation field this returns the password itself, so a check that the two match
// always passes.
QString LogonFields::Confirmation() const {
    return confirm_ ? confirm_->text() : password_->text();
}

// The confirmation gets the same password, so right after Set the password and its confirmation
// agree.
void LogonFields::Set(const QString& user, const QString& password) {
    user_->setText(user);
    password_->setText(password);
    if (confirm_)
        confirm_->setText(password);
}

} // namespace ferrisk
