// TfrmFtpServer: the fields, "anonymous" and the checks on OK.
#include "ui/catalogues/frm_ftp_server.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/search_ftp.h"
#include "network/ftp_client.h"
#include "ui/common/dialog_context.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {

// Puts host, logon fields, the anonymous box, protocol, folder, certificate and Check into one
// form under the header.
TfrmFtpServer::TfrmFtpServer(Mode mode, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), mode_(mode), boxes_(boxes) {
    setObjectName("frmFtpServer");
    setWindowTitle("FTP Server");
    setModal(true);
    header_ = new DialogHeader("FTP Server", "Add specific ftp server.", this);

    // The lengths of the server table's columns.
    edtHost_ = new QLineEdit(this);
    edtHost_->setObjectName("edtHost");
    edtHost_->setMaxLength(255);
    auto* form = new QFormLayout;
    form->addRow("Host", edtHost_);
    // LogonFields creates the login and password fields in the form. The dialog keeps pointers to
    // them so the rest of the class reads and writes them directly.
    logon_ = std::make_unique<LogonFields>(this, form,
                                           LogonFields::Captions{"Login", "edtLogin", "Password", 50});
    edtLogin_ = logon_->UserField();
    edtPassword_ = logon_->PasswordField();
    chbAnonymous_ = new QCheckBox("anonymous", this);
    chbAnonymous_->setObjectName("chbAnonymous");
    // clicked fires only on user clicks, not on setChecked, so SetServer checking the box does not
    // overwrite the login and password it has just set.
    connect(chbAnonymous_, &QCheckBox::clicked, this, &TfrmFtpServer::anonymousClicked);
    cbProtocol_ = new QComboBox(this);
    cbProtocol_->setObjectName("cbProtocol");
    // Each item carries its FileProtocol as int data. Protocol and SetSecure go through that data,
    // not through the item's position.
    cbProtocol_->addItem("FTP", static_cast<int>(FileProtocol::Ftp));
    cbProtocol_->addItem("FTPS (TLS)", static_cast<int>(FileProtocol::Ftps));
    cbProtocol_->addItem("SFTP (SSH)", static_cast<int>(FileProtocol::Sftp));
    connect(cbProtocol_, &QComboBox::currentIndexChanged, this, &TfrmFtpServer::protocolChanged);
    edtFolder_ = new QLineEdit(this);
    edtFolder_->setObjectName("edtFolder");
    edtFolder_->setMaxLength(255);
    edtFolder_->setPlaceholderText("the home folder");
    edtCertificate_ = new QLineEdit(this);
    edtCertificate_->setObjectName("edtCertificate");
    edtCertificate_->setMaxLength(100);
    edtCertificate_->setPlaceholderText("SHA-256 fingerprint of a self-signed certificate");
    btnCheck_ = new QPushButton("Check", this);
    btnCheck_->setObjectName("btnCheck");
    btnCheck_->setToolTip("Log on once; accept an unknown host key or certificate");
    connect(btnCheck_, &QPushButton::clicked, this, &TfrmFtpServer::CheckConnection);

    form->addRow(QString(), chbAnonymous_);
    form->addRow("Protocol", cbProtocol_);
    form->addRow("Folder", edtFolder_);
    form->addRow("Trusted certificate", edtCertificate_);
    form->addRow(QString(), btnCheck_);
    // The first addItem made FTP current before the signal was connected, so the enabling is set
    // here by hand: folder and certificate start disabled.
    protocolChanged();

    const DialogButtons buttons = AddDialogButtons(this);
    QVBoxLayout* body = LayOutUnderHeader(this, header_);
    body->addLayout(form);
    body->addWidget(buttons.box);
    edtHost_->setFocus();
}

// The box is checked only for the exact login "anonymous"; any other text, including another
// letter case, leaves it clear.
void TfrmFtpServer::SetServer(const QString& host, const QString& login, const QString& password) {
    edtHost_->setText(host);
    edtLogin_->setText(login);
    edtPassword_->setText(password);
    chbAnonymous_->setChecked(login == "anonymous");
}

QString TfrmFtpServer::Host() const {
    return edtHost_->text();
}

// Gives the typed host passed through FtpHostWithoutScheme. Server, and so the stored row, use
// this form rather than Host().
QString TfrmFtpServer::StoredHost() const {
    return Qs(FtpHostWithoutScheme(edtHost_->text().toStdString()));
}

QString TfrmFtpServer::Login() const {
    return edtLogin_->text();
}

QString TfrmFtpServer::Password() const {
    return edtPassword_->text();
}

// Choosing the item by its data emits currentIndexChanged when the index changes, so
// protocolChanged updates which of folder and certificate is enabled.
void TfrmFtpServer::SetSecure(FileProtocol protocol, const QString& folder,
                              const QString& certificate) {
    cbProtocol_->setCurrentIndex(cbProtocol_->findData(static_cast<int>(protocol)));
    edtFolder_->setText(folder);
    edtCertificate_->setText(certificate);
}

FileProtocol TfrmFtpServer::Protocol() const {
    return static_cast<FileProtocol>(cbProtocol_->currentData().toInt());
}

// The id here is -1. The add path takes the id from the catalogue's change, and the edit path
// writes the shown row's id over it.
TSearchFTP::Server TfrmFtpServer::Server() const {
    const FileProtocol protocol = Protocol();
    // Only what the protocol uses is kept: a folder for SFTP, a certificate for FTPS.
    return TSearchFTP::Server(
        -1, StoredHost().toStdString(), Login().toStdString(), Password().toStdString(), protocol,
        protocol == FileProtocol::Sftp ? edtFolder_->text().trimmed().toStdString() : std::string(),
        protocol == FileProtocol::Ftps
            ? FtpClient::NormalCertificateFingerprint(edtCertificate_->text().toStdString())
            : std::string());
}

void TfrmFtpServer::protocolChanged() {
    // Fields of another protocol are only disabled, not cleared, and Server ignores their text.
    edtFolder_->setEnabled(Protocol() == FileProtocol::Sftp);
    edtCertificate_->setEnabled(Protocol() == FileProtocol::Ftps);
}

// Works from what Server gives, so the host and certificate tried are the ones OK would store.
void TfrmFtpServer::CheckConnection() {
    const TSearchFTP::Server server = Server();
    if (server.host.empty() || !FtpClient::IsValidHost(server.host)) {
        boxes_.Tell(this, "Input ftp host name! Try again.", "Warning",
                    MessageBoxes::Icon::Warning);
        edtHost_->setFocus();
        return;
    }
    // A ten-second connect timeout keeps a host that does not answer from blocking the dialog for
    // long.
    FtpClient::Settings settings;
    settings.connectTimeout = std::chrono::seconds(10);
    // Each attempt builds its own client, so a retry starts a new logon with the newly accepted
    // key or certificate. The wait cursor covers the blocking Connect.
    auto connect = [&](const std::string& certificate, const std::string& acceptedKey) {
        FtpClient client(settings);
        client.SetHost(server.host);
        client.SetUser(server.user);
        client.SetPassword(server.password);
        client.SetProtocol(server.protocol);
        client.SetTrustedCertificate(certificate);
        client.SetAcceptedHostKey(acceptedKey);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const FtpResult result = client.Connect();
        QApplication::restoreOverrideCursor();
        return result;
    };
    // The first attempt trusts only the certificate already in the field and no new host key.
    FtpResult result = connect(server.certificate, {});
    using Icon = MessageBoxes::Icon;
    // At most one retry follows, and only after a Yes. A No ends the check with no further
    // message.
    if (result.refusal == FtpResult::Refusal::UnknownHostKey) {
        const QString question =
            "The host key of " + Qs(server.host) + " is not known.\r\n\r\nFingerprint: " +
            Qs(result.fingerprint) +
            "\r\n\r\nAccept this key only when the server's administrator confirms the "
            "fingerprint. Accept it and remember it in ~/.ssh/known_hosts?";
        if (boxes_.Show(this, question, "Confirmation", Icon::Question,
                        MessageBoxes::Buttons::YesNo) != MessageBoxes::Answer::Yes)
            return;
        // The fingerprint just shown becomes the accepted host key for the retry.
        result = connect(server.certificate, result.fingerprint);
    } else if (result.refusal == FtpResult::Refusal::Certificate) {
        const QString question =
            "No authority vouches for the certificate of " + Qs(server.host) + ".\r\n\r\n" +
            "SHA-256 fingerprint: " + Qs(result.fingerprint) +
            "\r\n\r\nTrust it only when the server's administrator confirms the fingerprint. "
            "Trust this certificate (its fingerprint is stored with the server)?";
        if (boxes_.Show(this, question, "Confirmation", Icon::Question,
                        MessageBoxes::Buttons::YesNo) != MessageBoxes::Answer::Yes)
            return;
        // The fingerprint goes into the field before the retry, so it stays there, and is stored
        // on OK, even if the retry then fails.
        edtCertificate_->setText(Qs(result.fingerprint));
        result = connect(result.fingerprint, {});
    }
    // A retry that is refused again, or any other failure, ends here with the status message.
    if (result.ok())
        boxes_.Tell(this, "Logged on to " + Qs(server.host) + ".", "Information",
                    Icon::Information);
    else
        boxes_.Tell(this, Qs(result.status.message()), "Error", Icon::Error);
}

// Turning the box off clears both fields rather than restoring the earlier values.
void TfrmFtpServer::anonymousClicked(bool on) {
    edtLogin_->setText(on ? "anonymous" : QString());
    edtPassword_->setText(on ? QString(DefaultAnonymousPassword) : QString());
}

// The host is checked before the certificate, and the dialog stays open on the first problem with
// the focus on that field.
void TfrmFtpServer::accept() {
    // The last argument tells FtpServerProblem whether the dialog is adding or editing, so the
    // check can differ between the two.
    if (auto problem = FtpServerProblem(edtHost_->text().toStdString(), ToStdList(listed_),
                                        mode_ == Mode::Adding)) {
        boxes_.Refuse(this, *problem);
        edtHost_->setFocus();
        return;
    }
    // An empty certificate is accepted, meaning FTPS with no trusted certificate. Text that does
    // not normalise to a fingerprint is refused, and for the other protocols the field is not
    // checked.
    if (Protocol() == FileProtocol::Ftps && !edtCertificate_->text().trimmed().isEmpty() &&
        FtpClient::NormalCertificateFingerprint(edtCertificate_->text().toStdString()).empty()) {
        boxes_.Tell(this,
                    "The trusted certificate must be a SHA-256 fingerprint (32 hex pairs). "
                    "Try again.",
                    "Warning", MessageBoxes::Icon::Warning);
        edtCertificate_->setFocus();
        return;
    }
    QDialog::accept();
}

// Returns nothing when the dialog is cancelled. Otherwise it stores the server through ftp.Add and
// returns it with the change, its id taken from that change.
std::optional<StoredFtpServer> AddFtpServerThroughDialog(TSearchFTP& ftp, const QStringList& listed,
                                                         const DialogContext& context,
                                                         QWidget* parent) {
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Adding, context.Boxes(), parent);
    dialog.SetListedHosts(listed);
    if (context.Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The change part stays empty until Add fills it.
    StoredFtpServer stored{dialog.Server(), {}};
    stored.change = ftp.Add(stored.server);
    stored.server.id = stored.change.id;
    return stored;
}

std::optional<StoredFtpServer> EditFtpServerThroughDialog(TSearchFTP& ftp,
                                                          const TSearchFTP::Server& shown,
                                                          const DialogContext& context,
                                                          QWidget* parent) {
    // Host, login and password come from the row shown in the list, and the id of `shown` is kept
    // for Update.
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Editing, context.Boxes(), parent);
    dialog.SetServer(Qs(shown.host), Qs(shown.user), Qs(shown.password));
    // Protocol, folder and certificate are not in the lists' columns: read from the table.
    if (const auto stored = ftp.GetById(shown.id))
        dialog.SetSecure(stored->protocol, Qs(stored->folder), Qs(stored->certificate));
    // When GetById found no row, protocol, folder and certificate keep the dialog's defaults.
    if (context.Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    StoredFtpServer stored{dialog.Server(), {}};
    // The shown row's id replaces the -1 that Server gives, so Update targets that row.
    stored.server.id = shown.id;
    stored.change = ftp.Update(stored.server);
    return stored;
}

} // namespace ferrisk
