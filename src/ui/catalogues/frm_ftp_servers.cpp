// TfrmFtpServers: the list of servers and its buttons.
#include "ui/catalogues/frm_ftp_servers.h"

#include "ui/common/dialog_header.h"
#include "ui/common/drop_list_view.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"
#include "ui/catalogues/row_change_report.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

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
    // The list was read as the dialog opened: a file damaged since is moved aside and told here.
    ReportFileProblem(context_.Boxes(), this, ftp_.LoadProblem());
    fillList(QVariant());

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
    row->setText(2, QString(Qs(server.password).size(), '*'));
    row->setData(0, kLoginRole, Qs(server.user));
    row->setData(0, kPasswordRole, Qs(server.password));
    row->setData(0, kIdRole, server.id);
}

void TfrmFtpServers::fillList(const QVariant& currentId) {
    lvServers_->clear();
    for (int n = 1; n <= ftp_.Count(); ++n)
        if (auto server = ftp_.GetByRecNo(n))
            setRow(new QTreeWidgetItem(lvServers_), *server);
    lvServers_->SetCurrentByData(kIdRole, currentId);
}

void TfrmFtpServers::AddServer() {
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Adding, context_.Boxes(), this);
    dialog.SetListedHosts(lvServers_->ColumnTexts(0));
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    const RowChange change = ftp_.Add(dialog.Server());
    if (ReportRowChange(context_.Boxes(), this, change))
        fillList(change.id);
}

void TfrmFtpServers::EditServer() {
    QTreeWidgetItem* row = lvServers_->CurrentOrFirst();
    if (!row)
        return;
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Editing, context_.Boxes(), this);
    dialog.SetServer(row->text(0), row->data(0, kLoginRole).toString(),
                     row->data(0, kPasswordRole).toString());
    if (const auto stored = ftp_.GetById(row->data(0, kIdRole).toInt()))
        dialog.SetSecure(stored->protocol, Qs(stored->folder), Qs(stored->certificate));
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    TSearchFTP::Server server = dialog.Server();
    server.id = row->data(0, kIdRole).toInt();
    const RowChange change = ftp_.Update(server);
    // A server another program deleted meanwhile is not stored again; the list drops it.
    ReportRowChange(context_.Boxes(), this, change,
                    "This ftp server was deleted by another program meanwhile; the changes were "
                    "not saved.");
    if (change.write.ok())
        fillList(server.id);
}

void TfrmFtpServers::DeleteServer() {
    QTreeWidgetItem* row = lvServers_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete ftp host?"))
        return;
    // Configurations that list the server drop it the next time the configuration dialog opens.
    const QVariant next = lvServers_->NeighbourData(row, kIdRole);
    const RowChange change = ftp_.Delete(row->data(0, kIdRole).toInt());
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        fillList(next);
}

} // namespace ferrisk
