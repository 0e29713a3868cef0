// TfrmFilters: the filters window ("Search Filters"): every stored search filter with its
// description, added, edited and deleted through the filter editor and stored at once. The list is
// read again when the window opens and after each change, so filters other programs stored
// meanwhile show.
#pragma once

#include "ui/common/dialog_context.h"

#include <QDialog>
#include <QVariant>

#include <cstdint>

namespace ferrisk {

class DialogHeader;
class DropListView;
class TSearchFilters;

class TfrmFilters : public QDialog {
    Q_OBJECT
public:
    /// Lists the filters of `filters` (the configuration's filter object, whose current values
    /// the editor fills) in ID order.
    TfrmFilters(TSearchFilters& filters, const DialogContext& context, QWidget* parent = nullptr);

    DropListView* List() const { return lvFilters_; }

    void AddFilter();
    void EditFilter();
    void DeleteFilter();

private:
    void setRow(QTreeWidgetItem* row, std::int32_t id);
    /// Lists the stored filters anew; the filter `currentId` (else the first) becomes current.
    void fillList(const QVariant& currentId);

    TSearchFilters& filters_;
    DialogContext context_;
    DialogHeader* header_ = nullptr;
    DropListView* lvFilters_ = nullptr;
};

} // namespace ferrisk
