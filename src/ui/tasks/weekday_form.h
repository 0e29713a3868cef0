// TWeekdayForm: the weekday dialog ("Weekdays") of a daily schedule: one check box per weekday,
// all ticked when the dialog is made.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;

namespace ferrisk {

class TWeekdayForm : public QDialog {
    Q_OBJECT
public:
    explicit TWeekdayForm(QWidget* parent = nullptr);

    /// The box of weekday `weekday` (1 = Monday ... 7 = Sunday); null for any other number.
    QCheckBox* Box(int weekday) const;
    /// The ticked weekdays, Monday (1) first.
    std::vector<std::int32_t> Weekdays() const;
    /// Unticks every box, then ticks those of `weekdays` (numbers outside 1 to 7 are left out).
    void SetWeekdays(const std::vector<std::int32_t>& weekdays);

private:
    QCheckBox* boxes_[7] = {};
};

} // namespace ferrisk
