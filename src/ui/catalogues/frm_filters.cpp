// TfrmFilters: the list of filters and its buttons.
#include "ui/catalogues/frm_filters.h"

#include "catalogues/search_filters.h"
#include "ui/common/dialog_header.h"
#include "ui/common/drop_list_view.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"
#include "ui/catalogues/row_change_report.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

constexpr int kIdRole = Qt::UserRole;

} // namespace

TfrmFilters::TfrmFilters(TSearchFilters& filters, const DialogContext& context, QWidget* parent)
    : QDialog(parent), filters_(filters), context_(context) {
    setObjectName("frmFilters");
    setWindowTitle("Search Filters");
    setModal(true);
    resize(620, 380);
    header_ = new DialogHeader("Search Filters", "Add or edit your filters.", this);

    lvFilters_ = new DropListView(this);
    lvFilters_->setObjectName("lvFilters");
    lvFilters_->setHeaderLabels({"Filter", QString()});
    lvFilters_->header()->resizeSection(0, 160);
    // The filter object may have been read long ago: filters stored since show too.
    ReportFileProblem(context_.Boxes(), this, filters_.Reload());
    fillList(QVariant());

    auto makeButton = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = makeButton("Add", "btnAdd");
    QPushButton* edit = makeButton("Edit", "btnEdit");
    QPushButton* remove = makeButton("Delete", "btnDelete");
    connect(add, &QPushButton::clicked, this, &TfrmFilters::AddFilter);
    connect(edit, &QPushButton::clicked, this, &TfrmFilters::EditFilter);
    connect(remove, &QPushButton::clicked, this, &TfrmFilters::DeleteFilter);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* column = new QVBoxLayout;
    column->addWidget(add);
    column->addWidget(edit);
    column->addWidget(remove);
    column->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(lvFilters_, 1);
    middle->addLayout(column);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    body->addLayout(middle, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
}

void TfrmFilters::setRow(QTreeWidgetItem* row, std::int32_t id) {
    for (int n = 1; n <= filters_.Count(); ++n) {
        auto d = filters_.Describe(n, LocaleFilterTexts());
        if (d && d->id == id) {
            row->setText(0, Qs(d->name));
            row->setText(1, Qs(d->text));
            row->setData(0, kIdRole, id);
            return;
        }
    }
}

void TfrmFilters::fillList(const QVariant& currentId) {
    lvFilters_->clear();
    for (int n = 1; n <= filters_.Count(); ++n) {
        if (auto d = filters_.Describe(n, LocaleFilterTexts()))
            setRow(new QTreeWidgetItem(lvFilters_), d->id);
    }
    lvFilters_->SetCurrentByData(kIdRole, currentId);
}

void TfrmFilters::AddFilter() {
    TfrmFilter editor(TfrmFilter::Mode::Adding, context_.Boxes(), this);
    editor.SetFilterName("Filter" + QString::number(filters_.Count() + 1));
    editor.SetListedNames(lvFilters_->ColumnTexts(0));
    if (context_.Run(editor) != QDialog::Accepted)
        return;
    editor.CopyInto(filters_);
    const RowChange change = filters_.AppendCurrent();
    if (ReportRowChange(context_.Boxes(), this, change))
        fillList(change.id);
}

void TfrmFilters::EditFilter() {
    QTreeWidgetItem* row = lvFilters_->CurrentOrFirst();
    if (!row)
        return;
    const std::int32_t id = row->data(0, kIdRole).toInt();
    if (!filters_.LoadById(id))
        return;
    TfrmFilter editor(TfrmFilter::Mode::Editing, context_.Boxes(), this);
    editor.LoadFrom(filters_);
    if (context_.Run(editor) != QDialog::Accepted)
        return;
    editor.CopyInto(filters_);
    const RowChange change = filters_.UpdateRow(id);
    // A filter another program deleted meanwhile is not stored again; the list drops it.
    ReportRowChange(context_.Boxes(), this, change,
                    "This filter was deleted by another program meanwhile; the changes were not "
                    "saved.");
    if (change.write.ok())
        fillList(id);
}

void TfrmFilters::DeleteFilter() {
    QTreeWidgetItem* row = lvFilters_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete filter?"))
        return;
    // The configuration's active filter is left as it is: loading it again finds nothing, and
    // the configuration then searches without a filter.
    const QVariant next = lvFilters_->NeighbourData(row, kIdRole);
    const RowChange change = filters_.DeleteRow(row->data(0, kIdRole).toInt());
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        fillList(next);
}

} // namespace ferrisk
