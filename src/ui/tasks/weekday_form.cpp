// TWeekdayForm: seven check boxes and "OK".
#include "ui/tasks/weekday_form.h"

#include "ui/common/dialog_frame.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace ferrisk {

// Every box starts ticked, so a dialog whose weekdays are never set reports all seven days, 1 to
// 7.
TWeekdayForm::TWeekdayForm(QWidget* parent) : QDialog(parent) {
    setObjectName("WeekdayForm");
    setWindowTitle("Weekdays");
    setModal(true);
    const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 7; ++i) {
        boxes_[i] = new QCheckBox(names[i], this);
        boxes_[i]->setObjectName(QString("cb") + names[i]);
        boxes_[i]->setChecked(true);
        layout->addWidget(boxes_[i]);
    }
    DialogButtonSpec spec;
    spec.okName = "btnAddToList";
    spec.cancelName = nullptr; // Escape closes it unchanged
    layout->addWidget(AddDialogButtons(this, spec).box);
    // The size is fixed to the size hint only once all seven boxes and the button row are in the
    // layout.
    setFixedSize(sizeHint());
}

QCheckBox* TWeekdayForm::Box(int weekday) const {
    // Weekday numbers are one-based and the array is zero-based: Box(7) is boxes_[6], Sunday,
    // while 0 or 8 give null.
    return weekday >= 1 && weekday <= 7 ? boxes_[weekday - 1] : nullptr;
}

std::vector<std::int32_t> TWeekdayForm::Weekdays() const {
    std::vector<std::int32_t> weekdays;
    // Index i stands for weekday i + 1; with no box ticked the list is empty.
    for (int i = 0; i < 7; ++i)
        if (boxes_[i]->isChecked())
            weekdays.push_back(i + 1);
    return weekdays;
}

void TWeekdayForm::SetWeekdays(const std::vector<std::int32_t>& weekdays) {
    for (QCheckBox* box : boxes_)
        box->setChecked(false);
    for (const std::int32_t weekday : weekdays)
        if (QCheckBox* box = Box(weekday))
            box->setChecked(true);
}

} // namespace ferrisk
