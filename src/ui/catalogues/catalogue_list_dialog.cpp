// CatalogueListDialog: the layout of a catalogue's list window and its Add, Edit and Delete.
#include "ui/catalogues/catalogue_list_dialog.h"

#include "ui/catalogues/row_change_report.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/row_list_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

// Data role under which column 0 of each row keeps the stored row's id; IdOf, FillList and the
// neighbour lookup in DeleteRow use it to find rows.
constexpr int kIdRole = Qt::UserRole + 16;

} // namespace

CatalogueListDialog::CatalogueListDialog(const DialogContext& context, const Texts& texts,
                                         QSize size, QWidget* parent)
    : QDialog(parent), context_(context), texts_(texts) {
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
    setModal(true);
    resize(size);
    header_ = new DialogHeader(texts.title, texts.description, this);

    // The names passed here are given to the list and its Add, Edit and Delete buttons, and each
    // button is wired to the matching slot below.
    listPart_ = new RowListPanel({texts.listName, "btnAdd", "btnEdit", "btnDelete"}, texts.columns,
                                 texts.firstColumnWidth, this, texts.listGroup);
    list_ = listPart_->List();
    connect(listPart_->AddButton(), &QPushButton::clicked, this, &CatalogueListDialog::AddRow);
    connect(listPart_->EditButton(), &QPushButton::clicked, this, &CatalogueListDialog::EditRow);
    connect(listPart_->DeleteButton(), &QPushButton::clicked, this,
            &CatalogueListDialog::DeleteRow);

    DialogButtonSpec spec;
    spec.cancelName = nullptr; // every change is stored at once: there is nothing to cancel
    const DialogButtons buttons = AddDialogButtons(this, spec);

    middle_ = new QHBoxLayout;
    // The list takes stretch 3 in the middle row, which sits under the header and takes the body's
    // spare height.
    middle_->addWidget(listPart_, 3);
    QVBoxLayout* body = LayOutUnderHeader(this, header_, 1);
    body->addLayout(middle_, 1);
    body->addWidget(buttons.box);
}

void CatalogueListDialog::ShowStored(const std::string& loadProblem) {
    ReportFileProblem(context_.Boxes(), this, loadProblem);
    // An empty QVariant asks for no particular current row after the list is filled.
    FillList(QVariant());
}

// The list is rebuilt from scratch: cleared, refilled by ListRows, then the row whose id equals
// currentId is made current.
void CatalogueListDialog::FillList(const QVariant& currentId) {
    list_->clear();
    ListRows();
    list_->SetCurrentByData(kIdRole, currentId);
}

QTreeWidgetItem* CatalogueListDialog::AppendListRow(const QStringList& texts, std::int32_t id) {
    // The item is created with list_ as its parent, so the list owns it and clear() deletes it.
    auto* row = new QTreeWidgetItem(list_, texts);
    row->setData(0, kIdRole, id);
    return row;
}

std::int32_t CatalogueListDialog::IdOf(const QTreeWidgetItem* row) {
    // A row without an id reads as 0.
    return row->data(0, kIdRole).toInt();
}

void CatalogueListDialog::AddRow() {
    const std::optional<RowChange> change = AddStored();
    // An add that was abandoned (no change) does nothing; the list is refilled with the new row
    // current only when ReportRowChange returns true.
    if (change && ReportRowChange(context_.Boxes(), this, *change))
        FillList(change->id);
}

void CatalogueListDialog::EditRow() {
    QTreeWidgetItem* row = list_->CurrentOrFirst();
    if (!row)
        return;
    // The id is read before the edit so that the refilled list can make the same row current
    // again.
    const std::int32_t id = IdOf(row);
    const std::optional<RowChange> change = EditStored(row);
    if (!change)
        return;
    // A row another program deleted meanwhile is not stored again; the list drops it.
    ReportRowChange(context_.Boxes(), this, *change, texts_.goneText);
    // After a failed write the list keeps its rows as they were.
    if (change->write.ok())
        FillList(id);
}

void CatalogueListDialog::DeleteRow() {
    QTreeWidgetItem* row = list_->CurrentOrFirst();
    // Nothing happens when there is no row or when the user declines the confirmation.
    if (!row || !context_.Boxes().Confirm(this, texts_.deleteQuestion))
        return;
    // The neighbour's id is taken before the delete, so after the refill the row next to the
    // deleted one becomes current.
    const QVariant next = list_->NeighbourData(row, kIdRole);
    const RowChange change = DeleteStored(IdOf(row));
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        FillList(next);
}

} // namespace ferrisk
