// TfrmNetResource: the resource dialog of the configuration's resource list: a single resource
// (a computer, share or folder) or an IPv4 address range given by its first three octets and the
// first and last value of the fourth.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ferrisk {

class DialogHeader;
class DigitSpinEdit;
class FileChooser;

class TfrmNetResource : public QDialog {
    Q_OBJECT
public:
    /// A dialog captioned `caption` ("Add Resource" or "Edit resource").
    explicit TfrmNetResource(const QString& caption = "Add Resource", QWidget* parent = nullptr);

    bool IpAddressesChosen() const;
    /// Chooses "IP Addresses" (true) or "Single resource"; the other choice's fields are disabled.
    void ChooseIpAddresses(bool on);
    QString ResourceText() const;
    void SetResourceText(const QString& text);
    /// The five range fields: first, second and third octet, first and last value of the fourth.
    QStringList RangeParts() const;
    void SetRangeParts(const QStringList& parts);
    /// "Browse...": asks for a local folder with the folder browser and puts its path into the
    /// resource field.
    void BrowseFolder();
    /// The folder browser of "Browse..."; null means Qt's. Not owned.
    void SetFileChooser(FileChooser* chooser) { chooser_ = chooser; }
    /// The range field `index` (0 to 4).
    DigitSpinEdit* RangeField(int index) const { return ranges_[index]; }

    /// However the dialog closes, with "IP Addresses" chosen an empty octet becomes "0", an empty
    /// first value of the fourth octet "1" and an empty last value "254". Nothing else is tested.
    void done(int result) override;

private:
    void enableChoice();

    DialogHeader* header_ = nullptr;
    QRadioButton* rbSingleResource_ = nullptr;
    QRadioButton* rbIpAddresses_ = nullptr;
    QLineEdit* edtResource_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    FileChooser* chooser_ = nullptr;
    DigitSpinEdit* ranges_[5] = {};
};

} // namespace ferrisk
