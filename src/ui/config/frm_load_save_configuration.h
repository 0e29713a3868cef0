// TfrmLoadSaveConfiguration: the list of stored search configurations, shown by the two flows
// that load a configuration by name ("Load Configuration") and store the current one under a name
// ("Save configuration"). A saved configuration always becomes the default one.
#pragma once

#include "ui/common/dialog_context.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLineEdit;
class QPushButton;

namespace ferrisk {

class DialogHeader;
class DropListView;
class TConfig;

class TfrmLoadSaveConfiguration : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Load, Save };

    /// Lists the configurations of `config` in ID order (name, "Yes"/"No" for the default one).
    TfrmLoadSaveConfiguration(Kind kind, TConfig& config, QWidget* parent = nullptr);

    /// The load flow: the chosen configuration is loaded, the rows marked "Yes" become the
    /// default, and config.tbl is written. False when nothing was loaded.
    static bool ShowLoadDialog(TConfig& config, const DialogContext& context,
                               QWidget* parent = nullptr);
    /// The save flow: asks for a name until one is given ("Input configuration name!") and, for a
    /// stored name, until "Rewrite configuration?" is answered Yes; then stores the current
    /// configuration under it as the default one, writes config.tbl and clears Modified. False
    /// when nothing was stored (cancelled, or config.tbl could not be written: then the error is
    /// shown and Modified stays set).
    static bool ShowSaveDialog(TConfig& config, const DialogContext& context,
                               QWidget* parent = nullptr);

    DropListView* List() const { return lvConfigurations_; }
    QLineEdit* NameField() const { return edtConfigName_; }
    QString ConfigurationName() const;
    void SetConfigurationName(const QString& name);
    /// Makes the first row current (its name goes into the name field).
    void MakeFirstRowCurrent();
    /// "Set Default": the current row becomes "Yes", every other "No", and the configuration
    /// catalogue marks it at once (in memory; the file is written by a later save).
    void SetDefault();
    /// ID of the current row; -1 when the list is empty.
    std::int32_t CurrentId() const;
    /// IDs of the rows marked "Yes", in list order.
    std::vector<std::int32_t> DefaultIds() const;

private:
    TConfig& config_;
    DialogHeader* header_ = nullptr;
    QLineEdit* edtConfigName_ = nullptr;
    DropListView* lvConfigurations_ = nullptr;
    QPushButton* btnSetDefault_ = nullptr;
    QPushButton* btnLoadSave_ = nullptr;
};

} // namespace ferrisk
