// TfrmFtpServers: the FTP servers window ("Ftp Servers"): every stored FTP server with its
// log-on, added, edited and deleted through the FTP server dialog and stored at once. After each
// change the list shows the file as it is then, servers other programs stored meanwhile included.
#pragma once

#include "catalogues/search_ftp.h"
#include "ui/catalogues/catalogue_list_dialog.h"

namespace ferrisk {

class TfrmFtpServers : public CatalogueListDialog {
    Q_OBJECT
public:
    /// Lists the servers of ftpservers.tbl (through an FTP server catalogue of its own).
    explicit TfrmFtpServers(const DialogContext& context, QWidget* parent = nullptr);

    void AddServer() { AddRow(); }
    void EditServer() { EditRow(); }
    void DeleteServer() { DeleteRow(); }

private:
    void ListRows() override;
    std::optional<RowChange> AddStored() override;
    std::optional<RowChange> EditStored(QTreeWidgetItem* row) override;
    RowChange DeleteStored(std::int32_t id) override;

    TSearchFTP ftp_;
};

} // namespace ferrisk
