// TfrmConfig: filling the pages from the configuration, the lists' buttons and drops, and applying
// the fields on OK.
#include "ui/config/frm_config.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/config.h"
#include "engine/plan/host_names.h"
#include "index/open_index.h"
#include "ui/common/dialog_frame.h"
#include "ui/common/dialog_header.h"
#include "ui/common/digit_spin_edit.h"
#include "ui/common/drop_list_view.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/row_list_panel.h"
#include "ui/network/network_tree_drop.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"
#include "ui/config/resource_lookup.h"
#include "ui/catalogues/row_change_report.h"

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

QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

/// "\\a.b.c.d-e" of the five range parts.
QString rangeText(const QStringList& parts) {
    QStringList p = parts;
    while (p.size() < 5)
        p << QString();
    return QString("\\\\%1.%2.%3.%4-%5").arg(p[0], p[1], p[2], p[3], p[4]);
}

} // namespace

TfrmConfig::TfrmConfig(TConfig& config, const DialogContext& context, QWidget* parent)
    : QDialog(parent), config_(config), context_(context) {
    setObjectName("frmConfig");
    setWindowTitle("Configuration");
    setModal(true);
    resize(760, 540);
    lookup_ = new ResourceLookup(context_.resolver, this);

    header_ = new DialogHeader("Application Configuration",
                               "Assign your application configuration.", this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    const char* const names[] = {"tsGeneral", "tsSearchSettings", "tsNetSearch", "tsFtpSearch",
                                 "tsFilter"};
    const char* const captions[] = {"General", "Search Settings", "Net Search", "FTP Search",
                                    "Filter"};
    QWidget* page[5];
    for (int i = 0; i < 5; ++i) {
        page[i] = new QWidget(pages_);
        page[i]->setObjectName(names[i]);
        pages_->addTab(page[i], captions[i]);
    }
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
    connect(btnDefaults_, &QPushButton::clicked, this, &TfrmConfig::ResetGeneralOptions);

    auto* grid = new QGridLayout(page);
    grid->addWidget(startup, 0, 0);
    grid->addWidget(columns, 0, 1, 2, 1);
    grid->addWidget(scheduler, 1, 0);
    grid->addWidget(configuration, 2, 0);
    grid->addWidget(sizeIn, 2, 1);
    grid->addWidget(chbShowThreads_, 3, 0);
    grid->addWidget(btnDefaults_, 3, 1, Qt::AlignRight);
    grid->setRowStretch(4, 1);

    for (QCheckBox* b :
         {chbStartup_, chbMinimized_, chbColSize_, chbColDateTime_, chbColAttributes_,
          chbColRelevancy_, chbScheduler_, chbLoadPredConfig_, chbShowThreads_})
        connect(b, &QCheckBox::toggled, this, &TfrmConfig::changed);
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
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(7, 1);

    for (QCheckBox* b :
         {chbSearchHistory_, chbSearchOnLocal_, chbSearchOnFtp_, chbSearchDocuments_})
        connect(b, &QCheckBox::toggled, this, &TfrmConfig::changed);
    for (DigitSpinEdit* e : {edtMinSimilarity_, edtThreadsCount_})
        connect(e, &DigitSpinEdit::textEdited, this, &TfrmConfig::changed);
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
    lvResources_->SetDropHandlers(IsNetworkTreeDrag, [this](const QMimeData* data, QObject* src) {
        DropOnResourceList(data, src);
    });
    connect(resources->AddButton(), &QPushButton::clicked, this, &TfrmConfig::AddResource);
    connect(resources->EditButton(), &QPushButton::clicked, this, &TfrmConfig::EditResource);
    connect(resources->DeleteButton(), &QPushButton::clicked, this, &TfrmConfig::DeleteResource);

    auto* map = new QGroupBox("Network Map", page);
    map->setObjectName("gbNetworkMap");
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
    lvFilters_->header()->resizeSection(1, 360);
    btnSetActive_ = filters->AppendButton("Set Active", "btnSetActive");
    connect(filters->AddButton(), &QPushButton::clicked, this, &TfrmConfig::AddFilter);
    connect(filters->EditButton(), &QPushButton::clicked, this, &TfrmConfig::EditFilter);
    connect(filters->DeleteButton(), &QPushButton::clicked, this, &TfrmConfig::DeleteFilter);
    connect(btnSetActive_, &QPushButton::clicked, this, &TfrmConfig::ToggleActiveFilter);
    connect(lvFilters_, &QTreeWidget::currentItemChanged, this, &TfrmConfig::updateActiveCaption);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(filters, 1);
}

// --- opening --------------------------------------------------------------------------------

void TfrmConfig::fill() {
    filling_ = true;
    tree_->SetMultiSelect(true);
    tree_->SetWalkWhenEmpty(context_.walkNetworkWhenEmpty);
    tree_->FillTree();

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
    rbSizeIn_[std::clamp(config_.VIEWRESULTSFILESIZEIN, 0, 2)]->setChecked(true);
    edtMinSimilarity_->SetText(QString::number(config_.MINSIMILARITY));
    chbShowThreads_->setChecked(config_.SHOWTHREADS);

    for (const std::string& line : config_.ListComputers) {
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
        if (auto server = id ? ftp_.GetById(*id) : std::nullopt)
            addFtpRow(lvFtp_, *server);
    }

    // The configuration's filter object may have been read long ago: filters stored since show.
    ReportFileProblem(context_.Boxes(), this, config_.Filters.Reload());
    fillFilters(config_.ACTIVEFILTERID, QVariant());

    settingsChanged_ = false;
    filling_ = false;
    SetPage(NetSearchPage);
}

void TfrmConfig::changed() {
    if (!filling_)
        settingsChanged_ = true;
}

void TfrmConfig::SetPage(int page) {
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

// --- resource list ----------------------------------------------------------------------------

QTreeWidgetItem* TfrmConfig::resourceRow(const QString& text, const QTreeWidgetItem* except) const {
    for (int i = 0; i < lvResources_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvResources_->topLevelItem(i);
        if (row != except && row->text(0) == text)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem* TfrmConfig::findByKey(int key) const {
    for (int i = 0; i < lvResources_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvResources_->topLevelItem(i);
        if (row->data(0, KeyRole).toInt() == key)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem* TfrmConfig::newResourceRow(const QString& text, const QString& address,
                                            const QStringList& parts) {
    auto* row = new QTreeWidgetItem(lvResources_, {text, address});
    row->setData(0, RangePartsRole, parts);
    row->setData(0, KeyRole, nextKey_++);
    row->setData(0, PendingRole, false);
    return row;
}

void TfrmConfig::addResourceText(const std::string& text, Duplicates duplicates) {
    // The row shows the text at once and takes the name service's answer when it comes: the
    // dialog never waits for a look-up. A row whose text the answer changes into one already
    // listed is taken out again.
    auto refuse = [this](const QString& resource) {
        if (auto problem = ResourceListedProblem(resource.toStdString(), {resource.toStdString()}))
            context_.Boxes().Refuse(this, *problem);
    };
    const ResourceLookup::Result provisional = ResourceLookup::Provisional(text);
    const QString shown = Qs(provisional.resource);
    if (duplicates != Duplicates::Allowed && resourceRow(shown, nullptr)) {
        if (duplicates == Duplicates::Warn)
            refuse(shown);
        return;
    }
    QTreeWidgetItem* row = newResourceRow(shown, Qs(provisional.address), {});
    changed();
    if (provisional.resource.rfind('/', 0) == 0)
        return; // a local folder: nothing to look up
    const int key = row->data(0, KeyRole).toInt();
    row->setData(0, PendingRole, true);
    lookup_->Start(text, [this, key, duplicates, refuse](ResourceLookup::Result result) {
        QTreeWidgetItem* row = findByKey(key);
        if (!row || !row->data(0, PendingRole).toBool())
            return; // deleted or edited meanwhile
        row->setData(0, PendingRole, false);
        const QString resolved = Qs(result.resource);
        if (duplicates != Duplicates::Allowed && resolved != row->text(0) &&
            resourceRow(resolved, row)) {
            delete row;
            if (duplicates == Duplicates::Warn)
                refuse(resolved);
            return;
        }
        row->setText(0, resolved);
        row->setText(1, Qs(result.address));
    });
}

void TfrmConfig::addTreePaths(const std::vector<std::string>& paths, bool viaDrop) {
    for (const std::string& path : paths) {
        if (path.find("\\\\") != std::string::npos) {
            addResourceText(path, Duplicates::SkipQuietly);
        } else if (viaDrop) {
            addResourceText(path, Duplicates::Allowed);
        } else {
            // A node that stands for a link file: its target is added; a link that cannot be
            // read is skipped.
            lookup_->StartLink(path, [this](std::optional<std::string> target) {
                if (target)
                    addResourceText(*target, Duplicates::SkipQuietly);
            });
        }
    }
}

void TfrmConfig::AddTreeSelectionToList() {
    addTreePaths(tree_->SelectedPaths(), false);
}

void TfrmConfig::DropOnResourceList(const QMimeData* data, QObject* source) {
    if (!IsNetworkTreeDrag(data, source))
        return;
    addTreePaths(NetworkTreeOfDragSource(source)->SelectedPaths(), true);
}

bool TfrmConfig::refuseRange(const QStringList& parts) {
    // A range whose first address lies above its last would search nothing.
    const std::string problem = AddressRangeProblem(ToStdList(parts));
    if (problem.empty())
        return false;
    context_.Boxes().Refuse(this, {problem, "Warning"});
    return true;
}

void TfrmConfig::AddResource() {
    TfrmNetResource dialog("Add Resource", this);
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    if (!dialog.IpAddressesChosen()) {
        const QString name = dialog.ResourceText().trimmed();
        if (!name.isEmpty())
            addResourceText(name.toStdString(), Duplicates::Warn);
        return;
    }
    const QStringList parts = dialog.RangeParts();
    if (refuseRange(parts))
        return;
    const QString text = rangeText(parts);
    if (auto problem =
            ResourceListedProblem(text.toStdString(), ToStdList(lvResources_->ColumnTexts(0)))) {
        context_.Boxes().Refuse(this, *problem);
        return;
    }
    newResourceRow(text, QString(), parts);
    changed();
}

void TfrmConfig::EditResource() {
    QTreeWidgetItem* row = lvResources_->CurrentOrFirst();
    if (!row)
        return;
    TfrmNetResource dialog("Edit resource", this);
    const QStringList parts = row->data(0, RangePartsRole).toStringList();
    if (!parts.isEmpty()) {
        dialog.ChooseIpAddresses(true);
        dialog.SetRangeParts(parts);
    } else {
        dialog.SetResourceText(row->text(0));
    }
    // The row is found again by its key: a look-up may have taken another row out meanwhile.
    const int key = row->data(0, KeyRole).toInt();
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    row = findByKey(key);
    if (!row)
        return;
    row->setData(0, PendingRole, false); // an answer still on its way must not undo the edit
    if (!dialog.IpAddressesChosen()) {
        const QString text = dialog.ResourceText().trimmed();
        if (text.isEmpty())
            return;
        // The text gets its leading "\\" (a local folder stays as it is); the address column
        // keeps its value.
        row->setText(0, Qs(ResourceLookup::Provisional(text.toStdString()).resource));
        row->setData(0, RangePartsRole, QStringList());
    } else {
        const QStringList range = dialog.RangeParts();
        if (refuseRange(range))
            return;
        row->setText(0, rangeText(range));
        row->setText(1, QString());
        row->setData(0, RangePartsRole, range);
    }
    changed();
}

void TfrmConfig::DeleteResource() {
    QTreeWidgetItem* row = lvResources_->CurrentOrFirst();
    if (!row)
        return;
    const int key = row->data(0, KeyRole).toInt();
    if (!context_.Boxes().Confirm(this, "Delete computer?"))
        return;
    delete findByKey(key);
    changed();
}

// --- FTP lists --------------------------------------------------------------------------------

void TfrmConfig::setFtpRow(QTreeWidgetItem* row, bool configList,
                           const TSearchFTP::Server& server) {
    row->setText(0, Qs(server.host));
    if (configList)
        row->setText(1, Qs(server.user));
    row->setData(0, LoginRole, Qs(server.user));
    row->setData(0, PasswordRole, Qs(server.password));
    row->setData(0, IdRole, server.id);
}

QTreeWidgetItem* TfrmConfig::addFtpRow(DropListView* list, const TSearchFTP::Server& server) {
    auto* row = new QTreeWidgetItem(list);
    setFtpRow(row, list == lvFtp_, server);
    return row;
}

bool TfrmConfig::listHasHost(const QString& host) const {
    return lvFtp_->ColumnTexts(0).contains(host);
}

TSearchFTP::Server TfrmConfig::ftpRowServer(const QTreeWidgetItem* row) {
    TSearchFTP::Server server;
    server.host = row->text(0).toStdString();
    server.user = row->data(0, LoginRole).toString().toStdString();
    server.password = row->data(0, PasswordRole).toString().toStdString();
    server.id = row->data(0, IdRole).toInt();
    return server;
}

void TfrmConfig::copyFtpRow(const QTreeWidgetItem* from) {
    if (!from || listHasHost(from->text(0)))
        return;
    addFtpRow(lvFtp_, ftpRowServer(from));
    changed();
}

void TfrmConfig::AddFtpServer() {
    const auto stored = AddFtpServerThroughDialog(ftp_, lvFtp_->ColumnTexts(0), context_, this);
    if (!stored || !ReportRowChange(context_.Boxes(), this, stored->change))
        return;
    addFtpRow(lvFtp_, stored->server);
    fillAllFtp();
    changed();
}

void TfrmConfig::EditFtpServer() {
    QTreeWidgetItem* row = lvFtp_->CurrentOrFirst();
    if (!row)
        return;
    const auto stored = EditFtpServerThroughDialog(ftp_, ftpRowServer(row), context_, this);
    if (!stored)
        return;
    // A server another program deleted meanwhile is not stored again: it leaves both lists.
    ReportRowChange(context_.Boxes(), this, stored->change,
                    "This ftp server was deleted by another program meanwhile; the changes were "
                    "not saved.");
    if (!stored->change.write.ok())
        return;
    if (stored->change.found)
        setFtpRow(row, true, stored->server);
    else
        delete row;
    fillAllFtp();
    changed();
}

void TfrmConfig::DeleteFtpServer() {
    QTreeWidgetItem* row = lvFtp_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete ftp host?"))
        return;
    delete row; // the server stays in the catalogue
    changed();
}

void TfrmConfig::fillAllFtp() {
    lvAllFtp_->clear();
    for (int n = 1; n <= ftp_.Count(); ++n)
        if (auto server = ftp_.GetByRecNo(n))
            addFtpRow(lvAllFtp_, *server);
}

void TfrmConfig::AddFtpServerToList() {
    copyFtpRow(lvAllFtp_->CurrentOrFirst());
}

void TfrmConfig::DropOnFtpList(const QMimeData*, QObject* source) {
    if (source != lvAllFtp_)
        return;
    const QList<QTreeWidgetItem*> dragged = lvAllFtp_->selectedItems();
    for (const QTreeWidgetItem* row : dragged)
        copyFtpRow(row);
}

// --- filters ----------------------------------------------------------------------------------

void TfrmConfig::setFilterRow(QTreeWidgetItem* row, std::int32_t id, bool active) {
    row->setText(2, active ? "Yes" : "No");
    row->setData(0, IdRole, id);
}

void TfrmConfig::fillFilters(std::int32_t activeId, const QVariant& currentId) {
    lvFilters_->clear();
    for (int n = 1; n <= config_.Filters.Count(); ++n) {
        if (auto d = config_.Filters.Describe(n, LocaleFilterTexts())) {
            auto* row = new QTreeWidgetItem(lvFilters_);
            row->setText(0, Qs(d->name));
            row->setText(1, Qs(d->text));
            setFilterRow(row, d->id, activeId != -1 && d->id == activeId);
        }
    }
    if (currentId.isValid())
        lvFilters_->SetCurrentByData(IdRole, currentId);
    updateActiveCaption();
}

std::int32_t TfrmConfig::markedActiveFilter() const {
    for (int i = 0; i < lvFilters_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvFilters_->topLevelItem(i);
        if (row->text(2) == "Yes")
            return row->data(0, IdRole).toInt();
    }
    return -1;
}

void TfrmConfig::updateActiveCaption() {
    const QTreeWidgetItem* row = lvFilters_->currentItem();
    if (!row)
        btnSetActive_->setText("Set Active");
    else
        btnSetActive_->setText(row->text(2) == "Yes" ? "Deactive" : "Set active");
}

void TfrmConfig::AddFilter() {
    TSearchFilters& filters = config_.Filters;
    TfrmFilter editor(TfrmFilter::Mode::Adding, context_.Boxes(), this);
    editor.SetFilterName("Filter" + QString::number(filters.Count() + 1));
    editor.SetListedNames(lvFilters_->ColumnTexts(0));
    if (context_.Run(editor) != QDialog::Accepted)
        return;
    changed();
    editor.CopyInto(filters);
    const RowChange change = filters.AppendCurrent();
    if (ReportRowChange(context_.Boxes(), this, change))
        fillFilters(markedActiveFilter(), lvFilters_->currentItem()
                                              ? lvFilters_->currentItem()->data(0, IdRole)
                                              : QVariant());
}

void TfrmConfig::EditFilter() {
    QTreeWidgetItem* row = lvFilters_->CurrentOrFirst();
    if (!row)
        return;
    TSearchFilters& filters = config_.Filters;
    const std::int32_t id = row->data(0, IdRole).toInt();
    if (!filters.LoadById(id))
        return;
    TfrmFilter editor(TfrmFilter::Mode::Editing, context_.Boxes(), this);
    editor.LoadFrom(filters);
    if (context_.Run(editor) != QDialog::Accepted)
        return;
    changed();
    editor.CopyInto(filters);
    const RowChange change = filters.UpdateRow(id);
    // A filter another program deleted meanwhile is not stored again; the list drops it.
    ReportRowChange(context_.Boxes(), this, change,
                    "This filter was deleted by another program meanwhile; the changes were not "
                    "saved.");
    if (change.write.ok())
        fillFilters(markedActiveFilter(), id);
}

void TfrmConfig::DeleteFilter() {
    QTreeWidgetItem* row = lvFilters_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete filter?"))
        return;
    const QVariant next = lvFilters_->NeighbourData(row, IdRole);
    const RowChange change = config_.Filters.DeleteRow(row->data(0, IdRole).toInt());
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        fillFilters(markedActiveFilter(), next);
    changed();
}

void TfrmConfig::ToggleActiveFilter() {
    QTreeWidgetItem* current = lvFilters_->currentItem();
    if (!current)
        return;
    for (int i = 0; i < lvFilters_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvFilters_->topLevelItem(i);
        if (row != current)
            row->setText(2, "No");
    }
    current->setText(2, current->text(2) == "Yes" ? "No" : "Yes");
    updateActiveCaption();
    changed();
}

// --- the General page's defaults and closing ---------------------------------------------------

void TfrmConfig::ResetGeneralOptions() {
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
    changed();
}

bool TfrmConfig::checkNumberField(DigitSpinEdit* field, const NumberSetting& setting) {
    const std::optional<int> value = field->Value();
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
    refuseField(edtIndexServer_, *problem, "Warning");
    return false;
}

void TfrmConfig::refuseField(QWidget* field, const std::string& text, const std::string& caption) {
    context_.Boxes().Tell(this, Qs(text), Qs(caption), MessageBoxes::Icon::Warning);
    SetPage(SearchSettingsPage);
    field->setFocus();
}

void TfrmConfig::accept() {
    // Nothing is applied unless every field can be: an empty or far number refuses OK.
    if (settingsChanged_) {
        if (!checkNumberField(edtMinSimilarity_, kMinSimilaritySetting) ||
            !checkNumberField(edtThreadsCount_, kThreadsCountSetting) || !checkIndexServer())
            return;
    }
    QDialog::accept();
}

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
    c.THREADSCOUNT = edtThreadsCount_->Value().value_or(c.THREADSCOUNT);
    c.SetDisplayColumns(chbColSize_->isChecked(), chbColDateTime_->isChecked(),
                        chbColAttributes_->isChecked(), chbColRelevancy_->isChecked());
    c.MINSIMILARITY = edtMinSimilarity_->Value().value_or(c.MINSIMILARITY);
    for (int i = 0; i < 3; ++i)
        if (rbSizeIn_[i]->isChecked())
            c.VIEWRESULTSFILESIZEIN = i;
    c.SHOWTHREADS = chbShowThreads_->isChecked();
    c.ACTIVEFILTERID = markedActiveFilter();
    c.Modified = true;
    c.ListComputers = ResourceLines();
    c.ListFtp.clear();
    for (int i = 0; i < lvFtp_->topLevelItemCount(); ++i)
        c.ListFtp.push_back(std::to_string(lvFtp_->topLevelItem(i)->data(0, IdRole).toInt()));
}

void TfrmConfig::done(int result) {
    if (result == QDialog::Accepted && settingsChanged_)
        apply();
    // Editing filters loads them into the filter object: the active one goes back into it.
    if (config_.ACTIVEFILTERID != -1)
        config_.LoadActiveFilter();
    QDialog::done(result);
}

} // namespace ferrisk
