// TfrmNetPassAcc: the account dialog ("Add Account"): the resource, user name and password of
// one stored network credential, with the password typed twice.
#pragma once

#include "ui/common/logon_fields.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace ferrisk {

class DialogHeader;
class MessageBoxes;

class TfrmNetPassAcc : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Adding, Editing };

    TfrmNetPassAcc(Mode mode, MessageBoxes& boxes, QWidget* parent = nullptr);

    /// The resources the network passwords window lists; adding refuses one among them.
    void SetListedResources(const QStringList& resources) { listed_ = resources; }
    /// Fills the fields; the password goes into both password fields.
    void SetAccount(const QString& resource, const QString& user, const QString& password);
    QString Resource() const;
    /// The resource as it is stored: "\\" put in front of a name without a backslash.
    QString StoredResource() const;
    QString User() const;
    QString Password() const;
    /// "Use my domain ticket": sign in with the Kerberos ticket; the user name and password may
    /// then stay empty.
    bool UseTicket() const;
    void SetUseTicket(bool useTicket);

    /// OK, in this order: "You haven't entered a Resource name. Try again."; when adding, "The
    /// name of a computer already is in the list!"; "You haven't entered a User name. Try
    /// again."; "You have entered different passwords. Try again." (empty or unconfirmed; with
    /// "Use my domain ticket" the user name and password may be empty). The dialog stays open at the first failure, with the focus on its field.
    void accept() override;

private:
    Mode mode_;
    MessageBoxes& boxes_;
    QStringList listed_;
    DialogHeader* header_ = nullptr;
    QLineEdit* edtResource_ = nullptr;
    std::unique_ptr<LogonFields> logon_; // edtUser, edtPassword, edtConfirm
    QCheckBox* chbUseTicket_ = nullptr;
};

} // namespace ferrisk
