// CatalogueListDialog: what the list windows of the catalogues share (filters, credentials, FTP
// servers): a header, the stored rows in a list, Add, Edit and Delete beside it and OK below. Each
// change is stored at once through the catalogue, reported (a damaged file, a failed write, a row
// another program deleted meanwhile) and followed by the list read anew, so rows other programs
// stored show too. A window derived from it says what a row shows and how a row is added, edited
// and deleted.
#pragma once

#include "catalogues/row_change.h"
#include "ui/common/dialog_context.h"
#include "ui/common/drop_list_view.h" // List() is used as one

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>

class QBoxLayout;
class QTreeWidgetItem;

namespace ferrisk {

class DialogHeader;
class RowListPanel;

class CatalogueListDialog : public QDialog {
    Q_OBJECT
public:
    /// The words and names of one list window.
    struct Texts {
        const char* objectName;   ///< "frmFilters"
        QString title;            ///< window title and header title
        QString description;      ///< the header's second line
        const char* listName;     ///< object name of the list
        QStringList columns;      ///< the list's column headers
        int firstColumnWidth;     ///< width of the first column
        QString deleteQuestion;   ///< asked before a row is deleted
        QString goneText;         ///< told when an edited row was deleted meanwhile
        QString listGroup = {};   ///< when set, the list and its buttons sit in a box of this title
    };

    DropListView* List() const { return list_; }

    /// Add: the row the editor gives is stored and becomes current.
    void AddRow();
    /// Edit of the current row (the first when none is).
    void EditRow();
    /// Delete of the current row (the first when none is), after the question.
    void DeleteRow();

protected:
    CatalogueListDialog(const DialogContext& context, const Texts& texts, QSize size,
                        QWidget* parent);

    /// The body below the header: the list's part (with stretch `listStretch`) is in it, and a
    /// window may add widgets of its own beside it.
    QBoxLayout* Middle() const { return middle_; }
    RowListPanel* ListPart() const { return listPart_; }
    /// Reports `loadProblem` (the catalogue as read when the window opened) and lists the rows.
    void ShowStored(const std::string& loadProblem);
    /// Lists the stored rows anew; the row `currentId` (else the first) becomes current.
    void FillList(const QVariant& currentId);
    /// Appends a list row with `texts`, identified by `id`; the window keeps its own data on it.
    QTreeWidgetItem* AppendListRow(const QStringList& texts, std::int32_t id);
    static std::int32_t IdOf(const QTreeWidgetItem* row);

    const DialogContext& Context() const { return context_; }

    /// Adds a row to the list for each stored row (AppendListRow).
    virtual void ListRows() = 0;
    /// Runs the editor for a new row and stores it; nothing when the editor was cancelled.
    virtual std::optional<RowChange> AddStored() = 0;
    /// Runs the editor for `row` and stores the change; nothing when the editor was cancelled.
    virtual std::optional<RowChange> EditStored(QTreeWidgetItem* row) = 0;
    /// Deletes the stored row `id`.
    virtual RowChange DeleteStored(std::int32_t id) = 0;

private:
    DialogContext context_;
    Texts texts_;
    DialogHeader* header_ = nullptr;
    DropListView* list_ = nullptr;
    RowListPanel* listPart_ = nullptr;
    QBoxLayout* middle_ = nullptr;
};

} // namespace ferrisk
