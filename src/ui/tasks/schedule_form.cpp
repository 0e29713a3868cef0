// TScheduleForm: the task fields, the nine kinds with their controls, the mapping between a
// schedule and those controls, and the checks.
#include "ui/tasks/schedule_form.h"

#include "catalogues/config.h"
#include "scheduling/schedule.h"
#include "scheduling/task_checks.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"
#include "ui/tasks/weekday_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

// Captions of the nine kind buttons; a button's index is also its ScheduleKind value, since
// CheckedKind casts the index straight to the enum and LoadIntoDialog checks kinds_[kind].
const char* const kKindCaptions[9] = {"Once",    "Minutely", "Hourly",   "Daily",        "Weekly",
                                      "Monthly", "Annually", "On event", "Manual format"};
// Object names of the kind buttons; buildKindRows derives each row panel's name by dropping the
// two-letter prefix, so "rbDaily" gives "pnlDaily".
const char* const kKindNames[9] = {"rbOnce",     "rbMinutely", "rbHourly",
                                   "rbDaily",    "rbWeekly",   "rbMonthly",
                                   "rbAnnually", "rbOnEvent",  "rbManualFormat"};

// Yields the first entry, or -1 for an empty list; -1 is the same "unset" marker ReadFromDialog
// fills every list with.
std::int32_t first(const std::vector<std::int32_t>& list) {
    return list.empty() ? -1 : list.front();
}

// The pattern also matches the empty string, so a field can be cleared while typing; the
// editingFinished handlers and numberOr fallbacks deal with the empty case.
QValidator* digitsOnly(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression("[0-9]*"), parent);
}

/// A masked time field: two digits of hours, ":" and two of minutes, empty at first.
QLineEdit* timeField(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // In this mask each '0' allows a digit without requiring one, and unfilled places show as '_',
    // which readTime has to cope with.
    edit->setInputMask("00:00;_");
    edit->setMaximumWidth(70);
    return edit;
}

/// The hour and minute of a time field, every blank read as "0".
std::pair<int, int> readTime(const QLineEdit* field) {
    // displayText keeps the mask's '_' in place of unfilled digits, so the colon stays at position
    // 2; replacing blanks gives e.g. "08:__" → "08:00" → {8, 0}.
    QString text = field->displayText();
    text.replace('_', '0').replace(' ', '0');
    // Padding to five characters keeps mid(3, 2) inside the text when the displayed text is
    // shorter.
    while (text.size() < 5)
        text += '0';
    return {text.mid(0, 2).toInt(), text.mid(3, 2).toInt()};
}

// Any text that is not a whole number after trimming, including an empty one, gives `fallback`;
// e.g. " 15 " gives 15, "" gives the fallback.
int numberOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// An editable interval box: NoInsert keeps typed values out of the item list, digits only and at
// most four of them (so up to 9999), starting at "1".
QComboBox* intervalCombo(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->lineEdit()->setValidator(digitsOnly(box));
    box->lineEdit()->setMaxLength(4);
    box->setEditText("1");
    return box;
}

} // namespace

TScheduleForm::TScheduleForm(const DialogContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("ScheduleForm");
    setWindowTitle("Schedule");
    setModal(true);
    header_ = new DialogHeader("Task And Schedule's Parameters",
                               "All available tasks and schedule's parameters.", this);

    edtTaskName_ = new QLineEdit(this);
    edtTaskName_->setObjectName("edtTaskName");
    edtTaskName_->setMaxLength(kTaskNameChars);
    cbTaskConfig_ = new QComboBox(this);
    cbTaskConfig_->setObjectName("cbTaskConfig");
    {
        // The stored configurations by position, as a configuration object reads them.
        TConfig reader(ConfigRole::ReadOnly);
        // Records are read by position 1..Count; one that fails to load is skipped, so configs_
        // and the combo box stay parallel (combo index i is configs_[i]) but need not match record
        // numbers.
        for (int n = 1; n <= reader.Count(); ++n)
            if (reader.LoadByRecNo(n))
                configs_.push_back({reader.NAME, reader.ID, TaskTargetsText(reader)});
    }
    for (const ConfigEntry& entry : configs_)
        cbTaskConfig_->addItem(Qs(entry.name));
    // A new task starts with no configuration chosen; accept asks about that before closing.
    cbTaskConfig_->setCurrentIndex(-1);
    lblTaskTargets_ = new QLabel(this);
    lblTaskTargets_->setObjectName("lblTaskTargets");
    lblTaskTargets_->setWordWrap(true);
    lblTaskTargets_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // showTargets is called once by hand because the index was set to -1 before this connection
    // existed.
    connect(cbTaskConfig_, &QComboBox::currentIndexChanged, this, [this] { showTargets(); });
    showTargets();

    cbTaskWildcards_ = new QComboBox(this);
    cbTaskWildcards_->setObjectName("cbTaskWildcards");
    cbTaskWildcards_->setEditable(true);
    cbTaskWildcards_->setInsertPolicy(QComboBox::NoInsert);
    cbTaskWildcards_->lineEdit()->setMaxLength(kTaskWildCardChars);
    cbTaskWildcards_->setEditText("*.*");
    chbTaskWildcardsInclusive_ = new QCheckBox("Inclusive", this);
    chbTaskWildcardsInclusive_->setObjectName("chbTaskWildcardsInclusive");
    chbTaskWildcardsInclusive_->setChecked(true);
    // The checkbox caption names the current mode, "Inclusive" or "Exclusive".
    connect(chbTaskWildcardsInclusive_, &QCheckBox::toggled, this, [this](bool on) {
        chbTaskWildcardsInclusive_->setText(on ? "Inclusive" : "Exclusive");
    });
    cbTaskSearchString_ = new QComboBox(this);
    cbTaskSearchString_->setObjectName("cbTaskSearchString");
    cbTaskSearchString_->setEditable(true);
    cbTaskSearchString_->setInsertPolicy(QComboBox::NoInsert);
    cbTaskSearchString_->lineEdit()->setMaxLength(kTaskSearchStringChars);
    chbTaskSearchStringInclusive_ = new QCheckBox("Inclusive", this);
    chbTaskSearchStringInclusive_->setObjectName("chbTaskSearchStringInclusive");
    chbTaskSearchStringInclusive_->setChecked(true);
    chbTaskFuzzySearch_ = new QCheckBox("Fuzzy", this);
    chbTaskFuzzySearch_->setObjectName("chbTaskFuzzySearch");
    connect(chbTaskSearchStringInclusive_, &QCheckBox::toggled, this, [this](bool on) {
        chbTaskSearchStringInclusive_->setText(on ? "Inclusive" : "Exclusive");
        // Fuzzy matching exists only for an inclusive search text.
        if (!on)
            chbTaskFuzzySearch_->setChecked(false);
        chbTaskFuzzySearch_->setEnabled(on);
    });

    chbTaskIndexOnly_ = new QCheckBox("Index only", this);
    chbTaskIndexOnly_->setObjectName("chbTaskIndexOnly");
    chbTaskIndexOnly_->setToolTip("Crawl for the file index alone, without a results file");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Name", this), 0, 0);
    fields->addWidget(edtTaskName_, 0, 1, 1, 3);
    fields->addWidget(new QLabel("Configuration", this), 1, 0);
    fields->addWidget(cbTaskConfig_, 1, 1, 1, 3);
    fields->addWidget(lblTaskTargets_, 2, 1, 1, 3);
    fields->addWidget(new QLabel("File masks", this), 3, 0);
    fields->addWidget(cbTaskWildcards_, 3, 1);
    fields->addWidget(chbTaskWildcardsInclusive_, 3, 2);
    fields->addWidget(new QLabel("Search text", this), 4, 0);
    fields->addWidget(cbTaskSearchString_, 4, 1);
    fields->addWidget(chbTaskSearchStringInclusive_, 4, 2);
    fields->addWidget(chbTaskFuzzySearch_, 4, 3);
    fields->addWidget(chbTaskIndexOnly_, 5, 1);
    fields->setColumnStretch(1, 1);

    auto* band = new QLabel("Periodicity", this);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    auto* kindGrid = new QGridLayout;
    // The nine buttons fill a 3×3 grid, row i / 3 and column i % 3; e.g. Daily (3) lands in row 1,
    // column 0.
    for (int i = 0; i < 9; ++i) {
        kinds_[i] = new QRadioButton(kKindCaptions[i], this);
        kinds_[i]->setObjectName(kKindNames[i]);
        kindGrid->addWidget(kinds_[i], i / 3, i % 3);
        // clicked fires only on user action, so LoadIntoDialog's setChecked does not re-enter
        // ShowCheckedKind.
        connect(kinds_[i], &QRadioButton::clicked, this, &TScheduleForm::kindClicked);
    }
    kinds_[0]->setChecked(true);
    kinds_[8]->setVisible(false); // the manual format is never offered

    auto* area = new QWidget(this);
    area->setObjectName("pnlKindControls");
    // The rows must exist before ShowCheckedKind runs below, since it reads their controls and
    // shows one of them.
    buildKindRows(area);

    DialogButtonSpec spec;
    spec.okName = "bbOK";
    spec.cancelName = "bbCancel";
    const DialogButtons buttons = AddDialogButtons(this, spec);

    QVBoxLayout* body = LayOutUnderHeader(this, header_, 1);
    body->addLayout(fields);
    body->addWidget(band);
    body->addLayout(kindGrid);
    body->addWidget(area);
    body->addStretch();
    body->addWidget(buttons.box);
    setMinimumHeight(385);
    // Leaves only the row of the checked kind (Once at this point) visible.
    ShowCheckedKind();
}

// All nine kind panels are placed in the same grid cell (0, 0); ShowCheckedKind keeps just one of
// them visible at a time.
void TScheduleForm::buildKindRows(QWidget* area) {
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    // Builds one kind's panel: reparents the given widgets into it, names it after the kind, and
    // records it in rows_[kind].
    auto row = [&](int kind, std::initializer_list<QWidget*> widgets) {
        auto* w = new QWidget(area);
        w->setObjectName(QString("pnl") + QString(kKindNames[kind]).mid(2));
        auto* line = new QHBoxLayout(w);
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets) {
            widget->setParent(w);
            line->addWidget(widget);
        }
        line->addStretch();
        stack->addWidget(w, 0, 0);
        rows_[kind] = w;
    };
    // Both date fields start at today as given by the context's clock.
    const QDate today = ToQDate(context_.Now());

    jmeOnceTime_ = timeField("jmeOnceTime", area);
    jdeOnceDate_ = new QDateEdit(today, area);
    jdeOnceDate_->setObjectName("jdeOnceDate");
    jdeOnceDate_->setDisplayFormat("dd.MM.yyyy");
    jdeOnceDate_->setCalendarPopup(true);
    row(0, {new QLabel("At", area), jmeOnceTime_, new QLabel("on", area), jdeOnceDate_});

    cbMinutelyMin_ = intervalCombo(
        "cbMinutelyMin", {"1", "2", "3", "4", "5", "6", "10", "12", "15", "20", "30"}, area);
    row(1, {new QLabel("Every", area), cbMinutelyMin_, new QLabel("minutes", area)});

    // Minutes past the hour; it starts at 0 and is range-checked by hourlyMinuteEdited.
    jveHourlyMin_ = new QLineEdit("0", area);
    jveHourlyMin_->setObjectName("jveHourlyMin");
    jveHourlyMin_->setValidator(digitsOnly(jveHourlyMin_));
    jveHourlyMin_->setMaximumWidth(50);
    cbHourlyHour_ = intervalCombo("cbHourlyHour", {"1", "2", "3", "4", "6", "8", "12"}, area);
    row(2, {new QLabel("At", area), jveHourlyMin_, new QLabel("minutes after every", area),
            cbHourlyHour_, new QLabel("hours", area)});

    jmeDailyTime_ = timeField("jmeDailyTime", area);
    btnDailyWeekdays_ = new QPushButton("Week days...", area);
    btnDailyWeekdays_->setObjectName("btnDailyWeekdays");
    btnDailyWeekdays_->setAutoDefault(false);
    connect(btnDailyWeekdays_, &QPushButton::clicked, this, &TScheduleForm::showWeekdays);
    row(3, {new QLabel("At", area), jmeDailyTime_, btnDailyWeekdays_});

    jmeWeeklyTime_ = timeField("jmeWeeklyTime", area);
    cbWeeklyDay_ = new QComboBox(area);
    cbWeeklyDay_->setObjectName("cbWeeklyDay");
    // Weekdays 1..7 map to combo indexes 0..6; LoadIntoDialog subtracts 1 and ReadFromDialog adds
    // it back.
    for (int day = 1; day <= 7; ++day)
        cbWeeklyDay_->addItem(Qs(WeekdayName(day)));
    row(4, {new QLabel("At", area), jmeWeeklyTime_, new QLabel("every", area), cbWeeklyDay_});

    jmeMonthlyTime_ = timeField("jmeMonthlyTime", area);
    jveMonthlyDay_ = new QLineEdit("1", area);
    jveMonthlyDay_->setObjectName("jveMonthlyDay");
    jveMonthlyDay_->setValidator(digitsOnly(jveMonthlyDay_));
    jveMonthlyDay_->setMaximumWidth(50);
    row(5, {new QLabel("At", area), jmeMonthlyTime_, new QLabel("on the", area), jveMonthlyDay_,
            new QLabel("day of the month", area)});

    jmeAnnuallyTime_ = timeField("jmeAnnuallyTime", area);
    jdeAnnuallyDateWithoutYear_ = new QDateEdit(today, area);
    jdeAnnuallyDateWithoutYear_->setObjectName("jdeAnnuallyDateWithoutYear");
    // The year is hidden from view but still held in the QDate; ReadFromDialog takes only day and
    // month.
    jdeAnnuallyDateWithoutYear_->setDisplayFormat("dd.MM.");
    row(6, {new QLabel("At", area), jmeAnnuallyTime_, new QLabel("on", area),
            jdeAnnuallyDateWithoutYear_});

    cbOnEventEvent_ = new QComboBox(area);
    cbOnEventEvent_->setObjectName("cbOnEventEvent");
    cbOnEventEvent_->addItems({"Start application", "Close application"});
    row(7, {new QLabel("On", area), cbOnEventEvent_});

    // The manual-format panel is built outside the row helper because it stacks a column header
    // above the field; it still becomes rows_[8].
    edtManualFormat_ = new QLineEdit(area);
    edtManualFormat_->setObjectName("edtManualFormat");
    auto* manual = new QWidget(area);
    manual->setObjectName("pnlManualFormat");
    auto* manualLayout = new QVBoxLayout(manual);
    manualLayout->setContentsMargins(0, 0, 0, 0);
    manualLayout->addWidget(new QLabel("Minute  Hour  Day  Month  Weekday  Year", manual));
    edtManualFormat_->setParent(manual);
    manualLayout->addWidget(edtManualFormat_);
    stack->addWidget(manual, 0, 0);
    rows_[8] = manual;

    // Values are checked on every text change; checkNumber ignores empty text, so clearing the
    // field is not reported.
    connect(jveMonthlyDay_, &QLineEdit::textChanged, this, &TScheduleForm::monthlyDayEdited);
    connect(jveHourlyMin_, &QLineEdit::textChanged, this, &TScheduleForm::hourlyMinuteEdited);
    // A field left empty takes its first value.
    connect(jveMonthlyDay_, &QLineEdit::editingFinished, this, [this] {
        if (jveMonthlyDay_->text().isEmpty())
            jveMonthlyDay_->setText("1");
    });
    connect(jveHourlyMin_, &QLineEdit::editingFinished, this, [this] {
        if (jveHourlyMin_->text().isEmpty())
            jveHourlyMin_->setText("0");
    });
}

// --- the task's fields ---------------------------------------------------------------------------

void TScheduleForm::SetTaskNames(const std::vector<std::string>& names, bool editing) {
    // The names feed accept's duplicate check; `editing` is passed inverted, so the check is told
    // whether a new task is being added.
    taskNames_ = names;
    editing_ = editing;
}

// clear() would also wipe the edit text, so the typed mask and search text are saved first and put
// back, e.g. "*.*" survives the refill.
void TScheduleForm::SetHistories(const QStringList& masks, const QStringList& texts) {
    const QString mask = cbTaskWildcards_->currentText();
    const QString text = cbTaskSearchString_->currentText();
    cbTaskWildcards_->clear();
    cbTaskWildcards_->addItems(masks);
    cbTaskWildcards_->setEditText(mask);
    cbTaskSearchString_->clear();
    cbTaskSearchString_->addItems(texts);
    cbTaskSearchString_->setEditText(text);
}

// What the task will search, under its configuration: the chosen configuration's targets, or
// the one a task without a configuration runs with (the first stored one), flagged when there is
// none and the run would search with the built-in settings.
void TScheduleForm::showTargets() {
    const int index = cbTaskConfig_->currentIndex();
    QString text;
    bool flagged = false;
    auto searchesNothing = [](const ConfigEntry& entry) {
        // A prefix test: only a targets text beginning with "nothing" is flagged.
        return entry.targets.rfind("nothing", 0) == 0;
    };
    if (index >= 0 && index < static_cast<int>(configs_.size())) {
        const ConfigEntry& entry = configs_[static_cast<std::size_t>(index)];
        text = "Searches " + Qs(entry.targets) + ".";
        flagged = searchesNothing(entry);
    } else if (!configs_.empty()) {
        text = QString("No configuration is chosen: the task uses the default configuration, "
                       "the first stored one (\"%1\"), and searches %2.")
                   .arg(Qs(configs_.front().name), Qs(configs_.front().targets));
        flagged = searchesNothing(configs_.front());
    } else {
        text = "No configuration is chosen and none is stored: the task will search the whole "
               "network with the built-in settings. Store a configuration and choose it here.";
        flagged = true;
    }
    lblTaskTargets_->setText(text);
    // The property exposes the warning state; the inline style sheet shows it in red bold and is
    // cleared when not flagged.
    lblTaskTargets_->setProperty("flagged", flagged);
    lblTaskTargets_->setStyleSheet(flagged ? "color: #c00000; font-weight: bold;" : QString());
}

// The configuration is found by ID; when none matches, the index stays -1 and the form shows no
// configuration. With duplicate IDs the last match wins.
void TScheduleForm::ShowTask(const TSchedule& task) {
    edtTaskName_->setText(Qs(task.Name));
    int index = -1;
    for (std::size_t i = 0; i < configs_.size(); ++i)
        if (configs_[i].id == task.ConfigId)
            index = static_cast<int>(i);
    cbTaskConfig_->setCurrentIndex(index);
    cbTaskWildcards_->setEditText(Qs(task.WildCard));
    chbTaskWildcardsInclusive_->setChecked(task.WildcardInclusive);
    cbTaskSearchString_->setEditText(Qs(task.SearchString));
    chbTaskSearchStringInclusive_->setChecked(task.SearchStringInclusive);
    // Fuzzy is shown only for an inclusive search text, mirroring the toggled handler that clears
    // and disables it otherwise.
    chbTaskFuzzySearch_->setChecked(task.FuzzySearch && task.SearchStringInclusive);
    chbTaskIndexOnly_->setChecked(task.IndexOnly);
}

void TScheduleForm::TakeTask(TSchedule& task) const {
    task.Name = edtTaskName_->text().toStdString();
    const int index = cbTaskConfig_->currentIndex();
    // No chosen configuration, or an index outside configs_, stores -1.
    task.ConfigId = index >= 0 && index < static_cast<int>(configs_.size())
                        ? configs_[static_cast<std::size_t>(index)].id
                        : -1;
    task.WildCard = cbTaskWildcards_->currentText().toStdString();
    task.WildcardInclusive = chbTaskWildcardsInclusive_->isChecked();
    task.SearchString = cbTaskSearchString_->currentText().toStdString();
    task.SearchStringInclusive = chbTaskSearchStringInclusive_->isChecked();
    task.FuzzySearch = chbTaskFuzzySearch_->isChecked();
    task.IndexOnly = chbTaskIndexOnly_->isChecked();
}

// --- the schedule ------------------------------------------------------------------------------

QString TScheduleForm::timeText(int hour, int minute) const {
    // Zero-pads both parts to two digits; e.g. (7, 5) gives "07:05".
    return QString("%1:%2").arg(hour, 2, 10, QChar('0')).arg(minute, 2, 10, QChar('0'));
}

// The index of the checked button is the kind; Once is the fallback when none is checked.
ScheduleKind TScheduleForm::CheckedKind() const {
    for (int i = 0; i < 9; ++i)
        if (kinds_[i]->isChecked())
            return static_cast<ScheduleKind>(i);
    return ScheduleKind::Once;
}

// Only the first entry of each list is shown. checking_ is raised for the whole call and restored
// when `quiet` goes out of scope, so the textChanged checks stay silent while fields are filled.
void TScheduleForm::LoadIntoDialog(const TScheduleSetting& s) {
    const int minute = first(s.MinuteList);
    const int hour = first(s.HourList);
    const int day = first(s.DayList);
    const int month = first(s.MonthList);
    const QString time = timeText(hour, minute);
    const QScopedValueRollback<bool> quiet(checking_, true);
    switch (s.Kind) {
    case ScheduleKind::Once:
        // An invalid stored date leaves the date field as it was.
        if (IsValidDate(first(s.YearList), month, day))
            jdeOnceDate_->setDate(QDate(first(s.YearList), month, day));
        jmeOnceTime_->setText(time);
        break;
    case ScheduleKind::Minutely:
        cbMinutelyMin_->setEditText(QString::number(minute));
        break;
    case ScheduleKind::Hourly:
        jveHourlyMin_->setText(QString::number(minute));
        cbHourlyHour_->setEditText(QString::number(hour));
        break;
    case ScheduleKind::Daily: {
        jmeDailyTime_->setText(time);
        TWeekdayForm* form = weekdays_;
        // The weekday form exists only during EditSchedule; at other times the daily weekdays are
        // not loaded.
        if (form)
            form->SetWeekdays(s.WeekdayList);
        break;
    }
    case ScheduleKind::Weekly: {
        jmeWeeklyTime_->setText(time);
        const int weekday = first(s.WeekdayList);
        // A weekday outside 1..7 (including -1 for an empty list) leaves the combo box unchanged.
        if (weekday >= 1 && weekday <= 7)
            cbWeeklyDay_->setCurrentIndex(weekday - 1);
        break;
    }
    case ScheduleKind::Monthly:
        jmeMonthlyTime_->setText(time);
        jveMonthlyDay_->setText(QString::number(day));
        break;
    case ScheduleKind::Annually: {
        // The day and month in the current year; 29 February in the next year that has it.
        int year = DecodeDate(context_.Now()).year;
        // Tries up to eight further years; for 29 February this reaches the next leap year, and a
        // day/month that is never valid stays invalid and the date is left unchanged.
        for (int tries = 0; tries < 8 && !IsValidDate(year, month, day); ++tries)
            ++year;
        if (IsValidDate(year, month, day))
            jdeAnnuallyDateWithoutYear_->setDate(QDate(year, month, day));
        jmeAnnuallyTime_->setText(time);
        break;
    }
    case ScheduleKind::OnEvent:
        // Any event other than CloseApplication, including none, is shown as "Start application".
        cbOnEventEvent_->setCurrentIndex(
            first(s.EventList) == static_cast<int>(ScheduleEvent::CloseApplication) ? 1 : 0);
        break;
    case ScheduleKind::ManualFormat:
        edtManualFormat_->setText(Qs(s.PeriodicityText));
        break;
    }
    // The kind is checked last; setChecked emits no clicked, so the visible row is not switched
    // here and callers run ShowCheckedKind.
    const int kind = static_cast<int>(s.Kind);
    if (kind >= 0 && kind < 9)
        kinds_[kind]->setChecked(true);
}

// Every list starts as {-1} (unset) and only the checked kind's controls are read, so fields of
// other kinds never leak into the setting.
TScheduleSetting TScheduleForm::ReadFromDialog() const {
    TScheduleSetting s(context_.clock);
    s.Kind = CheckedKind();
    s.MinuteList = {-1};
    s.HourList = {-1};
    s.DayList = {-1};
    s.MonthList = {-1};
    s.WeekdayList = {-1};
    s.YearList = {-1};
    s.EventList = {-1};
    auto takeTime = [&s](const QLineEdit* field) {
        const auto [hour, minute] = readTime(field);
        s.HourList = {hour};
        s.MinuteList = {minute};
    };
    switch (s.Kind) {
    case ScheduleKind::Once: {
        takeTime(jmeOnceTime_);
        const QDate date = jdeOnceDate_->date();
        s.DayList = {date.day()};
        s.MonthList = {date.month()};
        s.YearList = {date.year()};
        break;
    }
    case ScheduleKind::Minutely:
        // A blank or non-numeric interval reads as 0, which accept refuses through
        // ScheduleSettingProblem.
        s.MinuteList = {numberOr(cbMinutelyMin_->currentText(), 0)};
        break;
    case ScheduleKind::Hourly:
        s.MinuteList = {numberOr(jveHourlyMin_->text(), 0)};
        s.HourList = {numberOr(cbHourlyHour_->currentText(), 0)};
        break;
    case ScheduleKind::Daily:
        takeTime(jmeDailyTime_);
        s.WeekdayList =
            weekdays_ ? weekdays_->Weekdays() : std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7};
        break;
    case ScheduleKind::Weekly:
        takeTime(jmeWeeklyTime_);
        s.WeekdayList = {cbWeeklyDay_->currentIndex() + 1};
        break;
    case ScheduleKind::Monthly:
        takeTime(jmeMonthlyTime_);
        s.DayList = {numberOr(jveMonthlyDay_->text(), 1)};
        break;
    case ScheduleKind::Annually: {
        takeTime(jmeAnnuallyTime_);
        const QDate date = jdeAnnuallyDateWithoutYear_->date();
        s.DayList = {date.day()};
        // The year of the date field is dropped; YearList stays {-1}.
        s.MonthList = {date.month()};
        break;
    }
    case ScheduleKind::OnEvent:
        s.EventList = {cbOnEventEvent_->currentIndex() == 1
                           ? static_cast<int>(ScheduleEvent::CloseApplication)
                           : static_cast<int>(ScheduleEvent::StartApplication)};
        break;
    case ScheduleKind::ManualFormat:
        s.PeriodicityText = edtManualFormat_->text().toStdString();
        break;
    }
    return s;
}

// Reads the controls of the now-checked kind and writes them straight back, so the shown row holds
// values as a setting would store them; e.g. a blank hourly minute field reads as 0 and is shown
// as "0".
void TScheduleForm::ShowCheckedKind() {
    const TScheduleSetting shown = ReadFromDialog();
    for (QWidget* row : rows_)
        row->hide();
    rows_[static_cast<int>(CheckedKind())]->show();
    LoadIntoDialog(shown);
}

void TScheduleForm::kindClicked() {
    ShowCheckedKind();
}

// Re-syncs the visible row and its values each time the dialog is shown.
void TScheduleForm::showEvent(QShowEvent* event) {
    ShowCheckedKind();
    QDialog::showEvent(event);
}

// Does nothing unless a weekday form was set, which happens only inside EditSchedule.
void TScheduleForm::showWeekdays() {
    if (weekdays_)
        context_.Run(*weekdays_);
}

// --- checks ----------------------------------------------------------------------------------

void TScheduleForm::checkNumber(QLineEdit* field, const QString& text, int minimum, int maximum,
                                const char* what, const char* reset) {
    // Skips while fields are being loaded or an error is being reported (checking_), and skips
    // empty text, which is allowed while typing.
    if (checking_ || text.isEmpty())
        return;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= minimum && value <= maximum)
        return;
    // Raised so the reset text below does not trigger a second check; e.g. a monthly day of "32"
    // reports "32 is not a valid days value" and resets the field to "1".
    const QScopedValueRollback<bool> quiet(checking_, true);
    const QString message = ok ? QString::number(value) + " is not a valid " + what + " value"
                               : MessageBoxes::NotAnInteger(text);
    context_.Boxes().Tell(this, message, "Error", MessageBoxes::Icon::Error);
    field->setText(reset);
}

void TScheduleForm::monthlyDayEdited(const QString& text) {
    checkNumber(jveMonthlyDay_, text, 1, 31, "days", "1");
}

void TScheduleForm::hourlyMinuteEdited(const QString& text) {
    checkNumber(jveHourlyMin_, text, 0, 59, "minutes", "0");
}

void TScheduleForm::accept() {
    // The box icon follows the problem's caption, and focus moves to the offending field when one
    // is given.
    auto refuse = [this](const InputProblem& problem, QWidget* field) {
        context_.Boxes().Refuse(this, problem,
                                problem.caption == "Error" ? MessageBoxes::Icon::Error
                                                           : MessageBoxes::Icon::Warning);
        if (field)
            field->setFocus();
    };
    // The checks run in order and the first problem found stops the dialog from closing.
    if (auto problem = TaskNameProblem(edtTaskName_->text().toStdString(), taskNames_, !editing_))
        return refuse(*problem, edtTaskName_);
    if (auto problem = TaskTextTooLong(cbTaskWildcards_->currentText().toStdString(),
                                       kTaskWildCardChars, "file mask"))
        return refuse(*problem, cbTaskWildcards_);
    if (auto problem = TaskTextTooLong(cbTaskSearchString_->currentText().toStdString(),
                                       kTaskSearchStringChars, "search text"))
        return refuse(*problem, cbTaskSearchString_);
    // A schedule the scheduler could not keep (a daily one without a weekday, an interval of
    // 0, a time such as 25:00) is refused here instead of being stored.
    if (auto problem = ScheduleSettingProblem(ReadFromDialog()))
        return refuse(*problem, rows_[static_cast<int>(CheckedKind())]);
    // With no configuration chosen the user must answer Yes to close; any other answer keeps the
    // dialog open.
    if (cbTaskConfig_->currentIndex() < 0 &&
        context_.Boxes().Show(this, kNoConfigurationQuestion, "Configuration is not specified",
                              MessageBoxes::Icon::Question,
                              MessageBoxes::Buttons::YesNo) != MessageBoxes::Answer::Yes)
        return;
    QDialog::accept();
}

// --- editing a task's schedule
// ---------------------------------------------------------------------

int TScheduleForm::EditSchedule(TSchedule& task) {
    // The weekday form lives on the stack for this call only; it is detached again before
    // returning so weekdays_ never points at it afterwards.
    TWeekdayForm weekdays(this);
    SetWeekdayForm(&weekdays);
    TScheduleSetting setting(context_.clock);
    // A task with no stored periodicity gets a setting reset to now; otherwise its stored text is
    // parsed first.
    if (!task.Periodicity.empty()) {
        task.ParseSetting();
        setting = task.Setting;
    } else {
        setting.ResetToNow();
    }
    // Loading checks the stored kind, and ShowCheckedKind then shows that kind's row.
    LoadIntoDialog(setting);
    ShowCheckedKind();
    // The opening time is taken before the modal run and passed to ApplyEditedSchedule with the
    // edited setting.
    const TDateTime opened = context_.Now();
    const int result = context_.Run(*this);
    // Only an accepted dialog changes the task's schedule; a cancelled one leaves it untouched.
    if (result == QDialog::Accepted)
        task.ApplyEditedSchedule(ReadFromDialog(), opened);
    SetWeekdayForm(nullptr);
    return result;
}

} // namespace ferrisk
