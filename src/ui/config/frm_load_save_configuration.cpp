// TfrmLoadSaveConfiguration: the list of configurations and the load and save flows.
#include "ui/config/frm_load_save_configuration.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/config.h"
#include "ui/catalogues/row_change_report.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrisk {
namespace {

// Column 0 of each row keeps the configuration's catalogue ID under this role.
constexpr int kIdRole = Qt::UserRole;

// isDefault holds the row's LOADPREDCONFIG value.
struct StoredRow {
    std::string name;
    std::int32_t id = -1;
    bool isDefault = false;
};

/// The stored configurations of `config`. The catalogue reads a row by loading it into the
/// current values, so those are kept aside and put back afterwards: listing must not change the
/// configuration in use.
std::vector<StoredRow> storedRows(TConfig& config) {
    // Holds the current values that loading rows overwrites. The display columns are kept through
    // GetDisplayColumns and put back through SetDisplayColumns.
    struct Current {
        std::string NAME;
        std::int32_t ID;
        bool STARTUP, MINIMIZED, SCHEDULER, LOADPREDCONFIG, SEARCHHISTORY, SEARCHONLOCAL,
            SEARCHONFTP;
        int SEARCHOPTION;
        std::vector<std::string> ListComputers, ListFtp;
        std::int32_t THREADSCOUNT, ACTIVEFILTERID;
        TConfig::DisplayColumns columns;
        std::int32_t MINSIMILARITY;
        bool SHOWTHREADS;
        std::int32_t VIEWRESULTSFILESIZEIN;
        bool SEARCHDOCUMENTS;
        std::int32_t ARCHIVEDEPTH;
        std::string INDEXSERVER;
    } kept{config.NAME,
           config.ID,
           config.STARTUP,
           config.MINIMIZED,
           config.SCHEDULER,
           config.LOADPREDCONFIG,
           config.SEARCHHISTORY,
           config.SEARCHONLOCAL,
           config.SEARCHONFTP,
           config.SEARCHOPTION,
           config.ListComputers,
           config.ListFtp,
           config.THREADSCOUNT,
           config.ACTIVEFILTERID,
           config.GetDisplayColumns(),
           config.MINSIMILARITY,
           config.SHOWTHREADS,
           config.VIEWRESULTSFILESIZEIN,
           config.SEARCHDOCUMENTS,
           config.ARCHIVEDEPTH,
           config.INDEXSERVER};

    std::vector<StoredRow> rows;
    // Each LoadByRecNo overwrites the current values with record n. Records that fail to load are
    // skipped.
    for (int n = 1; n <= config.Count(); ++n)
        if (config.LoadByRecNo(n))
            rows.push_back({config.NAME, config.ID, config.LOADPREDCONFIG});

    // The kept values are written back field by field, so the configuration in use is unchanged
    // after listing.
    config.NAME = kept.NAME;
    config.ID = kept.ID;
    config.STARTUP = kept.STARTUP;
    config.MINIMIZED = kept.MINIMIZED;
    config.SCHEDULER = kept.SCHEDULER;
    config.LOADPREDCONFIG = kept.LOADPREDCONFIG;
    config.SEARCHHISTORY = kept.SEARCHHISTORY;
    config.SEARCHONLOCAL = kept.SEARCHONLOCAL;
    config.SEARCHONFTP = kept.SEARCHONFTP;
    config.SEARCHOPTION = kept.SEARCHOPTION;
    config.ListComputers = kept.ListComputers;
    config.ListFtp = kept.ListFtp;
    config.THREADSCOUNT = kept.THREADSCOUNT;
    config.ACTIVEFILTERID = kept.ACTIVEFILTERID;
    config.SetDisplayColumns(kept.columns.size, kept.columns.dateTime, kept.columns.attributes,
                             kept.columns.relevancy);
    config.MINSIMILARITY = kept.MINSIMILARITY;
    config.SHOWTHREADS = kept.SHOWTHREADS;
    config.VIEWRESULTSFILESIZEIN = kept.VIEWRESULTSFILESIZEIN;
    config.SEARCHDOCUMENTS = kept.SEARCHDOCUMENTS;
    config.ARCHIVEDEPTH = kept.ARCHIVEDEPTH;
    config.INDEXSERVER = kept.INDEXSERVER;
    // Loading the rows loaded their active filters: the one in use goes back.
    if (config.ACTIVEFILTERID != -1)
        config.LoadActiveFilter();
    return rows;
}

} // namespace

TfrmLoadSaveConfiguration::TfrmLoadSaveConfiguration(Kind kind, TConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
    // In load mode the name field is disabled, so a configuration can only be picked from the
    // list.
    const bool load = kind == Kind::Load;
    const QString caption = load ? "Load Configuration" : "Save configuration";
    setObjectName("frmLoadSaveConfiguration");
    setWindowTitle(caption);
    setModal(true);
    resize(420, 360);
    header_ = new DialogHeader(caption, caption, this);

    auto* nameLabel = new QLabel("Configuration name", this);
    edtConfigName_ = new QLineEdit(this);
    edtConfigName_->setObjectName("edtConfigName");
    edtConfigName_->setMaxLength(50);
    edtConfigName_->setEnabled(!load);
    nameLabel->setBuddy(edtConfigName_);

    lvConfigurations_ = new DropListView(this);
    lvConfigurations_->setObjectName("lvConfigurations");
    lvConfigurations_->setHeaderLabels({"Configuration name", "Default"});
    lvConfigurations_->header()->resizeSection(0, 260);
    // storedRows restores the configuration, so building the list leaves the values in use as they
    // were.
    for (const StoredRow& stored : storedRows(config_)) {
        auto* row = new QTreeWidgetItem(lvConfigurations_,
                                        {Qs(stored.name), stored.isDefault ? "Yes" : "No"});
        row->setData(0, kIdRole, stored.id);
    }
    // Picking a row copies its name into the name field, which lets a save reuse an existing name.
    connect(lvConfigurations_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) {
                if (current)
                    edtConfigName_->setText(current->text(0));
            });

    btnSetDefault_ = new QPushButton("Set Default", this);
    btnSetDefault_->setObjectName("btnSetDefault");
    btnSetDefault_->setToolTip("Set default configuration");
    // With auto-default off, pressing Enter in the dialog does not trigger this button.
    btnSetDefault_->setAutoDefault(false);
    connect(btnSetDefault_, &QPushButton::clicked, this, &TfrmLoadSaveConfiguration::SetDefault);

    DialogButtonSpec spec;
    spec.okCaption = load ? "Load" : "Save";
    spec.okName = "btnLoadSave";
    const DialogButtons buttons = AddDialogButtons(this, spec);
    btnLoadSave_ = buttons.ok;

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtConfigName_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSetDefault_);
    bottom->addStretch();
    bottom->addWidget(buttons.box);
    QVBoxLayout* body = LayOutUnderHeader(this, header_, 1);
    body->addLayout(nameRow);
    body->addWidget(lvConfigurations_, 1);
    body->addLayout(bottom);
}

QString TfrmLoadSaveConfiguration::ConfigurationName() const {
    return edtConfigName_->text();
}

void TfrmLoadSaveConfiguration::SetConfigurationName(const QString& name) {
    edtConfigName_->setText(name);
}

void TfrmLoadSaveConfiguration::MakeFirstRowCurrent() {
    if (lvConfigurations_->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* first = lvConfigurations_->topLevelItem(0);
    lvConfigurations_->setCurrentItem(first);
    edtConfigName_->setText(first->text(0));
}

void TfrmLoadSaveConfiguration::SetDefault() {
    QTreeWidgetItem* current = lvConfigurations_->CurrentOrFirst();
    if (!current)
        return;
    for (int i = 0; i < lvConfigurations_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvConfigurations_->topLevelItem(i);
        // Exactly the current row is shown as "Yes".
        row->setText(1, row == current ? "Yes" : "No");
    }
    // The mark goes to the configuration at once, even if the dialog is later cancelled.
    config_.MarkDefault(current->data(0, kIdRole).toInt());
}

std::int32_t TfrmLoadSaveConfiguration::CurrentId() const {
    const QTreeWidgetItem* row = lvConfigurations_->CurrentOrFirst();
    // An empty list gives -1.
    return row ? row->data(0, kIdRole).toInt() : -1;
}

std::vector<std::int32_t> TfrmLoadSaveConfiguration::DefaultIds() const {
    // Every row showing "Yes" is collected, including several marked in the stored data.
    std::vector<std::int32_t> ids;
    for (int i = 0; i < lvConfigurations_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvConfigurations_->topLevelItem(i);
        if (row->text(1) == "Yes")
            ids.push_back(row->data(0, kIdRole).toInt());
    }
    return ids;
}

// --- the flows --------------------------------------------------------------------------------

namespace {

/// Writes config.tbl; a failure is shown, since the configuration would otherwise be lost
/// without a word.
bool saveFile(TConfig& config, const DialogContext& context, QWidget* parent) {
    const Status written = config.SaveFile();
    // A successful write needs no message.
    if (written.ok())
        return true;
    context.Boxes().Tell(parent,
                         "The configuration could not be saved:\r\n" + Qs(written.message()),
                         "Error", MessageBoxes::Icon::Error);
    return false;
}

/// The main configuration was read when the program started: configurations stored since (by
/// ferrisk-cli or another window) are read too, so the list shows them and the save flow's name
/// check sees them. saveFile then applies this object's changes onto config.tbl as it is.
void readStoredAgain(TConfig& config, const DialogContext& context, QWidget* parent) {
    // Whatever problem Reload reports is shown through ReportFileProblem.
    ReportFileProblem(context.Boxes(), parent, config.Reload());
}

} // namespace

bool TfrmLoadSaveConfiguration::ShowLoadDialog(TConfig& config, const DialogContext& context,
                                               QWidget* parent) {
    readStoredAgain(config, context, parent);
    TfrmLoadSaveConfiguration dialog(Kind::Load, config, parent);
    // A row is current from the start, so Load acts on the first configuration unless another is
    // picked.
    dialog.MakeFirstRowCurrent();
    if (context.Run(dialog) != QDialog::Accepted)
        return false;
    const std::int32_t id = dialog.CurrentId();
    // -1 means the list was empty. A configuration that cannot be loaded also ends the flow with
    // false.
    if (id == -1 || !config.LoadById(id))
        return false;
    for (const std::int32_t marked : dialog.DefaultIds())
        config.MarkDefault(marked); // the last one marked wins
    // The load counts as done whatever the save reports, since saveFile shows its own failure.
    saveFile(config, context, parent);
    return true;
}

bool TfrmLoadSaveConfiguration::ShowSaveDialog(TConfig& config, const DialogContext& context,
                                               QWidget* parent) {
    readStoredAgain(config, context, parent);
    TfrmLoadSaveConfiguration dialog(Kind::Save, config, parent);
    // A refused name or any answer other than Yes opens the dialog again.
    for (;;) {
        // Each round makes the first row current again, which overwrites the name field with that
        // row's name.
        dialog.MakeFirstRowCurrent();
        if (context.Run(dialog) != QDialog::Accepted)
            return false;
        const std::string name = dialog.ConfigurationName().toStdString();
        if (auto problem = ConfigurationNameProblem(name)) {
            context.Boxes().Refuse(parent ? parent : &dialog, *problem);
            continue;
        }
        // -1 means no stored configuration has this name, so a new row is appended.
        const std::int32_t stored = config.FindIdByName(name);
        if (stored == -1) {
            config.NAME = name;
            // AppendCurrent's result, the ID of the new row, becomes the default.
            config.MarkDefault(config.AppendCurrent());
        } else {
            // Both No and Cancel return to the dialog rather than ending the flow.
            if (context.Boxes().Show(parent ? parent : &dialog, kRewriteConfigurationQuestion,
                                     "Confirmation", MessageBoxes::Icon::Question,
                                     MessageBoxes::Buttons::YesNoCancel) !=
                MessageBoxes::Answer::Yes)
                continue;
            config.NAME = name;
            // The stored row is overwritten with the current values and becomes the default.
            config.UpdateRow(stored);
            config.MarkDefault(stored);
        }
        if (!saveFile(config, context, parent))
            return false;
        // Modified is cleared only after config.tbl has been written.
        config.Modified = false;
        return true;
    }
}

} // namespace ferrisk
