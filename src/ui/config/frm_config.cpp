// TfrmConfig: its pages built, filled from the configuration, and the fields applied on OK (the
// lists of its pages and their buttons are in frm_config_lists.cpp).
#include "ui/config/frm_config.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/config.h"
#include "index/open_index.h"
#include "ui/catalogues/row_change_report.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/digit_spin_edit.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"
#include "ui/common/row_list_panel.h"
#include "ui/config/resource_lookup.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/network/network_tree_drop.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ferrisk {
namespace {

QCheckBox* checkBox(const QString& caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A page button never becomes the default when it has focus, so Enter in a field still reaches the
// dialog's own OK button.
QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// All five pages are built before any field is filled, and then they are filled from `config`.
// Nothing is written back until done() is called with Accepted.
TfrmConfig::TfrmConfig(TConfig& config, const DialogContext& context, QWidget* parent)
    : QDialog(parent), config_(config), context_(context) {
    setObjectName("frmConfig");
    setWindowTitle("Configuration");
    setModal(true);
    resize(760, 540);
    // The lookup is owned by the dialog. PendingLookups reports how many of its lookups are still
    // open.
    lookup_ = new ResourceLookup(context_.resolver, this);

    header_ = new DialogHeader("Application Configuration",
                               "Assign your application configuration.", this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    const char* const names[] = {"tsGeneral", "tsSearchSettings", "tsNetSearch", "tsFtpSearch",
                                 "tsFilter"};
    const char* const captions[] = {"General", "Search Settings", "Net Search", "FTP Search",
                                    "Filter"};
    // page[] follows tab order, and each builder takes its page through the page constants. Those
    // constants must therefore keep the order of names and captions.
    QWidget* page[5];
    for (int i = 0; i < 5; ++i) {
        page[i] = new QWidget(pages_);
        page[i]->setObjectName(names[i]);
        pages_->addTab(page[i], captions[i]);
    }
    // The builders connect every field's change signal, so those signals are live by the time
    // fill() sets the fields. That is why fill() needs filling_.
    buildGeneralPage(page[GeneralPage]);
    buildSearchSettingsPage(page[SearchSettingsPage]);
    buildNetSearchPage(page[NetSearchPage]);
    buildFtpPage(page[FtpSearchPage]);
    buildFilterPage(page[FilterPage]);

    const DialogButtons buttons = AddDialogButtons(this);
    QVBoxLayout* body = LayOutUnderHeader(this, header_, 1);
    body->setContentsMargins(8, 6, 8, 8); // the pages take all the room they can
    body->addWidget(pages_, 1);
    body->addWidget(buttons.box);

    // fill() runs last, once every field exists. It sets the fields with filling_ raised so that
    // their signals do not count as user changes.
    fill();
}

TfrmConfig::~TfrmConfig() = default;

// --- pages ------------------------------------------------------------------------------------

void TfrmConfig::buildGeneralPage(QWidget* page) {
    auto* startup = new QGroupBox("Startup options", page);
    chbStartup_ = checkBox("Start application on windows startup", "chbStartup", startup);
    chbMinimized_ = checkBox("Start minimized", "chbMinimized", startup);
    auto* startupLayout = new QVBoxLayout(startup);
    startupLayout->addWidget(chbStartup_);
    startupLayout->addWidget(chbMinimized_);

    auto* columns = new QGroupBox("Display columns", page);
    chbColSize_ = checkBox("Size", "chbColSize", columns);
    chbColDateTime_ = checkBox("Date/time", "chbColDateTime", columns);
    chbColAttributes_ = checkBox("Attributes", "chbColAttributes", columns);
    chbColRelevancy_ = checkBox("Relevancy", "chbColRelevancy", columns);
    auto* columnsLayout = new QVBoxLayout(columns);
    for (QCheckBox* b : {chbColSize_, chbColDateTime_, chbColAttributes_, chbColRelevancy_})
        columnsLayout->addWidget(b);

    auto* sizeIn = new QGroupBox("View results filesize in", page);
    sizeIn->setObjectName("rgViewResultsFileSizeIn");
    const char* const units[] = {"Byte", "KByte", "MByte"};
    const char* const unitNames[] = {"rbSizeInByte", "rbSizeInKByte", "rbSizeInMByte"};
    auto* sizeLayout = new QVBoxLayout(sizeIn);
    for (int i = 0; i < 3; ++i) {
        rbSizeIn_[i] = new QRadioButton(units[i], sizeIn);
        rbSizeIn_[i]->setObjectName(unitNames[i]);
        sizeLayout->addWidget(rbSizeIn_[i]);
    }

    auto* scheduler = new QGroupBox("Scheduler", page);
    chbScheduler_ = checkBox("Enable", "chbScheduler", scheduler);
    (new QVBoxLayout(scheduler))->addWidget(chbScheduler_);

    auto* configuration = new QGroupBox("Configuration", page);
    chbLoadPredConfig_ =
        checkBox("Load previously saved configuration", "chbLoadPredConfig", configuration);
    auto* configurationLayout = new QVBoxLayout(configuration);
    configurationLayout->addWidget(chbLoadPredConfig_);
    configurationLayout->addWidget(new QLabel("(set to default configuration)", configuration));

    chbShowThreads_ = checkBox("Show progress", "chbShowThreads", page);
    btnDefaults_ = button("OK", "btnDefaults", page);
    btnDefaults_->setToolTip("Default settings");
    // The defaults button resets the General options and also some of the Search Settings page's;
    // see ResetGeneralOptions.
    connect(btnDefaults_, &QPushButton::clicked, this, &TfrmConfig::ResetGeneralOptions);

    auto* grid = new QGridLayout(page);
    grid->addWidget(startup, 0, 0);
    // The columns box spans rows 0 and 1, beside Startup and Scheduler. Row 4 takes the spare
    // height so the groups stay at the top.
    grid->addWidget(columns, 0, 1, 2, 1);
    grid->addWidget(scheduler, 1, 0);
    grid->addWidget(configuration, 2, 0);
    grid->addWidget(sizeIn, 2, 1);
    grid->addWidget(chbShowThreads_, 3, 0);
    grid->addWidget(btnDefaults_, 3, 1, Qt::AlignRight);
    grid->setRowStretch(4, 1);

    // Each toggle marks the settings changed, which is the flag accept() and done() test before
    // checking and applying fields.
    for (QCheckBox* b :
         {chbStartup_, chbMinimized_, chbColSize_, chbColDateTime_, chbColAttributes_,
          chbColRelevancy_, chbScheduler_, chbLoadPredConfig_, chbShowThreads_})
        connect(b, &QCheckBox::toggled, this, &TfrmConfig::changed);
    // Both the radio button turned off and the one turned on emit toggled. changed() only sets a
    // flag, so being called twice is harmless.
    for (QRadioButton* r : rbSizeIn_)
        connect(r, &QRadioButton::toggled, this, &TfrmConfig::changed);
}

void TfrmConfig::buildSearchSettingsPage(QWidget* page) {
    chbSearchHistory_ = checkBox("Store search history", "chbSearchHistory", page);
    chbSearchOnLocal_ = checkBox("Search on local drives", "chbSearchOnLocal", page);
    chbSearchOnFtp_ = checkBox("Search on ftp", "chbSearchOnFtp", page);
    chbSearchDocuments_ =
        checkBox("Search inside documents and archives", "chbSearchDocuments", page);
    edtMinSimilarity_ = new DigitSpinEdit(1, 100, 3, page);
    edtMinSimilarity_->setObjectName("edtMinSimilarity");
    // The field's range is the setting's own, the same one checkNumberField tests on OK.
    edtThreadsCount_ = new DigitSpinEdit(int(kThreadsCountSetting.minimum),
                                         int(kThreadsCountSetting.maximum), 3, page);
    edtThreadsCount_->setObjectName("edtThreadsCount");
    // Where the file index is kept: this computer's database, or a shared PostgreSQL server.
    // The text is stored in config.tbl, so a password never goes into it.
    edtIndexServer_ = new QLineEdit(page);
    edtIndexServer_->setObjectName("edtIndexServer");
    edtIndexServer_->setMaxLength(255);
    edtIndexServer_->setPlaceholderText("empty: this computer's index");
    edtIndexServer_->setToolTip(
        "A PostgreSQL connection string of a shared index, e.g. host=db.office.lan "
        "dbname=ferrisk user=crawler.\nThe password goes in ~/.pgpass, not here.");

    auto* grid = new QGridLayout(page);
    grid->addWidget(chbSearchHistory_, 0, 0, 1, 2);
    grid->addWidget(chbSearchOnLocal_, 1, 0, 1, 2);
    grid->addWidget(chbSearchOnFtp_, 2, 0, 1, 2);
    auto* similarity = new QLabel("Fuzzy Search Min. Similarity", page);
    similarity->setBuddy(edtMinSimilarity_);
    grid->addWidget(similarity, 3, 0);
    grid->addWidget(edtMinSimilarity_, 3, 1);
    auto* threads = new QLabel("Max number of threads", page);
    threads->setBuddy(edtThreadsCount_);
    grid->addWidget(threads, 4, 0);
    grid->addWidget(edtThreadsCount_, 4, 1);
    grid->addWidget(chbSearchDocuments_, 5, 0, 1, 2);
    auto* indexServer = new QLabel("Index server:", page);
    indexServer->setBuddy(edtIndexServer_);
    grid->addWidget(indexServer, 6, 0);
    grid->addWidget(edtIndexServer_, 6, 1, 1, 2);
    // Column 2 takes the spare width. The index server field, which spans columns 1 and 2, widens
    // with the page while the number fields keep their width.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(7, 1);

    for (QCheckBox* b :
         {chbSearchHistory_, chbSearchOnLocal_, chbSearchOnFtp_, chbSearchDocuments_})
        connect(b, &QCheckBox::toggled, this, &TfrmConfig::changed);
    for (DigitSpinEdit* e : {edtMinSimilarity_, edtThreadsCount_})
        connect(e, &DigitSpinEdit::textEdited, this, &TfrmConfig::changed);
    // Any text change of the index server field counts, including the clear() done by
    // ResetGeneralOptions.
    connect(edtIndexServer_, &QLineEdit::textChanged, this, &TfrmConfig::changed);
}

void TfrmConfig::buildNetSearchPage(QWidget* page) {
    auto* searchIn = new QGroupBox("Search in", page);
    searchIn->setObjectName("rgSearchIn");
    const char* const choices[] = {"Entire network (available shares only)",
                                   "Only these resources (custom added computers)",
                                   "Excluding these resources (don't scan these computers)"};
    const char* const choiceNames[] = {"rbEntireNetwork", "rbOnlyTheseResources",
                                       "rbExcludingTheseResources"};
    auto* searchInLayout = new QVBoxLayout(searchIn);
    for (int i = 0; i < 3; ++i) {
        rbSearchIn_[i] = new QRadioButton(choices[i], searchIn);
        rbSearchIn_[i]->setObjectName(choiceNames[i]);
        searchInLayout->addWidget(rbSearchIn_[i]);
        connect(rbSearchIn_[i], &QRadioButton::toggled, this, &TfrmConfig::changed);
    }

    auto* resources = new RowListPanel(
        {"lvResources", "btnAddResource", "btnEditResource", "btnDeleteResource"},
        {"Resource", "IP Address"}, 200, page);
    lvResources_ = resources->List();
    // The resource list takes only drags that IsNetworkTreeDrag accepts. A drop goes to
    // DropOnResourceList with its data and source.
    lvResources_->SetDropHandlers(IsNetworkTreeDrag, [this](const QMimeData* data, QObject* src) {
        DropOnResourceList(data, src);
    });
    connect(resources->AddButton(), &QPushButton::clicked, this, &TfrmConfig::AddResource);
    connect(resources->EditButton(), &QPushButton::clicked, this, &TfrmConfig::EditResource);
    connect(resources->DeleteButton(), &QPushButton::clicked, this, &TfrmConfig::DeleteResource);

    auto* map = new QGroupBox("Network Map", page);
    map->setObjectName("gbNetworkMap");
    // The tree gets the dialog context's services. Its selection mode and walk flag are set, and
    // it is filled, in fill(), not here.
    tree_ = new TfrmNetworkTreeView(context_.treeServices, map);
    QPushButton* addToList = button("Add to list", "btnAddToList", map);
    addToList->setToolTip("Add Machine(s)");
    connect(addToList, &QPushButton::clicked, this, &TfrmConfig::AddTreeSelectionToList);
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->addWidget(tree_, 1);
    auto* mapBottom = new QHBoxLayout;
    mapBottom->addWidget(addToList);
    mapBottom->addWidget(new QLabel("Drag/Drop over to left.", map), 1);
    mapLayout->addLayout(mapBottom);

    auto* left = new QVBoxLayout;
    left->addWidget(searchIn);
    left->addWidget(resources, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 3);
    layout->addWidget(map, 2);
}

void TfrmConfig::buildFtpPage(QWidget* page) {
    auto* servers = new RowListPanel({"lvFtp", "btnAddFtp", "btnEditFtp", "btnDeleteFtp"},
                                     {"FTP Servers", "Login"}, 240, page);
    lvFtp_ = servers->List();
    // The chosen servers take drops only from the list of all servers beside them, which is made a
    // drag source below.
    lvFtp_->SetDropHandlers(
        [this](const QMimeData*, QObject* source) { return source == lvAllFtp_; },
        [this](const QMimeData* data, QObject* source) { DropOnFtpList(data, source); });
    connect(servers->AddButton(), &QPushButton::clicked, this, &TfrmConfig::AddFtpServer);
    connect(servers->EditButton(), &QPushButton::clicked, this, &TfrmConfig::EditFtpServer);
    connect(servers->DeleteButton(), &QPushButton::clicked, this, &TfrmConfig::DeleteFtpServer);

    auto* all = new QGroupBox("FTP Servers", page);
    all->setObjectName("gbFtpServers");
    lvAllFtp_ = new DropListView(all);
    lvAllFtp_->setObjectName("lvAllFtp");
    // The list has a single column with an empty label, and its header is hidden.
    lvAllFtp_->setHeaderLabels({QString()});
    lvAllFtp_->setHeaderHidden(true);
    lvAllFtp_->SetDragSource(true);
    QPushButton* addToList = button("Add to list", "btnAddFtpToList", all);
    connect(addToList, &QPushButton::clicked, this, &TfrmConfig::AddFtpServerToList);
    auto* allLayout = new QVBoxLayout(all);
    allLayout->addWidget(lvAllFtp_, 1);
    allLayout->addWidget(addToList, 0, Qt::AlignLeft);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(servers, 3);
    layout->addWidget(all, 2);
}

void TfrmConfig::buildFilterPage(QWidget* page) {
    auto* filters =
        new RowListPanel({"lvFilters", "btnAddFilter", "btnEditFilter", "btnDeleteFilter"},
                         {"Filter name", "Comment", "Active"}, 160, page);
    lvFilters_ = filters->List();
    // The panel already set the first column to 160; here the comment column is widened to 360.
    lvFilters_->header()->resizeSection(1, 360);
    btnSetActive_ = filters->AppendButton("Set Active", "btnSetActive");
    connect(filters->AddButton(), &QPushButton::clicked, this, &TfrmConfig::AddFilter);
    connect(filters->EditButton(), &QPushButton::clicked, this, &TfrmConfig::EditFilter);
    connect(filters->DeleteButton(), &QPushButton::clicked, this, &TfrmConfig::DeleteFilter);
    connect(btnSetActive_, &QPushButton::clicked, this, &TfrmConfig::ToggleActiveFilter);
    // The Set Active button's caption is updated whenever the current filter row changes.
    connect(lvFilters_, &QTreeWidget::currentItemChanged, this, &TfrmConfig::updateActiveCaption);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(filters, 1);
}

// --- opening --------------------------------------------------------------------------------

void TfrmConfig::fill() {
    // Signals of the fields set below must not mark the settings changed; changed() ignores them
    // while filling_ is true.
    filling_ = true;
    // Multi-select lets Add to list take several machines of the tree at once. The walk flag comes
    // from the dialog context and is set before FillTree runs.
    tree_->SetMultiSelect(true);
    tree_->SetWalkWhenEmpty(context_.walkNetworkWhenEmpty);
    tree_->FillTree();

    // A stored option out of range is clamped onto a button: 5 checks the third button, and -1
    // checks the first.
    rbSearchIn_[std::clamp(config_.SEARCHOPTION, 0, 2)]->setChecked(true);
    chbStartup_->setChecked(config_.STARTUP);
    chbMinimized_->setChecked(config_.MINIMIZED);
    chbScheduler_->setChecked(config_.SCHEDULER);
    chbLoadPredConfig_->setChecked(config_.LOADPREDCONFIG);
    chbSearchHistory_->setChecked(config_.SEARCHHISTORY);
    chbSearchOnLocal_->setChecked(config_.SEARCHONLOCAL);
    chbSearchOnFtp_->setChecked(config_.SEARCHONFTP);
    chbSearchDocuments_->setChecked(config_.SEARCHDOCUMENTS);
    edtIndexServer_->setText(Qs(config_.INDEXSERVER));
    edtThreadsCount_->SetText(QString::number(config_.THREADSCOUNT));
    const TConfig::DisplayColumns columns = config_.GetDisplayColumns();
    chbColSize_->setChecked(columns.size);
    chbColDateTime_->setChecked(columns.dateTime);
    chbColAttributes_->setChecked(columns.attributes);
    chbColRelevancy_->setChecked(columns.relevancy);
    // The size unit is clamped the same way: 0 is Byte, 1 is KByte and 2 is MByte.
    rbSizeIn_[std::clamp(config_.VIEWRESULTSFILESIZEIN, 0, 2)]->setChecked(true);
    edtMinSimilarity_->SetText(QString::number(config_.MINSIMILARITY));
    chbShowThreads_->setChecked(config_.SHOWTHREADS);

    for (const std::string& line : config_.ListComputers) {
        // A line without ';' is a plain resource and is shown as stored, duplicates included.
        if (line.find(';') == std::string::npos) {
            addResourceText(line, Duplicates::Allowed);
            continue;
        }
        // An address range: five parts, the blanks around each removed.
        QStringList parts = Qs(line).split(';');
        for (QString& part : parts)
            part = part.trimmed();
        while (parts.size() < 5)
            parts << QString();
        newResourceRow(rangeText(parts), QString(), parts.mid(0, 5));
    }

    fillAllFtp();
    for (const std::string& line : config_.ListFtp) {
        // A server deleted from the catalogue meanwhile is left out.
        const auto id = ListedServerId(line);
        // A line whose id ListedServerId cannot read is also dropped. Once apply() rewrites
        // ListFtp from the rows, such lines are gone from the configuration.
        if (auto server = id ? ftp_.GetById(*id) : std::nullopt)
            addFtpRow(lvFtp_, *server);
    }

    // The configuration's filter object may have been read long ago: filters stored since show.
    ReportFileProblem(context_.Boxes(), this, config_.Filters.Reload());
    fillFilters(config_.ACTIVEFILTERID, QVariant());

    // The flag is cleared after filling, so only the user's edits from here on count. Opening the
    // dialog and pressing OK at once applies nothing.
    settingsChanged_ = false;
    filling_ = false;
    // The dialog opens on the Net Search page; callers can switch pages with SetPage afterwards.
    SetPage(NetSearchPage);
}

void TfrmConfig::changed() {
    if (!filling_)
        settingsChanged_ = true;
}

void TfrmConfig::SetPage(int page) {
    // The index is clamped to the tabs there are: with five tabs, 7 opens Filter and -1 opens
    // General.
    pages_->setCurrentIndex(std::clamp(page, 0, pages_->count() - 1));
}

int TfrmConfig::CurrentPage() const {
    return pages_->currentIndex();
}

int TfrmConfig::PendingLookups() const {
    return lookup_->Pending();
}

int TfrmConfig::SearchIn() const {
    for (int i = 0; i < 3; ++i)
        if (rbSearchIn_[i]->isChecked())
            return i;
    // This is reached only when no button is checked. fill() always checks one, so this is a
    // fallback to Entire network.
    return 0;
}

std::vector<std::string> TfrmConfig::ResourceLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < lvResources_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvResources_->topLevelItem(i);
        const QStringList parts = row->data(0, RangePartsRole).toStringList();
        lines.push_back(parts.isEmpty() ? row->text(0).toStdString()
                                        : parts.join(';').toStdString());
    }
    return lines;
}

// --- the General page's defaults and closing ---------------------------------------------------

void TfrmConfig::ResetGeneralOptions() {
    // This resets more than the General page: the history, FTP, documents, index server and thread
    // count fields of Search Settings are reset too. Search on local drives, Show progress and the
    // minimum similarity keep their values.
    chbStartup_->setChecked(false);
    chbMinimized_->setChecked(false);
    for (QCheckBox* b : {chbColSize_, chbColDateTime_, chbColAttributes_, chbColRelevancy_})
        b->setChecked(true);
    chbScheduler_->setChecked(true);
    chbLoadPredConfig_->setChecked(true);
    chbSearchHistory_->setChecked(true);
    chbSearchOnFtp_->setChecked(false);
    chbSearchDocuments_->setChecked(true);
    edtIndexServer_->clear();
    edtThreadsCount_->SetText("10");
    rbSizeIn_[0]->setChecked(true);
    // changed() is called directly because toggled fires only when a state actually changes, and a
    // field may already hold its default. The reset still counts as an edit.
    changed();
}

bool TfrmConfig::checkNumberField(DigitSpinEdit* field, const NumberSetting& setting) {
    const std::optional<int> value = field->Value();
    // An empty or unreadable field gives no value. NumberSettingProblem gets that as nullopt, so
    // it can refuse the field rather than pass it.
    const auto problem =
        NumberSettingProblem(setting, value ? std::optional<long long>(*value) : std::nullopt);
    if (!problem)
        return true;
    refuseField(field, problem->text, problem->caption);
    return false;
}

bool TfrmConfig::checkIndexServer() {
    // Empty is this computer's index; anything else must be a connection string libpq reads,
    // without a password.
    const std::string text = edtIndexServer_->text().trimmed().toStdString();
    if (text.empty())
        return true;
    const auto problem = IndexServerUnusable(text);
    if (!problem)
        return true;
    // The problem text comes from IndexServerUnusable; the caption is a plain "Warning".
    refuseField(edtIndexServer_, *problem, "Warning");
    return false;
}

void TfrmConfig::refuseField(QWidget* field, const std::string& text, const std::string& caption) {
    context_.Boxes().Tell(this, Qs(text), Qs(caption), MessageBoxes::Icon::Warning);
    // Every field refused here is on the Search Settings page, so that page is shown before focus
    // moves to the field.
    SetPage(SearchSettingsPage);
    field->setFocus();
}

void TfrmConfig::accept() {
    // Nothing is applied unless every field can be: an empty or far number refuses OK.
    if (settingsChanged_) {
        // The checks run in order and stop at the first refusal, so at most one box shows. With no
        // changes, nothing is checked and OK closes at once.
        if (!checkNumberField(edtMinSimilarity_, kMinSimilaritySetting) ||
            !checkNumberField(edtThreadsCount_, kThreadsCountSetting) || !checkIndexServer())
            return;
    }
    // QDialog::accept() ends in done(Accepted), which is where the fields are applied.
    QDialog::accept();
}

// apply() copies every field and list into the configuration. It is called from done() when OK
// closes a changed dialog.
void TfrmConfig::apply() {
    TConfig& c = config_;
    c.SetSearchOption(SearchIn());
    c.SetStartup(chbStartup_->isChecked());
    c.MINIMIZED = chbMinimized_->isChecked();
    c.SetScheduler(chbScheduler_->isChecked());
    c.LOADPREDCONFIG = chbLoadPredConfig_->isChecked();
    c.SEARCHHISTORY = chbSearchHistory_->isChecked();
    c.SEARCHONLOCAL = chbSearchOnLocal_->isChecked();
    c.SEARCHONFTP = chbSearchOnFtp_->isChecked();
    c.SEARCHDOCUMENTS = chbSearchDocuments_->isChecked();
    c.INDEXSERVER = edtIndexServer_->text().trimmed().toStdString();
    // value_or keeps the stored number when the field has none, although accept() has already
    // refused that case.
    c.THREADSCOUNT = edtThreadsCount_->Value().value_or(c.THREADSCOUNT);
    c.SetDisplayColumns(chbColSize_->isChecked(), chbColDateTime_->isChecked(),
                        chbColAttributes_->isChecked(), chbColRelevancy_->isChecked());
    c.MINSIMILARITY = edtMinSimilarity_->Value().value_or(c.MINSIMILARITY);
    // If no unit button is checked, the stored unit stays.
    for (int i = 0; i < 3; ++i)
        if (rbSizeIn_[i]->isChecked())
            c.VIEWRESULTSFILESIZEIN = i;
    c.SHOWTHREADS = chbShowThreads_->isChecked();
    c.ACTIVEFILTERID = markedActiveFilter();
    c.Modified = true;
    c.ListComputers = ResourceLines();
    c.ListFtp.clear();
    // The chosen servers are kept as their IdRole ids in decimal text, one line per row, in list
    // order.
    for (int i = 0; i < lvFtp_->topLevelItemCount(); ++i)
        c.ListFtp.push_back(std::to_string(lvFtp_->topLevelItem(i)->data(0, IdRole).toInt()));
}

void TfrmConfig::done(int result) {
    // Only OK with changed settings applies the fields. Cancel, or an unchanged dialog, leaves the
    // configuration as it was, apart from reloading the active filter below.
    if (result == QDialog::Accepted && settingsChanged_)
        apply();
    // Editing filters loads them into the filter object: the active one goes back into it.
    if (config_.ACTIVEFILTERID != -1)
        config_.LoadActiveFilter();
    // The active filter is reloaded on every close, Cancel included, whenever its id is not -1. An
    // id of -1 skips the reload.
    QDialog::done(result);
}

} // namespace ferrisk
