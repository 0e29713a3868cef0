// LogonFields: the user name and password fields of a log-on as one group: the password is
// masked, both are as long as the catalogue's columns allow, and where the password is typed
// twice a confirmation field follows. The credential dialog and the FTP server dialog place the
// group in their forms under captions of their own.
#pragma once

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace ferrisk {

class LogonFields {
public:
    /// Captions and object names of the fields; no confirmation field when `confirmCaption` is
    /// empty.
    struct Captions {
        QString userCaption;        ///< "User name", "Login"
        const char* userName;       ///< "edtUser", "edtLogin"
        QString passwordCaption;    ///< "Password"
        int length;                 ///< the longest user name and password the table keeps
        QString confirmCaption = {}; ///< "Confirm password"
    };

    /// Makes the fields as children of `owner` and adds them to `form`, one row each.
    LogonFields(QWidget* owner, QFormLayout* form, const Captions& captions);

    QLineEdit* UserField() const { return user_; }
    QLineEdit* PasswordField() const { return password_; }
    /// Null without a confirmation field.
    QLineEdit* ConfirmField() const { return confirm_; }

    QString User() const;
    QString Password() const;
    /// The confirmation field's text; the password without one.
    QString Confirmation() const;
    /// Fills the fields; the password goes into the confirmation field too.
    void Set(const QString& user, const QString& password);

private:
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};

} // namespace ferrisk
