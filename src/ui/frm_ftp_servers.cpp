// TfrmFtpServers: the list of servers and its buttons.
#include "ui/frm_ftp_servers.h"

#include "ui/dialog_header.h"
#include "ui/drop_list_view.h"
#include "ui/frm_ftp_server.h"
#include "ui/message_boxes.h"
#include "ui/qt_strings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

// Column 2 shows only asterisks, so these roles keep each row's real login, password and catalogue
// ID on column 0, where the edit and delete commands read them back.
constexpr int kLoginRole = Qt::UserRole;
constexpr int kPasswordRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

} // namespace

TfrmFtpServers::TfrmFtpServers(const DialogContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("frmFtpServers");
    setWindowTitle("Ftp Servers");
    setModal(true);
    resize(560, 360);
    header_ = new DialogHeader("Ftp Servers", "Available ftp servers", this);

    lvServers_ = new DropListView(this);
    lvServers_->setObjectName("lvServers");
    lvServers_->setHeaderLabels({"FTP Server", "Login", "Password"});
    lvServers_->header()->resizeSection(0, 220);
    // Records are read by record number from 1 to Count(); a number for which GetByRecNo gives
    // nothing is skipped, so the list can hold fewer rows than Count().
    for (int n = 1; n <= ftp_.Count(); ++n)
        if (auto server = ftp_.GetByRecNo(n))
            setRow(new QTreeWidgetItem(lvServers_), *server);
    // The first row starts out current, so Edit and Delete have a row to act on at once.
    if (lvServers_->topLevelItemCount() > 0)
        lvServers_->setCurrentItem(lvServers_->topLevelItem(0));

    // The side buttons are not auto-default, so Enter keeps going to the default OK button even
    // after one of them has had focus.
    auto makeButton = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = makeButton("Add", "btnAdd");
    QPushButton* edit = makeButton("Edit", "btnEdit");
    QPushButton* remove = makeButton("Delete", "btnDelete");
    connect(add, &QPushButton::clicked, this, &TfrmFtpServers::AddServer);
    connect(edit, &QPushButton::clicked, this, &TfrmFtpServers::EditServer);
    connect(remove, &QPushButton::clicked, this, &TfrmFtpServers::DeleteServer);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* column = new QVBoxLayout;
    column->addWidget(add);
    column->addWidget(edit);
    column->addWidget(remove);
    column->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(lvServers_, 1);
    middle->addLayout(column);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    body->addLayout(middle, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
}

void TfrmFtpServers::setRow(QTreeWidgetItem* row, const TSearchFTP::Server& server) {
    row->setText(0, Qs(server.host));
    row->setText(1, Qs(server.user));
    // The mask has one '*' per UTF-16 unit of the password, e.g. "abc" shows as "***"; the real
    // value lives only in kPasswordRole.
    row->setText(2, QString(Qs(server.password).size(), '*'));
    row->setData(0, kLoginRole, Qs(server.user));
    row->setData(0, kPasswordRole, Qs(server.password));
    row->setData(0, kIdRole, server.id);
}

void TfrmFtpServers::showWriteError(const std::string& message) {
    context_.Boxes().Tell(this, Qs(message), "Error", MessageBoxes::Icon::Error);
}

void TfrmFtpServers::AddServer() {
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Adding, context_.Boxes(), this);
    dialog.SetListedHosts(lvServers_->ColumnTexts(0));
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    TSearchFTP::Server server;
    server.host = dialog.StoredHost().toStdString();
    server.user = dialog.Login().toStdString();
    server.password = dialog.Password().toStdString();
    // The catalogue stores the server at once, and the row is added only after that write
    // succeeds, carrying the ID the catalogue returned so later edits and deletes address the same
    // record.
    const RowChange change = ftp_.Add(server.host, server.user, server.password);
    if (!change.ok()) {
        showWriteError(change.write.message());
        return;
    }
    server.id = change.id;
    auto* row = new QTreeWidgetItem(lvServers_);
    setRow(row, server);
    lvServers_->setCurrentItem(row);
}

void TfrmFtpServers::EditServer() {
    QTreeWidgetItem* row = lvServers_->CurrentOrFirst();
    // With no row to act on, nothing happens and no dialog opens.
    if (!row)
        return;
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Editing, context_.Boxes(), this);
    // The dialog is filled from the role data, not the column texts, so it receives the real
    // password rather than the asterisks.
    dialog.SetServer(row->text(0), row->data(0, kLoginRole).toString(),
                     row->data(0, kPasswordRole).toString());
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    TSearchFTP::Server server;
    // The ID comes from the row, so Update rewrites that record instead of adding one; the row's
    // texts and roles are refreshed only once the write has succeeded.
    server.id = row->data(0, kIdRole).toInt();
    server.host = dialog.StoredHost().toStdString();
    server.user = dialog.Login().toStdString();
    server.password = dialog.Password().toStdString();
    const RowChange change = ftp_.Update(server.id, server.host, server.user, server.password);
    if (!change.write.ok()) {
        showWriteError(change.write.message());
        return;
    }
    setRow(row, server);
}

void TfrmFtpServers::DeleteServer() {
    QTreeWidgetItem* row = lvServers_->CurrentOrFirst();
    // The question is asked only when there is a row; answering No leaves both the catalogue and
    // the list as they were.
    if (!row || !context_.Boxes().Confirm(this, "Delete ftp host?"))
        return;
    // Configurations that list the server drop it the next time the configuration dialog opens.
    const RowChange change = ftp_.Delete(row->data(0, kIdRole).toInt());
    if (!change.write.ok())
        showWriteError(change.write.message());
    // Deleting the item also takes it out of the tree widget.
    delete row;
}

} // namespace ferrisk
