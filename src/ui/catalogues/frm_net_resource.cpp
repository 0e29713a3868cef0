// TfrmNetResource: the two choices and the five range fields.
#include "ui/catalogues/frm_net_resource.h"

#include "ui/common/dialog_file_chooser.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/digit_spin_edit.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

// One range field: its object name, the text it starts with, the range it allows, and the text
// done() puts in when it is left empty.
struct RangeFieldSpec {
    const char* name;
    const char* initial;
    int minimum;
    int maximum;
    const char* whenEmpty;
};

constexpr RangeFieldSpec kRangeFields[5] = {
    {"edtIp1", "192", 0, 254, "0"}, {"edtIp2", "168", 0, 254, "0"},   {"edtIp3", "0", 0, 254, "0"},
    {"edtIp4", "1", 1, 254, "1"},   {"edtIp5", "254", 1, 254, "254"},
};

} // namespace

// "Single resource" starts chosen, so enableChoice leaves the range fields disabled until "IP
// Addresses" is picked.
TfrmNetResource::TfrmNetResource(const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName("frmNetResource");
    setWindowTitle(caption);
    setModal(true);
    header_ = new DialogHeader("Add Resource", "Add specific resource.", this);

    rbSingleResource_ = new QRadioButton("Single resource", this);
    rbSingleResource_->setObjectName("rbSingleResource");
    rbSingleResource_->setChecked(true);
    edtResource_ = new QLineEdit(this);
    edtResource_->setObjectName("edtResource");
    edtResource_->setPlaceholderText("\\\\COMPUTER\\share or /home/folder");
    btnBrowse_ = new QPushButton("&Browse...", this);
    btnBrowse_->setObjectName("btnBrowse");
    btnBrowse_->setToolTip("Choose a folder of this computer");
    connect(btnBrowse_, &QPushButton::clicked, this, &TfrmNetResource::BrowseFolder);
    rbIpAddresses_ = new QRadioButton("IP Addresses", this);
    rbIpAddresses_->setObjectName("rbIpAddresses");

    auto* range = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        const RangeFieldSpec& f = kRangeFields[i];
        ranges_[i] = new DigitSpinEdit(f.minimum, f.maximum, 3, this);
        ranges_[i]->setObjectName(f.name);
        ranges_[i]->SetText(f.initial);
        ranges_[i]->setMinimumWidth(58);
        range->addWidget(ranges_[i]);
        // Separators: a dot after each of the first three fields, a dash between the two values of
        // the fourth, and nothing after the last.
        if (i < 3)
            range->addWidget(new QLabel(".", this));
        else if (i == 3)
            range->addWidget(new QLabel("-", this));
    }
    range->addStretch();

    const DialogButtons buttons = AddDialogButtons(this);
    QVBoxLayout* body = LayOutUnderHeader(this, header_);
    body->addWidget(rbSingleResource_);
    auto* single = new QHBoxLayout;
    single->addWidget(edtResource_, 1);
    single->addWidget(btnBrowse_);
    body->addLayout(single);
    body->addWidget(rbIpAddresses_);
    body->addLayout(range);
    body->addStretch();
    body->addWidget(buttons.box);

    // Radio buttons sharing a parent are exclusive, so this one toggled signal fires whichever
    // choice changes.
    connect(rbSingleResource_, &QRadioButton::toggled, this, &TfrmNetResource::enableChoice);
    enableChoice();
    edtResource_->setFocus();
}

bool TfrmNetResource::IpAddressesChosen() const {
    return rbIpAddresses_->isChecked();
}

// Checking one button unchecks the other. enableChoice is also called directly, because no toggled
// signal fires when the choice already was that one.
void TfrmNetResource::ChooseIpAddresses(bool on) {
    (on ? rbIpAddresses_ : rbSingleResource_)->setChecked(true);
    enableChoice();
}

void TfrmNetResource::enableChoice() {
    const bool range = rbIpAddresses_->isChecked();
    edtResource_->setEnabled(!range);
    btnBrowse_->setEnabled(!range);
    for (DigitSpinEdit* field : ranges_)
        field->setEnabled(range);
}

void TfrmNetResource::BrowseFolder() {
    // The browser starts at the folder typed so far when there is one, else in the home folder.
    const QString typed = edtResource_->text().trimmed();
    // Only an absolute path to an existing folder is used as the start; a share name or a missing
    // folder starts the browser at home.
    const QString start =
        typed.startsWith('/') && QFileInfo(typed).isDir() ? typed : QDir::homePath();
    DialogFileChooser own;
    // A chooser set through SetFileChooser is used; otherwise a DialogFileChooser that lives only
    // for this call.
    FileChooser& chooser = chooser_ ? *chooser_ : own;
    const QString folder = chooser.ChooseFolder(this, "Choose a Folder to Search", start);
    // An empty answer means the browser was cancelled, and the field and the choice stay as they
    // were.
    if (folder.isEmpty())
        return;
    // Picking a folder also switches to "Single resource", which enables the field, and cleanPath
    // drops redundant separators and "." parts.
    rbSingleResource_->setChecked(true);
    edtResource_->setText(QDir::cleanPath(folder));
    edtResource_->setFocus();
}

QString TfrmNetResource::ResourceText() const {
    return edtResource_->text();
}

void TfrmNetResource::SetResourceText(const QString& text) {
    edtResource_->setText(text);
}

QStringList TfrmNetResource::RangeParts() const {
    QStringList parts;
    for (const DigitSpinEdit* field : ranges_)
        parts << field->Text();
    return parts;
}

// Fewer than five parts set only the first fields, and extra parts are ignored.
void TfrmNetResource::SetRangeParts(const QStringList& parts) {
    for (int i = 0; i < 5 && i < parts.size(); ++i)
        ranges_[i]->SetText(parts[i]);
}

// Runs for OK and Cancel alike before QDialog::done, so RangeParts afterwards has no empty field
// while "IP Addresses" is chosen; for example, an empty last value of the fourth octet becomes
// "254".
void TfrmNetResource::done(int result) {
    if (IpAddressesChosen()) {
        for (int i = 0; i < 5; ++i)
            if (ranges_[i]->Text().isEmpty())
                ranges_[i]->SetText(kRangeFields[i].whenEmpty);
    }
    QDialog::done(result);
}

} // namespace ferrisk
