// TfrmFtpServer: the fields, "anonymous" and the checks on OK.
#include "ui/catalogues/frm_ftp_server.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/search_ftp.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {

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
    edtLogin_ = new QLineEdit(this);
    edtLogin_->setObjectName("edtLogin");
    edtLogin_->setMaxLength(50);
    edtPassword_ = new QLineEdit(this);
    edtPassword_->setObjectName("edtPassword");
    edtPassword_->setMaxLength(50);
    edtPassword_->setEchoMode(QLineEdit::Password);
    chbAnonymous_ = new QCheckBox("anonymous", this);
    chbAnonymous_->setObjectName("chbAnonymous");
    connect(chbAnonymous_, &QCheckBox::clicked, this, &TfrmFtpServer::anonymousClicked);

    auto* form = new QFormLayout;
    form->addRow("Host", edtHost_);
    form->addRow("Login", edtLogin_);
    form->addRow("Password", edtPassword_);
    form->addRow(QString(), chbAnonymous_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmFtpServer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    body->addLayout(form);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body);
    edtHost_->setFocus();
}

void TfrmFtpServer::SetServer(const QString& host, const QString& login, const QString& password) {
    edtHost_->setText(host);
    edtLogin_->setText(login);
    edtPassword_->setText(password);
    chbAnonymous_->setChecked(login == "anonymous");
}

QString TfrmFtpServer::Host() const {
    return edtHost_->text();
}

QString TfrmFtpServer::StoredHost() const {
    return Qs(FtpHostWithoutScheme(edtHost_->text().toStdString()));
}

QString TfrmFtpServer::Login() const {
    return edtLogin_->text();
}

QString TfrmFtpServer::Password() const {
    return edtPassword_->text();
}

void TfrmFtpServer::anonymousClicked(bool on) {
    edtLogin_->setText(on ? "anonymous" : QString());
    edtPassword_->setText(on ? QString(DefaultAnonymousPassword) : QString());
}

void TfrmFtpServer::accept() {
    if (auto problem = FtpServerProblem(edtHost_->text().toStdString(), ToStdList(listed_),
                                        mode_ == Mode::Adding)) {
        boxes_.Refuse(this, *problem);
        edtHost_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace ferrisk
