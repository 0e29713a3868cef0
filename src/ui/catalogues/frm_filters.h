// TfrmFilters: the filters window ("Search Filters"): every stored search filter with its
// description, added, edited and deleted through the filter editor and stored at once. The list is
// read again when the window opens and after each change, so filters other programs stored
// meanwhile show.
#pragma once

#include "ui/catalogues/catalogue_list_dialog.h"

namespace ferrisk {

class TSearchFilters;

class TfrmFilters : public CatalogueListDialog {
    Q_OBJECT
public:
    /// Lists the filters of `filters` (the configuration's filter object, whose current values
    /// the editor fills) in ID order.
    TfrmFilters(TSearchFilters& filters, const DialogContext& context, QWidget* parent = nullptr);

    void AddFilter() { AddRow(); }
    void EditFilter() { EditRow(); }
    void DeleteFilter() { DeleteRow(); }

private:
    void ListRows() override;
    std::optional<RowChange> AddStored() override;
    std::optional<RowChange> EditStored(QTreeWidgetItem* row) override;
    RowChange DeleteStored(std::int32_t id) override;

    TSearchFilters& filters_;
};

} // namespace ferrisk
