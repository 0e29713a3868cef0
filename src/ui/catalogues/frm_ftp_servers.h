// TfrmFtpServers: the FTP servers window ("Ftp Servers"): every stored FTP server with its
// log-on, added, edited and deleted through the FTP server dialog and stored at once. After each
// change the list shows the file as it is then, servers other programs stored meanwhile included.
#pragma once

#include "catalogues/search_ftp.h"
#include "ui/common/dialog_context.h"

#include <QDialog>
#include <QVariant>

namespace ferrisk {

class DialogHeader;
class DropListView;

class TfrmFtpServers : public QDialog {
    Q_OBJECT
public:
    /// Lists the servers of ftpservers.tbl (through an FTP server catalogue of its own).
    explicit TfrmFtpServers(const DialogContext& context, QWidget* parent = nullptr);

    DropListView* List() const { return lvServers_; }

    void AddServer();
    void EditServer();
    void DeleteServer();

private:
    void setRow(QTreeWidgetItem* row, const TSearchFTP::Server& server);
    /// Lists the stored servers anew; the server `currentId` (else the first) becomes current.
    void fillList(const QVariant& currentId);

    DialogContext context_;
    TSearchFTP ftp_;
    DialogHeader* header_ = nullptr;
    DropListView* lvServers_ = nullptr;
};

} // namespace ferrisk
