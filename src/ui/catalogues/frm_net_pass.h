// TfrmNetPass: the network passwords window ("Network Passwords"): the stored credentials, one
// user name and password per computer or share, added, edited and deleted at once, and a network
// map from which computers and shares are picked or dragged. The list is read again when the
// window opens and after each change, so credentials other programs stored meanwhile show.
#pragma once

#include "ui/catalogues/catalogue_list_dialog.h"

class QMimeData;

namespace ferrisk {

class ResourceLookup;
class TNetworkPasswords;
class TfrmNetworkTreeView;

class TfrmNetPass : public CatalogueListDialog {
    Q_OBJECT
public:
    /// Lists the credentials of `passwords` (the configuration's catalogue).
    TfrmNetPass(TNetworkPasswords& passwords, const DialogContext& context,
                QWidget* parent = nullptr);
    ~TfrmNetPass() override;

    TfrmNetworkTreeView* NetworkTree() const { return tree_; }
    /// Link files still being read.
    int PendingLinks() const;

    void AddAccount() { AddRow(); }
    void EditAccount() { EditRow(); }
    void DeleteAccount() { DeleteRow(); }
    /// "Add to list": an account for the node selected in the network map.
    void AddTreeSelection();
    /// A node of a network tree dropped on the list.
    void DropOnList(const QMimeData* data, QObject* source);

private:
    void ListRows() override;
    std::optional<RowChange> AddStored() override;
    std::optional<RowChange> EditStored(QTreeWidgetItem* row) override;
    RowChange DeleteStored(std::int32_t id) override;

    void addForPath(const std::string& path);
    void addFor(const QString& resource);

    TNetworkPasswords& passwords_;
    ResourceLookup* links_ = nullptr;
    TfrmNetworkTreeView* tree_ = nullptr;
    QString presetResource_; // the resource an added account starts with
};

} // namespace ferrisk
