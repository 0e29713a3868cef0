// TfrmFtpServer: the FTP server dialog ("FTP Server"): host, login and password of one server,
// with "anonymous" filling in the anonymous log-on, and how it is spoken to: plain FTP, FTP over
// TLS with a certificate trusted by its fingerprint, or SFTP with the folder a search starts in.
// "Check" logs on once and offers to accept an unknown SSH host key or a self-signed
// certificate. The FTP servers window and the configuration dialog open it to add or to edit a
// server.
#pragma once

#include "catalogues/row_change.h"
#include "catalogues/search_ftp.h"
#include "ui/common/logon_fields.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ferrisk {

class DialogHeader;
class MessageBoxes;
struct DialogContext;

class TfrmFtpServer : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Adding, Editing };

    TfrmFtpServer(Mode mode, MessageBoxes& boxes, QWidget* parent = nullptr);

    /// The hosts of the lists the opener shows; adding refuses a host among them.
    void SetListedHosts(const QStringList& hosts) { listed_ = hosts; }
    /// Fills the fields (editing); "anonymous" is ticked when the login is exactly "anonymous".
    void SetServer(const QString& host, const QString& login, const QString& password);
    QString Host() const;
    /// The host as it is stored: its first "ftp://" removed.
    QString StoredHost() const;
    QString Login() const;
    QString Password() const;
    /// Fills protocol, start folder and trusted certificate (editing).
    void SetSecure(FileProtocol protocol, const QString& folder, const QString& certificate);
    FileProtocol Protocol() const;
    /// Every value of the dialog as a server to store (its ID is not set).
    TSearchFTP::Server Server() const;
    /// Logs on to the server of the fields once and tells how it went; offers to accept an
    /// unknown host key (added to ~/.ssh/known_hosts) or to trust a self-signed certificate
    /// (its fingerprint goes into the field).
    void CheckConnection();

    /// OK: "Input ftp host name! Try again." for an empty host; when adding, "The ftp host already
    /// is in the list. Try again." for a listed host. The dialog stays open with the focus on the
    /// host field.
    void accept() override;

private:
    void anonymousClicked(bool on);
    void protocolChanged();

    Mode mode_;
    MessageBoxes& boxes_;
    QStringList listed_;
    DialogHeader* header_ = nullptr;
    QLineEdit* edtHost_ = nullptr;
    std::unique_ptr<LogonFields> logon_;
    QLineEdit* edtLogin_ = nullptr;    // logon_'s user field
    QLineEdit* edtPassword_ = nullptr; // logon_'s password field
    QCheckBox* chbAnonymous_ = nullptr;
    QComboBox* cbProtocol_ = nullptr;
    QLineEdit* edtFolder_ = nullptr;
    QLineEdit* edtCertificate_ = nullptr;
    QPushButton* btnCheck_ = nullptr;
};

/// A server stored through the FTP server dialog: the server as stored (with its ID) and how the
/// catalogue took the change.
struct StoredFtpServer {
    TSearchFTP::Server server;
    RowChange change;
};

/// Add in the FTP server lists: runs the dialog for a new server (refusing the hosts `listed`)
/// and adds it to `ftp`. Nothing when the dialog is cancelled.
std::optional<StoredFtpServer> AddFtpServerThroughDialog(TSearchFTP& ftp, const QStringList& listed,
                                                         const DialogContext& context,
                                                         QWidget* parent);
/// Edit in the FTP server lists: runs the dialog on `shown` (host, login and password as the
/// list shows them; protocol, folder and certificate are read from `ftp` by its ID) and stores
/// the change. Nothing when the dialog is cancelled.
std::optional<StoredFtpServer> EditFtpServerThroughDialog(TSearchFTP& ftp,
                                                          const TSearchFTP::Server& shown,
                                                          const DialogContext& context,
                                                          QWidget* parent);

} // namespace ferrisk
