// TfrmFilters: the filters of the list and the filter editor behind Add and Edit.
#include "ui/catalogues/frm_filters.h"

#include "catalogues/search_filters.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"

namespace ferrisk {

TfrmFilters::TfrmFilters(TSearchFilters& filters, const DialogContext& context, QWidget* parent)
    : CatalogueListDialog(context,
                          {"frmFilters", "Search Filters", "Add or edit your filters.", "lvFilters",
                           {"Filter", QString()}, 160, "Delete filter?",
                           "This filter was deleted by another program meanwhile; the changes "
                           "were not saved."},
                          QSize(620, 380), parent),
      filters_(filters) {
    // The filter object may have been read long ago: filters stored since show too.
    ShowStored(filters_.Reload());
}

void TfrmFilters::ListRows() {
    for (int n = 1; n <= filters_.Count(); ++n) {
        if (auto d = filters_.Describe(n, LocaleFilterTexts()))
            AppendListRow({Qs(d->name), Qs(d->text)}, d->id);
    }
}

std::optional<RowChange> TfrmFilters::AddStored() {
    TfrmFilter editor(TfrmFilter::Mode::Adding, Context().Boxes(), this);
    editor.SetFilterName("Filter" + QString::number(filters_.Count() + 1));
    editor.SetListedNames(List()->ColumnTexts(0));
    if (Context().Run(editor) != QDialog::Accepted)
        return std::nullopt;
    editor.CopyInto(filters_);
    return filters_.AppendCurrent();
}

std::optional<RowChange> TfrmFilters::EditStored(QTreeWidgetItem* row) {
    const std::int32_t id = IdOf(row);
    if (!filters_.LoadById(id))
        return std::nullopt;
    TfrmFilter editor(TfrmFilter::Mode::Editing, Context().Boxes(), this);
    editor.LoadFrom(filters_);
    if (Context().Run(editor) != QDialog::Accepted)
        return std::nullopt;
    editor.CopyInto(filters_);
    return filters_.UpdateRow(id);
}

RowChange TfrmFilters::DeleteStored(std::int32_t id) {
    // The configuration's active filter is left as it is: loading it again finds nothing, and
    // the configuration then searches without a filter.
    return filters_.DeleteRow(id);
}

} // namespace ferrisk
