// TfrmFilter: the filter editor ("Search Filter"). It shows one filter's conditions on date, time
// of day, size and attributes; the filters window and the configuration dialog open it to add a
// filter (the name is checked on OK) or to edit one.
#pragma once

#include "catalogues/search_filter_values.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;
class QToolButton;

namespace ferrisk {

class DialogHeader;
class MessageBoxes;
class TSearchFilters;

class TfrmFilter : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Adding, Editing };

    TfrmFilter(Mode mode, MessageBoxes& boxes, QWidget* parent = nullptr);

    Mode EditorMode() const { return mode_; }
    /// The names of the host's filter list; adding refuses a name among them (letter case aside).
    void SetListedNames(const QStringList& names) { listed_ = names; }
    /// The name field.
    void SetFilterName(const QString& name);
    QString FilterName() const;
    /// Fills the editor from a filter's values (editing): each toggle down when its condition is
    /// on, with its fields set and enabled.
    void LoadFrom(const SearchFilterValues& values);
    /// The editor's values: the filter object is reset and then given the name, the conditions of
    /// the toggles that are down and the attributes. Call it after the editor was accepted (its
    /// numbers are checked then).
    void CopyInto(TSearchFilters& filters) const;

    /// OK: in adding mode "Please input filter name!" for an empty name and "The name of the
    /// filter already is in the list!" for a listed one; in both modes a size field of a toggle
    /// that is down must hold a 32-bit number. The editor stays open on the first failure, with
    /// the focus on the field.
    void accept() override;

private:
    void toggleChanged(QToolButton* button, bool down);
    void enableFields();
    bool checkSize(QLineEdit* field);

    Mode mode_;
    MessageBoxes& boxes_;
    QStringList listed_;

    DialogHeader* header_ = nullptr;
    QLineEdit* edtFilterName_ = nullptr;
    QToolButton* sbDate_ = nullptr;
    QToolButton* sbDateFrom_ = nullptr;
    QToolButton* sbTime_ = nullptr;
    QToolButton* sbTimeFrom_ = nullptr;
    QToolButton* sbSize_ = nullptr;
    QToolButton* sbSizeFrom_ = nullptr;
    QComboBox* cbDateLE_ = nullptr;
    QDateEdit* dtpDate_ = nullptr;
    QDateEdit* dtpDateFrom_ = nullptr;
    QDateEdit* dtpDateTill_ = nullptr;
    QComboBox* cbTimeLE_ = nullptr;
    QTimeEdit* dtpTime_ = nullptr;
    QTimeEdit* dtpTimeFrom_ = nullptr;
    QTimeEdit* dtpTimeTill_ = nullptr;
    QComboBox* cbSizeML_ = nullptr;
    QLineEdit* edtSize_ = nullptr;
    QComboBox* cbSizeUnit_ = nullptr;
    QLineEdit* edtSizeFrom_ = nullptr;
    QComboBox* cbSizeFromUnit_ = nullptr;
    QLineEdit* edtSizeTo_ = nullptr;
    QComboBox* cbSizeToUnit_ = nullptr;
    QCheckBox* chbReadOnly_ = nullptr;
    QCheckBox* chbArchive_ = nullptr;
    QCheckBox* chbHidden_ = nullptr;
    QCheckBox* chbSystem_ = nullptr;
};

} // namespace ferrisk
