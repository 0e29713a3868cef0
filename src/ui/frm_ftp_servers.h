// TfrmFtpServers: the FTP servers window ("Ftp Servers"): every stored FTP server with its
// log-on, added, edited and deleted through the FTP server dialog and stored at once.
#pragma once

#include "catalogues/search_ftp.h"
#include "ui/dialog_context.h"

#include <QDialog>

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
    void showWriteError(const std::string& message);

    DialogContext context_;
    TSearchFTP ftp_;
    DialogHeader* header_ = nullptr;
    DropListView* lvServers_ = nullptr;
};

} // namespace ferrisk
