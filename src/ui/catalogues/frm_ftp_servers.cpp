// TfrmFtpServers: the servers of the list and the FTP server dialog behind Add and Edit.
#include "ui/catalogues/frm_ftp_servers.h"

#include "ui/catalogues/frm_ftp_server.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/qt_strings.h"

namespace ferrisk {
namespace {

constexpr int kLoginRole = Qt::UserRole;
constexpr int kPasswordRole = Qt::UserRole + 1;

} // namespace

TfrmFtpServers::TfrmFtpServers(const DialogContext& context, QWidget* parent)
    : CatalogueListDialog(context,
                          {"frmFtpServers", "Ftp Servers", "Available ftp servers", "lvServers",
                           {"FTP Server", "Login", "Password"}, 220, "Delete ftp host?",
                           "This ftp server was deleted by another program meanwhile; the "
                           "changes were not saved."},
                          QSize(560, 360), parent) {
    // The list was read as the dialog opened: a file damaged since is moved aside and told here.
    ShowStored(ftp_.LoadProblem());
}

void TfrmFtpServers::ListRows() {
    for (int n = 1; n <= ftp_.Count(); ++n) {
        if (auto server = ftp_.GetByRecNo(n)) {
            QTreeWidgetItem* row = AppendListRow(
                {Qs(server->host), Qs(server->user), QString(Qs(server->password).size(), '*')},
                server->id);
            row->setData(0, kLoginRole, Qs(server->user));
            row->setData(0, kPasswordRole, Qs(server->password));
        }
    }
}

std::optional<RowChange> TfrmFtpServers::AddStored() {
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Adding, Context().Boxes(), this);
    dialog.SetListedHosts(List()->ColumnTexts(0));
    if (Context().Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return ftp_.Add(dialog.Server());
}

std::optional<RowChange> TfrmFtpServers::EditStored(QTreeWidgetItem* row) {
    TfrmFtpServer dialog(TfrmFtpServer::Mode::Editing, Context().Boxes(), this);
    dialog.SetServer(row->text(0), row->data(0, kLoginRole).toString(),
                     row->data(0, kPasswordRole).toString());
    // Protocol, folder and certificate are not in the list's columns: read from the table.
    if (const auto stored = ftp_.GetById(IdOf(row)))
        dialog.SetSecure(stored->protocol, Qs(stored->folder), Qs(stored->certificate));
    if (Context().Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    TSearchFTP::Server server = dialog.Server();
    server.id = IdOf(row);
    return ftp_.Update(server);
}

RowChange TfrmFtpServers::DeleteStored(std::int32_t id) {
    // Configurations that list the server drop it the next time the configuration dialog opens.
    return ftp_.Delete(id);
}

} // namespace ferrisk
