// TfrmFilter: the three pairs of toggles, their fields, and the checks on OK.
#include "ui/catalogues/frm_filter.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/search_filters.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace ferrisk {
namespace {

QToolButton* toggle(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(90);
    return button;
}

QComboBox* choice(const QStringList& items, const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// The field starts at today's date, so a condition turned on in a new filter shows today rather
// than an empty date.
QDateEdit* dateField(const char* name, QWidget* parent) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    return edit;
}

// The field starts at the current time on a 12-hour clock with AM/PM, so 14:05 shows as "02:05
// PM".
QTimeEdit* timeField(const char* name, QWidget* parent) {
    auto* edit = new QTimeEdit(QTime::currentTime(), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("hh:mm AP");
    return edit;
}

// The size field starts at "0". The validator lets only digits through, but empty text still
// passes it, and checkSize refuses that on OK.
QLineEdit* numberField(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit("0", parent);
    edit->setObjectName(name);
    // Digits only: typed digits and Backspace.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->setMaximumWidth(110);
    return edit;
}

// The chosen index is the unit number the filter stores (0 B, 1 KB, 2 MB, 3 GB); LoadFrom reads it
// back and CopyInto writes it.
QComboBox* unitField(const char* name, QWidget* parent) {
    return choice({"B", "KB", "MB", "GB"}, name, parent);
}

// Text that does not parse, such as an empty field, gives 0 here; checkSize in accept is the step
// that refuses such text.
std::int64_t numberOf(const QLineEdit* field) {
    return field->text().toLongLong();
}

} // namespace

// Builds the name field, the six condition lines and the attribute boxes under the header. The
// toggles start up, so every condition field starts disabled. The toggles are wired only after all
// the widgets exist, because the slot they call touches every field.
TfrmFilter::TfrmFilter(Mode mode, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), mode_(mode), boxes_(boxes) {
    setObjectName("frmFilter");
    setWindowTitle("Search Filter");
    setModal(true);

    header_ = new DialogHeader("Search Filter", "Add your search filter.", this);

    auto* nameLabel = new QLabel("Filter name", this);
    edtFilterName_ = new QLineEdit(this);
    edtFilterName_->setObjectName("edtFilterName");
    // The name takes 50 characters at most.
    edtFilterName_->setMaxLength(50);
    nameLabel->setBuddy(edtFilterName_);

    auto* conditions = new QGroupBox(this);
    conditions->setObjectName("gbConditions");
    sbDate_ = toggle("&Date", "sbDate", conditions);
    cbDateLE_ = choice({"After", "Before"}, "cbDateLE", conditions);
    dtpDate_ = dateField("dtpDate", conditions);
    sbDateFrom_ = toggle("D&ate from", "sbDateFrom", conditions);
    dtpDateFrom_ = dateField("dtpDateFrom", conditions);
    dtpDateTill_ = dateField("dtpDateTill", conditions);
    sbTime_ = toggle("&Time", "sbTime", conditions);
    cbTimeLE_ = choice({"After", "Before"}, "cbTimeLE", conditions);
    dtpTime_ = timeField("dtpTime", conditions);
    sbTimeFrom_ = toggle("T&ime from", "sbTimeFrom", conditions);
    dtpTimeFrom_ = timeField("dtpTimeFrom", conditions);
    dtpTimeTill_ = timeField("dtpTimeTill", conditions);
    sbSize_ = toggle("&Size", "sbSize", conditions);
    cbSizeML_ = choice({">", "<"}, "cbSizeML", conditions);
    edtSize_ = numberField("edtSize", conditions);
    cbSizeUnit_ = unitField("cbSizeUnit", conditions);
    sbSizeFrom_ = toggle("Si&ze from", "sbSizeFrom", conditions);
    edtSizeFrom_ = numberField("edtSizeFrom", conditions);
    cbSizeFromUnit_ = unitField("cbSizeFromUnit", conditions);
    edtSizeTo_ = numberField("edtSizeTo", conditions);
    cbSizeToUnit_ = unitField("cbSizeToUnit", conditions);

    // The grid has two columns: the toggle in column 0 and, in column 1, its fields in a row that
    // a stretch packs to the left.
    auto* grid = new QGridLayout(conditions);
    int row = 0;
    // Each call fills the next grid row and advances `row`, so the lines appear in call order:
    // date, date range, time, time range, size, size range.
    auto line = [&](QToolButton* button, std::initializer_list<QWidget*> fields) {
        grid->addWidget(button, row, 0);
        auto* fieldsLayout = new QHBoxLayout;
        for (QWidget* w : fields)
            fieldsLayout->addWidget(w);
        fieldsLayout->addStretch();
        grid->addLayout(fieldsLayout, row, 1);
        ++row;
    };
    line(sbDate_, {cbDateLE_, dtpDate_});
    line(sbDateFrom_, {dtpDateFrom_, new QLabel("till", conditions), dtpDateTill_});
    line(sbTime_, {cbTimeLE_, dtpTime_});
    line(sbTimeFrom_, {dtpTimeFrom_, new QLabel("till", conditions), dtpTimeTill_});
    line(sbSize_, {cbSizeML_, edtSize_, cbSizeUnit_});
    line(sbSizeFrom_,
         {edtSizeFrom_, cbSizeFromUnit_, new QLabel("to", conditions), edtSizeTo_, cbSizeToUnit_});

    auto* attributes = new QGroupBox("Attributes", this);
    attributes->setObjectName("gbAttributes");
    chbReadOnly_ = new QCheckBox("Read only", attributes);
    chbReadOnly_->setObjectName("chbReadOnly");
    chbArchive_ = new QCheckBox("Archive", attributes);
    chbArchive_->setObjectName("chbArchive");
    chbHidden_ = new QCheckBox("Hidden", attributes);
    chbHidden_->setObjectName("chbHidden");
    chbSystem_ = new QCheckBox("System", attributes);
    chbSystem_->setObjectName("chbSystem");
    auto* attributeLayout = new QHBoxLayout(attributes);
    for (QCheckBox* box : {chbReadOnly_, chbArchive_, chbHidden_, chbSystem_})
        attributeLayout->addWidget(box);
    attributeLayout->addStretch();

    const DialogButtons buttons = AddDialogButtons(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtFilterName_, 1);
    QVBoxLayout* body = LayOutUnderHeader(this, header_);
    body->addLayout(nameRow);
    body->addWidget(conditions);
    body->addWidget(attributes);
    body->addWidget(buttons.box);

    // The lambda passes the button along, so one slot can tell which toggle changed and find its
    // partner.
    for (QToolButton* button : {sbDate_, sbDateFrom_, sbTime_, sbTimeFrom_, sbSize_, sbSizeFrom_})
        connect(button, &QToolButton::toggled, this,
                [this, button](bool down) { toggleChanged(button, down); });
    // Sets the first enabled state: no toggle is down yet, so all condition fields start disabled.
    enableFields();
    edtFilterName_->setFocus();
}

void TfrmFilter::SetFilterName(const QString& name) {
    edtFilterName_->setText(name);
}

QString TfrmFilter::FilterName() const {
    return edtFilterName_->text();
}

// Unchecking the partner emits toggled(false) for it, which enters this method again with down
// false. That call only refreshes the enabling, so it goes no deeper.
void TfrmFilter::toggleChanged(QToolButton* button, bool down) {
    // At most one toggle of a pair is down; both may be up.
    if (down) {
        // Each pair holds two alternatives on one property: a single date or a date range, a
        // single time or a time range, a single size or a size range.
        const std::pair<QToolButton*, QToolButton*> pairs[] = {
            {sbDate_, sbDateFrom_}, {sbTime_, sbTimeFrom_}, {sbSize_, sbSizeFrom_}};
        for (const auto& [a, b] : pairs) {
            if (button == a)
                b->setChecked(false);
            if (button == b)
                a->setChecked(false);
        }
    }
    // This runs for a toggle going up as well as down, so a toggle the user raises disables its
    // own fields.
    enableFields();
}

void TfrmFilter::enableFields() {
    auto enable = [](bool on, std::initializer_list<QWidget*> fields) {
        for (QWidget* w : fields)
            w->setEnabled(on);
    };
    enable(sbDate_->isChecked(), {cbDateLE_, dtpDate_});
    enable(sbDateFrom_->isChecked(), {dtpDateFrom_, dtpDateTill_});
    enable(sbTime_->isChecked(), {cbTimeLE_, dtpTime_});
    enable(sbTimeFrom_->isChecked(), {dtpTimeFrom_, dtpTimeTill_});
    enable(sbSize_->isChecked(), {cbSizeML_, edtSize_, cbSizeUnit_});
    enable(sbSizeFrom_->isChecked(), {edtSizeFrom_, cbSizeFromUnit_, edtSizeTo_, cbSizeToUnit_});
}

// Each setChecked that changes a toggle runs toggleChanged. So a stored pair with both conditions
// on ends with the range toggle down, because sbDateFrom_ is set after sbDate_ and raises it.
// Fields of a raised toggle are still filled, so turning it on later shows the stored values.
void TfrmFilter::LoadFrom(const SearchFilterValues& v) {
    edtFilterName_->setText(QString::fromStdString(v.FILTER_NAME));
    sbDate_->setChecked(v.FILTER_ISDATE);
    // True maps to index 0, "After", which matches what CopyInto writes back.
    cbDateLE_->setCurrentIndex(v.FILTER_DATELE ? 0 : 1);
    dtpDate_->setDate(ToQDate(v.FILTER_DATE));
    sbDateFrom_->setChecked(v.FILTER_DATEFROMTILL);
    dtpDateFrom_->setDate(ToQDate(v.FILTER_DATEFROM));
    dtpDateTill_->setDate(ToQDate(v.FILTER_DATETILL));
    sbTime_->setChecked(v.FILTER_ISTIME);
    cbTimeLE_->setCurrentIndex(v.FILTER_TIMELE ? 0 : 1);
    dtpTime_->setTime(ToQTime(v.FILTER_TIME));
    sbTimeFrom_->setChecked(v.FILTER_TIMEFROMTILL);
    dtpTimeFrom_->setTime(ToQTime(v.FILTER_TIMEFROM));
    dtpTimeTill_->setTime(ToQTime(v.FILTER_TIMETILL));
    sbSize_->setChecked(v.FILTER_FILESIZESEL);
    cbSizeML_->setCurrentIndex(v.FILTER_FILEML ? 0 : 1);
    edtSize_->setText(QString::number(v.FILTER_FILESIZE));
    // The stored unit number is used directly as the combo index.
    cbSizeUnit_->setCurrentIndex(v.FILTER_FEILESIZENAME);
    sbSizeFrom_->setChecked(v.FILTER_FILEFROMTO);
    edtSizeFrom_->setText(QString::number(v.FILTER_FILESIZEFROM));
    cbSizeFromUnit_->setCurrentIndex(v.FILTER_FEILESIZEFROMNAME);
    edtSizeTo_->setText(QString::number(v.FILTER_FILESIZETO));
    cbSizeToUnit_->setCurrentIndex(v.FILTER_FEILESIZETONAME);
    chbReadOnly_->setChecked(v.Attributes.Flag(TSearchFilterFileAttr::ReadOnly));
    chbArchive_->setChecked(v.Attributes.Flag(TSearchFilterFileAttr::Archive));
    chbHidden_->setChecked(v.Attributes.Flag(TSearchFilterFileAttr::Hidden));
    chbSystem_->setChecked(v.Attributes.Flag(TSearchFilterFileAttr::System));
    // Brings the enabling in line once every toggle is set, including toggles whose state did not
    // change and so emitted nothing.
    enableFields();
}

// Reset comes first, so a condition whose toggle is up keeps the values Reset gives, not what an
// earlier filter left. The name and the attributes are written whatever the toggles are.
void TfrmFilter::CopyInto(TSearchFilters& f) const {
    f.Reset();
    f.FILTER_NAME = edtFilterName_->text().toStdString();
    if (sbDate_->isChecked()) {
        f.FILTER_ISDATE = true;
        f.FILTER_DATELE = cbDateLE_->currentIndex() == 0; // "After"
        f.FILTER_DATE = FromQDate(dtpDate_->date());
    }
    if (sbDateFrom_->isChecked()) {
        f.FILTER_DATEFROMTILL = true;
        f.FILTER_DATEFROM = FromQDate(dtpDateFrom_->date());
        f.FILTER_DATETILL = FromQDate(dtpDateTill_->date());
    }
    if (sbTime_->isChecked()) {
        f.FILTER_ISTIME = true;
        // Index 0 is "After", the same mapping as for the date.
        f.FILTER_TIMELE = cbTimeLE_->currentIndex() == 0;
        f.FILTER_TIME = FromQTime(dtpTime_->time());
    }
    if (sbTimeFrom_->isChecked()) {
        f.FILTER_TIMEFROMTILL = true;
        f.FILTER_TIMEFROM = FromQTime(dtpTimeFrom_->time());
        f.FILTER_TIMETILL = FromQTime(dtpTimeTill_->time());
    }
    if (sbSize_->isChecked()) {
        f.FILTER_FILESIZESEL = true;
        f.FILTER_FILESIZE = numberOf(edtSize_);
        // The unit is stored as its combo index.
        f.FILTER_FEILESIZENAME = cbSizeUnit_->currentIndex();
        f.FILTER_FILEML = cbSizeML_->currentIndex() == 0; // ">"
    }
    if (sbSizeFrom_->isChecked()) {
        f.FILTER_FILEFROMTO = true;
        // Both ends and both units are taken on their own. For example, 10 KB to 2 MB stores 10
        // with unit 1 and 2 with unit 2.
        f.FILTER_FILESIZEFROM = numberOf(edtSizeFrom_);
        f.FILTER_FILESIZETO = numberOf(edtSizeTo_);
        f.FILTER_FEILESIZEFROMNAME = cbSizeFromUnit_->currentIndex();
        f.FILTER_FEILESIZETONAME = cbSizeToUnit_->currentIndex();
    }
    // Each check box sets its own attribute flag, whether or not any condition is on.
    f.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, chbReadOnly_->isChecked());
    f.Attributes.SetFlag(TSearchFilterFileAttr::Archive, chbArchive_->isChecked());
    f.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, chbHidden_->isChecked());
    f.Attributes.SetFlag(TSearchFilterFileAttr::System, chbSystem_->isChecked());
}

bool TfrmFilter::checkSize(QLineEdit* field) {
    // The file keeps sizes as 32-bit signed numbers: an empty field, or one beyond that range,
    // is refused here rather than storing a wrong or half-made filter.
    bool ok = false;
    // toLongLong sets ok to false for empty text. "3000000000" parses but is above 2147483647 and
    // is refused; "2147483647" passes.
    const qlonglong value = field->text().toLongLong(&ok);
    if (ok && value >= 0 && value <= std::numeric_limits<std::int32_t>::max())
        return true;
    // The message quotes the refused text, and the focus moves to that field so it can be
    // corrected at once.
    boxes_.Tell(this, MessageBoxes::NotAnInteger(field->text()), "Error",
                MessageBoxes::Icon::Error);
    field->setFocus();
    return false;
}

// The checks run in order and stop at the first failure, so only one message shows at a time.
void TfrmFilter::accept() {
    // The name is checked only when adding; editing mode never refuses a name.
    if (mode_ == Mode::Adding) {
        // A problem text comes back for a name that is refused against the names given by
        // SetListedNames.
        if (auto problem =
                FilterNameProblem(edtFilterName_->text().toStdString(), ToStdList(listed_))) {
            boxes_.Refuse(this, *problem);
            edtFilterName_->setFocus();
            return;
        }
    }
    if (sbSize_->isChecked() && !checkSize(edtSize_))
        return;
    // Because of short-circuiting, a failing lower bound stops the check before the upper bound,
    // so only a single message appears.
    if (sbSizeFrom_->isChecked() && (!checkSize(edtSizeFrom_) || !checkSize(edtSizeTo_)))
        return;
    // The dialog closes only after every check passed, so the size fields of the toggles that are
    // down hold numbers in range when CopyInto reads them.
    QDialog::accept();
}

} // namespace ferrisk
