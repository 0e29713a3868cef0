// RowListPanel: the list and its column of buttons.
#include "ui/common/row_list_panel.h"

#include "ui/common/drop_list_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {

RowListPanel::RowListPanel(const Names& names, const QStringList& columns, int firstColumnWidth,
                           QWidget* parent, const QString& group)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // frame_ is the panel itself unless a group title is given. The list and the buttons are
    // parented to frame_, so with a title they end up inside the box.
    frame_ = this;
    if (!group.isEmpty()) {
        frame_ = new QGroupBox(group, this);
        outer->addWidget(frame_);
    }

    list_ = new DropListView(frame_);
    list_->setObjectName(names.list);
    list_->setHeaderLabels(columns);
    list_->header()->resizeSection(0, firstColumnWidth);

    buttons_ = new QVBoxLayout;
    add_ = AppendButton("Add", names.add);
    edit_ = AppendButton("Edit", names.edit);
    remove_ = AppendButton("Delete", names.remove);
    buttons_->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addLayout(buttons_);
    // Without a box, the row goes straight into the outer layout and takes its spare room. With a
    // box, the row becomes the box's layout, and the box already sits in the outer layout.
    if (frame_ == this)
        outer->addLayout(row, 1);
    else
        frame_->setLayout(row);
}

QPushButton* RowListPanel::AppendButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, frame_);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // Above the stretch that ends the column once the three first buttons are in.
    const int stretch = buttons_->count() - 1;
    // remove_ is still null while Delete itself is being made, so Add, Edit and Delete are
    // appended in turn. A later button, with those three and the stretch present, gets index 4 - 1
    // = 3.
    if (remove_)
        buttons_->insertWidget(stretch, button);
    else
        buttons_->addWidget(button);
    return button;
}

} // namespace ferrisk
