// TfrmNetPass: the list of credentials, the network map, and the account dialog behind them.
#include "ui/catalogues/frm_net_pass.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/network_passwords.h"
#include "ui/common/dialog_header.h"
#include "ui/common/drop_list_view.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/common/message_boxes.h"
#include "ui/network/network_tree_drop.h"
#include "ui/common/qt_strings.h"
#include "ui/config/resource_lookup.h"
#include "ui/catalogues/row_change_report.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

constexpr int kPasswordRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

TfrmNetPass::TfrmNetPass(TNetworkPasswords& passwords, const DialogContext& context,
                         QWidget* parent)
    : QDialog(parent), passwords_(passwords), context_(context) {
    setObjectName("frmNetPass");
    setWindowTitle("Network Passwords");
    setModal(true);
    resize(760, 440);
    links_ = new ResourceLookup(context_.resolver, this);
    header_ =
        new DialogHeader("Network Passwords", "Add specific password for your network.", this);

    auto* computers = new QGroupBox("Computers", this);
    lvComputers_ = new DropListView(computers);
    lvComputers_->setObjectName("lvComputers");
    lvComputers_->setHeaderLabels({"Shared Resource", "User", "Password"});
    lvComputers_->header()->resizeSection(0, 220);
    lvComputers_->SetDropHandlers(
        IsNetworkTreeDrag, [this](const QMimeData* data, QObject* src) { DropOnList(data, src); });
    auto makeButton = [this](const char* caption, const char* name, QWidget* parent) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = makeButton("Add", "btnAdd", computers);
    QPushButton* edit = makeButton("Edit", "btnEdit", computers);
    QPushButton* remove = makeButton("Delete", "btnDelete", computers);
    connect(add, &QPushButton::clicked, this, &TfrmNetPass::AddAccount);
    connect(edit, &QPushButton::clicked, this, &TfrmNetPass::EditAccount);
    connect(remove, &QPushButton::clicked, this, &TfrmNetPass::DeleteAccount);
    auto* column = new QVBoxLayout;
    column->addWidget(add);
    column->addWidget(edit);
    column->addWidget(remove);
    column->addStretch();
    auto* computersLayout = new QHBoxLayout(computers);
    computersLayout->addWidget(lvComputers_, 1);
    computersLayout->addLayout(column);

    auto* map = new QGroupBox("Network map", this);
    map->setObjectName("gbNetworkMap");
    tree_ = new TfrmNetworkTreeView(context_.treeServices, map);
    QPushButton* addToList = makeButton("Add to list", "btnAddToList", map);
    addToList->setToolTip("Add Machine(s)");
    connect(addToList, &QPushButton::clicked, this, &TfrmNetPass::AddTreeSelection);
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->addWidget(tree_, 1);
    mapLayout->addWidget(addToList, 0, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* middle = new QHBoxLayout;
    middle->addWidget(computers, 3);
    middle->addWidget(map, 2);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    body->addLayout(middle, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);

    tree_->SetMultiSelect(false);
    tree_->SetWalkWhenEmpty(context_.walkNetworkWhenEmpty);
    tree_->FillTree();
    // The catalogue object may have been read long ago: credentials stored since show too.
    ReportFileProblem(context_.Boxes(), this, passwords_.Reload());
    fillList(QVariant());
}

TfrmNetPass::~TfrmNetPass() = default;

int TfrmNetPass::PendingLinks() const {
    return links_->Pending();
}

void TfrmNetPass::setRow(QTreeWidgetItem* row, const QString& resource, const QString& user,
                         const QString& password, std::int32_t id) {
    row->setText(0, resource);
    row->setText(1, user);
    row->setText(2, QString(password.size(), '*'));
    row->setData(0, kPasswordRole, password);
    row->setData(0, kIdRole, id);
}

void TfrmNetPass::fillList(const QVariant& currentId) {
    lvComputers_->clear();
    for (int n = 1; n <= passwords_.Count(); ++n) {
        if (auto entry = passwords_.GetByRecNo(n))
            setRow(new QTreeWidgetItem(lvComputers_), Qs(entry->computer), Qs(entry->user),
                   Qs(entry->password), entry->id);
    }
    lvComputers_->SetCurrentByData(kIdRole, currentId);
}

void TfrmNetPass::AddAccount() {
    addAccount(QString());
}

void TfrmNetPass::addAccount(const QString& resource) {
    TfrmNetPassAcc dialog(TfrmNetPassAcc::Mode::Adding, context_.Boxes(), this);
    dialog.SetListedResources(lvComputers_->ColumnTexts(0));
    if (!resource.isEmpty())
        dialog.SetAccount(resource, QString(), QString());
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    const QString stored = dialog.StoredResource();
    const RowChange change = passwords_.Add(stored.toStdString(), dialog.User().toStdString(),
                                            dialog.Password().toStdString());
    if (ReportRowChange(context_.Boxes(), this, change))
        fillList(change.id);
}

void TfrmNetPass::EditAccount() {
    QTreeWidgetItem* row = lvComputers_->CurrentOrFirst();
    if (!row)
        return;
    TfrmNetPassAcc dialog(TfrmNetPassAcc::Mode::Editing, context_.Boxes(), this);
    dialog.SetAccount(row->text(0), row->text(1), row->data(0, kPasswordRole).toString());
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    const QString stored = dialog.StoredResource();
    const std::int32_t id = row->data(0, kIdRole).toInt();
    const RowChange change = passwords_.Update(
        id, stored.toStdString(), dialog.User().toStdString(), dialog.Password().toStdString());
    // An account another program deleted meanwhile is not stored again; the list drops it.
    ReportRowChange(context_.Boxes(), this, change,
                    "This account was deleted by another program meanwhile; the changes were not "
                    "saved.");
    if (change.write.ok())
        fillList(id);
}

void TfrmNetPass::DeleteAccount() {
    QTreeWidgetItem* row = lvComputers_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete acount?"))
        return;
    const QVariant next = lvComputers_->NeighbourData(row, kIdRole);
    const RowChange change = passwords_.Delete(row->data(0, kIdRole).toInt());
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        fillList(next);
}

void TfrmNetPass::addFor(const QString& resource) {
    const std::string folded = FoldAsciiLetters(resource.toStdString());
    for (const QString& listed : lvComputers_->ColumnTexts(0)) {
        if (FoldAsciiLetters(listed.toStdString()) == folded) {
            context_.Boxes().Tell(this, "The name of a computer already is in the list!", "Warning",
                                  MessageBoxes::Icon::Error);
            return;
        }
    }
    addAccount(resource);
}

void TfrmNetPass::addForPath(const std::string& path) {
    if (path.find("\\\\") != std::string::npos) {
        addFor(Qs(path));
        return;
    }
    // A node that stands for a link file: its target, read off this thread; a link that cannot
    // be read is skipped.
    links_->StartLink(path, [this](std::optional<std::string> target) {
        if (target)
            addFor(Qs(*target));
    });
}

void TfrmNetPass::AddTreeSelection() {
    const std::vector<std::string> paths = tree_->SelectedPaths();
    if (!paths.empty())
        addForPath(paths.front());
}

void TfrmNetPass::DropOnList(const QMimeData* data, QObject* source) {
    if (!IsNetworkTreeDrag(data, source))
        return;
    const std::vector<std::string> paths = NetworkTreeOfDragSource(source)->SelectedPaths();
    if (paths.empty())
        return;
    // The account dialog opens once the drop has ended, not inside the drag.
    QTimer::singleShot(0, this, [this, path = paths.front()] { addForPath(path); });
}

} // namespace ferrisk
