// TScheduleForm: the schedule dialog ("Schedule") of one task: its name, configuration, masks,
// search text and switches, and its schedule (kind and the controls of that kind). It maps a
// schedule onto its controls (LoadIntoDialog) and back (ReadFromDialog), and checks the input
// while it is typed and on OK.
#pragma once

#include "scheduling/schedule_setting.h"
#include "ui/common/dialog_context.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ferrisk {

class DialogHeader;
class TSchedule;
class TWeekdayForm;

class TScheduleForm : public QDialog {
    Q_OBJECT
public:
    /// A stored configuration as the dialog lists it.
    struct ConfigEntry {
        std::string name;
        std::int32_t id = -1;
        std::string targets; ///< what a run with it searches, in words (TaskTargetsText)
    };

    /// The dialog, with the stored configurations listed in ID order and both date pickers on
    /// today.
    explicit TScheduleForm(const DialogContext& context, QWidget* parent = nullptr);

    /// The names of the stored tasks and whether a task is being edited (the tasks window's
    /// EditingTask): when adding, OK refuses a name among them.
    void SetTaskNames(const std::vector<std::string>& names, bool editing);
    /// The item lists of the mask and search-text fields (their history files).
    void SetHistories(const QStringList& masks, const QStringList& texts);
    const std::vector<ConfigEntry>& Configurations() const { return configs_; }

    /// Shows a task's name, configuration (none when no entry has its ConfigId), masks, search
    /// text and switches.
    void ShowTask(const TSchedule& task);
    /// Takes the fields back into a task: the name, the chosen configuration's ID (-1 for none),
    /// the masks, the search text and the three switches.
    void TakeTask(TSchedule& task) const;

    /// The weekday dialog of a daily schedule, made by EditSchedule. Not owned.
    void SetWeekdayForm(TWeekdayForm* form) { weekdays_ = form; }
    TWeekdayForm* WeekdayForm() const { return weekdays_; }

    /// Shows `setting` in the controls of its kind and checks its kind's radio button.
    void LoadIntoDialog(const TScheduleSetting& setting);
    /// The schedule the controls of the checked kind hold (blanks of a time field read as "0").
    TScheduleSetting ReadFromDialog() const;
    /// The kind whose radio button is checked.
    ScheduleKind CheckedKind() const;
    /// Shows only the controls of the checked kind, after a round trip through ReadFromDialog
    /// and LoadIntoDialog (an empty time field then shows 00:00).
    void ShowCheckedKind();

    /// The schedule part of adding and editing a task: the dialog shows the task's schedule (or
    /// a single run now for a task without one) and, on OK, the task takes the schedule read
    /// from the dialog, made at the moment the dialog opened, with its next run. Returns the
    /// dialog's result.
    int EditSchedule(TSchedule& task);

    /// OK, in this order: the name ("Input task name!"; when adding, "The name of the task
    /// already is in the list!"), the masks and search text fit their columns, the schedule is
    /// one that can be stored (for example a daily schedule has a weekday), and, without a
    /// configuration, "Use default configuration?" answered Yes. The dialog stays open at the
    /// first failure.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildKindRows(QWidget* area);
    void kindClicked();
    void monthlyDayEdited(const QString& text);
    void hourlyMinuteEdited(const QString& text);
    void checkNumber(QLineEdit* field, const QString& text, int minimum, int maximum,
                     const char* what, const char* reset);
    void showWeekdays();
    QString timeText(int hour, int minute) const;

    DialogContext context_;
    std::vector<ConfigEntry> configs_;
    std::vector<std::string> taskNames_;
    bool editing_ = false;
    TWeekdayForm* weekdays_ = nullptr;
    bool checking_ = false;

    DialogHeader* header_ = nullptr;
    QLineEdit* edtTaskName_ = nullptr;
    QComboBox* cbTaskConfig_ = nullptr;
    QLabel* lblTaskTargets_ = nullptr; // what the task will search
    void showTargets();
    QComboBox* cbTaskWildcards_ = nullptr;
    QCheckBox* chbTaskWildcardsInclusive_ = nullptr;
    QComboBox* cbTaskSearchString_ = nullptr;
    QCheckBox* chbTaskSearchStringInclusive_ = nullptr;
    QCheckBox* chbTaskFuzzySearch_ = nullptr;
    QCheckBox* chbTaskIndexOnly_ = nullptr; ///< "Index only": the task feeds the file index alone
    QRadioButton* kinds_[9] = {};
    QWidget* rows_[9] = {};
    QLineEdit* jmeOnceTime_ = nullptr;
    QDateEdit* jdeOnceDate_ = nullptr;
    QComboBox* cbMinutelyMin_ = nullptr;
    QLineEdit* jveHourlyMin_ = nullptr;
    QComboBox* cbHourlyHour_ = nullptr;
    QLineEdit* jmeDailyTime_ = nullptr;
    QPushButton* btnDailyWeekdays_ = nullptr;
    QLineEdit* jmeWeeklyTime_ = nullptr;
    QComboBox* cbWeeklyDay_ = nullptr;
    QLineEdit* jmeMonthlyTime_ = nullptr;
    QLineEdit* jveMonthlyDay_ = nullptr;
    QLineEdit* jmeAnnuallyTime_ = nullptr;
    QDateEdit* jdeAnnuallyDateWithoutYear_ = nullptr;
    QComboBox* cbOnEventEvent_ = nullptr;
    QLineEdit* edtManualFormat_ = nullptr;
};

} // namespace ferrisk
