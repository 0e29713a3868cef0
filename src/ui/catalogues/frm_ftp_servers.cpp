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
    if (auto stored = AddFtpServerThroughDialog(ftp_, List()->ColumnTexts(0), Context(), this))
        return stored->change;
    return std::nullopt;
}

std::optional<RowChange> TfrmFtpServers::EditStored(QTreeWidgetItem* row) {
    TSearchFTP::Server shown;
    shown.host = row->text(0).toStdString();
    shown.user = row->data(0, kLoginRole).toString().toStdString();
    shown.password = row->data(0, kPasswordRole).toString().toStdString();
    shown.id = IdOf(row);
    if (auto stored = EditFtpServerThroughDialog(ftp_, shown, Context(), this))
        return stored->change;
    return std::nullopt;
}

RowChange TfrmFtpServers::DeleteStored(std::int32_t id) {
    // Configurations that list the server drop it the next time the configuration dialog opens.
    return ftp_.Delete(id);
}

} // namespace ferrisk
