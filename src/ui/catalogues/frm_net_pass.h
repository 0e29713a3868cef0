// TfrmNetPass: the network passwords window ("Network Passwords"): the stored credentials, one
// user name and password per computer or share, added, edited and deleted at once, and a network
// map from which computers and shares are picked or dragged. The list is read again when the
// window opens and after each change, so credentials other programs stored meanwhile show.
#pragma once

#include "ui/common/dialog_context.h"

#include <QDialog>
#include <QVariant>

#include <cstdint>

class QMimeData;

namespace ferrisk {

class DialogHeader;
class DropListView;
class ResourceLookup;
class TNetworkPasswords;
class TfrmNetworkTreeView;

class TfrmNetPass : public QDialog {
    Q_OBJECT
public:
    /// Lists the credentials of `passwords` (the configuration's catalogue).
    TfrmNetPass(TNetworkPasswords& passwords, const DialogContext& context,
                QWidget* parent = nullptr);
    ~TfrmNetPass() override;

    DropListView* List() const { return lvComputers_; }
    TfrmNetworkTreeView* NetworkTree() const { return tree_; }
    /// Link files still being read.
    int PendingLinks() const;

    void AddAccount();
    void EditAccount();
    void DeleteAccount();
    /// "Add to list": an account for the node selected in the network map.
    void AddTreeSelection();
    /// A node of a network tree dropped on the list.
    void DropOnList(const QMimeData* data, QObject* source);

private:
    void addForPath(const std::string& path);
    void addFor(const QString& resource);
    /// Opens the account dialog in adding mode with `resource` filled in.
    void addAccount(const QString& resource);
    void setRow(QTreeWidgetItem* row, const QString& resource, const QString& user,
                const QString& password, std::int32_t id);
    /// Lists the stored credentials anew; the row `currentId` (else the first) becomes current.
    void fillList(const QVariant& currentId);

    TNetworkPasswords& passwords_;
    DialogContext context_;
    ResourceLookup* links_ = nullptr;
    DialogHeader* header_ = nullptr;
    DropListView* lvComputers_ = nullptr;
    TfrmNetworkTreeView* tree_ = nullptr;
};

} // namespace ferrisk
