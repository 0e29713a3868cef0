// TfrmNetPass: the credentials of the list, the network map, and the account dialog behind them.
#include "ui/catalogues/frm_net_pass.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/network_passwords.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"
#include "ui/config/resource_lookup.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/network/network_tree_drop.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

namespace ferrisk {
namespace {

// Column 0 of each row keeps the real password under this role, because the Password column shows
// only one asterisk per character; EditStored reads it back to fill the account dialog.
constexpr int kPasswordRole = Qt::UserRole;
// Whether the row signs in with the domain ticket.
constexpr int kTicketRole = Qt::UserRole + 2;

} // namespace

// Builds the list through CatalogueListDialog, accepts drops from a network tree, puts the network
// map and its button in a group box, fills the tree, and finally hands the result of reloading the
// catalogue to ShowStored.
TfrmNetPass::TfrmNetPass(TNetworkPasswords& passwords, const DialogContext& context,
                         QWidget* parent)
    : CatalogueListDialog(context,
                          {"frmNetPass", "Network Passwords",
                           "Add specific password for your network.", "lvComputers",
                           {"Shared Resource", "User", "Password"}, 220, "Delete acount?",
                           "This account was deleted by another program meanwhile; the changes "
                           "were not saved.",
                           "Computers"},
                          QSize(760, 440), parent),
      passwords_(passwords) {
    // Reads the targets of link-file nodes for addForPath; PendingLinks reports how many of those
    // reads are still running.
    links_ = new ResourceLookup(Context().resolver, this);
    // Only drags for which IsNetworkTreeDrag holds are taken; DropOnList tests the data again
    // before it reads the source's selection.
    List()->SetDropHandlers(
        IsNetworkTreeDrag, [this](const QMimeData* data, QObject* src) { DropOnList(data, src); });

    auto* map = new QGroupBox("Network map", this);
    map->setObjectName("gbNetworkMap");
    tree_ = new TfrmNetworkTreeView(Context().treeServices, map);
    auto* addToList = new QPushButton("Add to list", map);
    addToList->setObjectName("btnAddToList");
    // Not auto-default, so Enter keeps going to the dialog's default button even while this button
    // has the focus.
    addToList->setAutoDefault(false);
    addToList->setToolTip("Add Machine(s)");
    connect(addToList, &QPushButton::clicked, this, &TfrmNetPass::AddTreeSelection);
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->addWidget(tree_, 1);
    mapLayout->addWidget(addToList, 0, Qt::AlignLeft);
    // Stretch factor 2 weights the map against the other items of the middle layout.
    Middle()->addWidget(map, 2);

    // Single selection: both AddTreeSelection and drops use only the first selected path.
    tree_->SetMultiSelect(false);
    tree_->SetWalkWhenEmpty(Context().walkNetworkWhenEmpty);
    tree_->FillTree();
    // The catalogue object may have been read long ago: credentials stored since show too.
    ShowStored(passwords_.Reload());
}

TfrmNetPass::~TfrmNetPass() = default;

int TfrmNetPass::PendingLinks() const {
    return links_->Pending();
}

// Walks record numbers 1 to Count() and skips a number with no entry. The Password column shows
// one '*' per character, so "abc" shows as "***"; the real password and the ticket flag go into
// column 0's roles.
void TfrmNetPass::ListRows() {
    for (int n = 1; n <= passwords_.Count(); ++n) {
        if (auto entry = passwords_.GetByRecNo(n)) {
            QTreeWidgetItem* row = AppendListRow(
                {Qs(entry->computer), Qs(entry->user), QString(Qs(entry->password).size(), '*')},
                entry->id);
            row->setData(0, kPasswordRole, Qs(entry->password));
            row->setData(0, kTicketRole, entry->useTicket);
        }
    }
}

// Passes the resources of column 0 for the duplicate check, and a resource preset by addFor fills
// only the resource field. Cancel gives nullopt; otherwise it returns the catalogue's RowChange
// for the add, with the resource in its stored form.
std::optional<RowChange> TfrmNetPass::AddStored() {
    TfrmNetPassAcc dialog(TfrmNetPassAcc::Mode::Adding, Context().Boxes(), this);
    dialog.SetListedResources(List()->ColumnTexts(0));
    if (!presetResource_.isEmpty())
        dialog.SetAccount(presetResource_, QString(), QString());
    if (Context().Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return passwords_.Add(dialog.StoredResource().toStdString(), dialog.User().toStdString(),
                          dialog.Password().toStdString(), dialog.UseTicket());
}

// The resource and user come from the visible columns, and the password comes from the row's role
// because the column holds asterisks. Listed resources are not set here, so the row keeps its own
// resource without a duplicate refusal.
std::optional<RowChange> TfrmNetPass::EditStored(QTreeWidgetItem* row) {
    TfrmNetPassAcc dialog(TfrmNetPassAcc::Mode::Editing, Context().Boxes(), this);
    dialog.SetAccount(row->text(0), row->text(1), row->data(0, kPasswordRole).toString());
    dialog.SetUseTicket(row->data(0, kTicketRole).toBool());
    if (Context().Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Stores under the row's ID, and the RowChange tells whether that row still existed.
    return passwords_.Update(IdOf(row), dialog.StoredResource().toStdString(),
                             dialog.User().toStdString(), dialog.Password().toStdString(),
                             dialog.UseTicket());
}

RowChange TfrmNetPass::DeleteStored(std::int32_t id) {
    return passwords_.Delete(id);
}

// Both sides go through FoldAsciiLetters before they are compared, so a resource matching a listed
// one under that folding is refused before any dialog opens.
void TfrmNetPass::addFor(const QString& resource) {
    const std::string folded = FoldAsciiLetters(resource.toStdString());
    for (const QString& listed : List()->ColumnTexts(0)) {
        if (FoldAsciiLetters(listed.toStdString()) == folded) {
            Context().Boxes().Tell(this, "The name of a computer already is in the list!",
                                   "Warning", MessageBoxes::Icon::Error);
            return;
        }
    }
    // The account dialog opens in adding mode with the resource filled in.
    presetResource_ = resource;
    // AddRow reaches AddStored while presetResource_ is set, and clearing it afterwards keeps a
    // later plain Add from starting with this resource.
    AddRow();
    presetResource_.clear();
}

void TfrmNetPass::addForPath(const std::string& path) {
    // A path that contains two backslashes, as a name like \\HOST\share does, is already a
    // resource and is added directly; any other path is taken as a link file.
    if (path.find("\\\\") != std::string::npos) {
        addFor(Qs(path));
        return;
    }
    // A node that stands for a link file: its target, read off this thread; a link that cannot
    // be read is skipped.
    links_->StartLink(path, [this](std::optional<std::string> target) {
        // This runs when the read finishes. A target goes through addFor with the same duplicate
        // check, and a failed read adds nothing.
        if (target)
            addFor(Qs(*target));
    });
}

// An empty selection does nothing; otherwise only the first path is used.
void TfrmNetPass::AddTreeSelection() {
    const std::vector<std::string> paths = tree_->SelectedPaths();
    if (!paths.empty())
        addForPath(paths.front());
}

// Returns at once for data that is not a network-tree drag, before the source is treated as a
// network tree.
void TfrmNetPass::DropOnList(const QMimeData* data, QObject* source) {
    if (!IsNetworkTreeDrag(data, source))
        return;
    const std::vector<std::string> paths = NetworkTreeOfDragSource(source)->SelectedPaths();
    // With nothing selected there is nothing to add; otherwise the first path is copied into the
    // deferred call, because paths is gone by the time that call runs.
    if (paths.empty())
        return;
    // The account dialog opens once the drop has ended, not inside the drag.
    QTimer::singleShot(0, this, [this, path = paths.front()] { addForPath(path); });
}

} // namespace ferrisk
