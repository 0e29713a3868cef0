// RowListPanel: a list that the user edits row by row, with its Add, Edit and Delete buttons in a
// column beside it (and any buttons of the window's own below them). The catalogue list windows
// and the configuration dialog's resource, FTP server and filter lists are all this shape; the
// window that owns the panel decides what the buttons do.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace ferrisk {

class DropListView;

class RowListPanel : public QWidget {
    Q_OBJECT
public:
    /// The object names of the list and of its buttons.
    struct Names {
        const char* list; ///< "lvFtp"
        const char* add;  ///< "btnAddFtp"
        const char* edit;
        const char* remove;
    };

    /// A list with the column headers `columns` (the first `firstColumnWidth` wide) and the
    /// buttons "Add", "Edit" and "Delete", which never take Enter from the dialog's default
    /// button. With a `group` title, list and buttons sit in a box of that title.
    RowListPanel(const Names& names, const QStringList& columns, int firstColumnWidth,
                 QWidget* parent, const QString& group = QString());

    DropListView* List() const { return list_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* EditButton() const { return edit_; }
    QPushButton* DeleteButton() const { return remove_; }

    /// A button of the window's own under Delete, named `name`; like the others it never takes
    /// Enter.
    QPushButton* AppendButton(const QString& caption, const char* name);

private:
    QWidget* frame_ = nullptr; // the panel itself, or its group box
    DropListView* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
};

} // namespace ferrisk
