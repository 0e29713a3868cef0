// TfrmConfig's lists: the resource list of the "Net Search" page (names looked up as they are
// added, address ranges, drops from the network map), the FTP server lists of the "FTP Search"
// page and the filter list of the "Filter" page, with their buttons.
#include "ui/config/frm_config.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/config.h"
#include "engine/plan/host_names.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/catalogues/row_change_report.h"
#include "ui/common/drop_list_view.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_date_time.h"
#include "ui/common/qt_strings.h"
#include "ui/config/resource_lookup.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/network/network_tree_drop.h"

#include <QPushButton>

namespace ferrisk {

// --- resource list ----------------------------------------------------------------------------

QString TfrmConfig::rangeText(const QStringList& parts) {
    QStringList p = parts;
    while (p.size() < 5)
        p << QString();
    return QString("\\\\%1.%2.%3.%4-%5").arg(p[0], p[1], p[2], p[3], p[4]);
}

// Scans the rows in order and returns the first whose column 0 equals `text` exactly. `except` is
// skipped, so a row can ask whether some other row already shows a text.
QTreeWidgetItem* TfrmConfig::resourceRow(const QString& text, const QTreeWidgetItem* except) const {
    for (int i = 0; i < lvResources_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvResources_->topLevelItem(i);
        if (row != except && row->text(0) == text)
            return row;
    }
    return nullptr;
}

// Rows are found by key rather than kept as pointers, because a row can be deleted while a look-up
// or dialog is running. The result is nullptr once the row is gone.
QTreeWidgetItem* TfrmConfig::findByKey(int key) const {
    for (int i = 0; i < lvResources_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvResources_->topLevelItem(i);
        if (row->data(0, KeyRole).toInt() == key)
            return row;
    }
    return nullptr;
}

// The row is appended at the end of the list. Keys come from the nextKey_ counter, which only
// increases, so a late answer for a deleted row cannot match a newer one. Empty `parts` marks a
// named resource; five parts mark an address range.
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
        // The check is run against a one-entry list holding the resource itself, to obtain its
        // "already listed" message. A box appears only if a problem comes back.
        if (auto problem = ResourceListedProblem(resource.toStdString(), {resource.toStdString()}))
            context_.Boxes().Refuse(this, *problem);
    };
    // The duplicate test uses the provisional form, the one the row shows at once, not the answer
    // the look-up gives later.
    const ResourceLookup::Result provisional = ResourceLookup::Provisional(text);
    const QString shown = Qs(provisional.resource);
    // Allowed skips the test entirely. SkipQuietly drops a duplicate without a word, and Warn
    // drops it with the refusal box.
    if (duplicates != Duplicates::Allowed && resourceRow(shown, nullptr)) {
        if (duplicates == Duplicates::Warn)
            refuse(shown);
        return;
    }
    QTreeWidgetItem* row = newResourceRow(shown, Qs(provisional.address), {});
    // The change is recorded before the look-up, so it counts even if the answer later removes the
    // row as a duplicate.
    changed();
    // rfind with position 0 only tests whether the text starts with '/'.
    if (provisional.resource.rfind('/', 0) == 0)
        return; // a local folder: nothing to look up
    // The callback captures the key, not the row pointer.
    const int key = row->data(0, KeyRole).toInt();
    // While this flag is true an answer may rewrite the row. EditResource clears it, so that
    // answer is then ignored.
    row->setData(0, PendingRole, true);
    lookup_->Start(text, [this, key, duplicates, refuse](ResourceLookup::Result result) {
        QTreeWidgetItem* row = findByKey(key);
        if (!row || !row->data(0, PendingRole).toBool())
            return; // deleted or edited meanwhile
        row->setData(0, PendingRole, false);
        const QString resolved = Qs(result.resource);
        // A second duplicate test runs on the resolved name. It is skipped when the name did not
        // change, and it compares against every row except this one.
        if (duplicates != Duplicates::Allowed && resolved != row->text(0) &&
            resourceRow(resolved, row)) {
            // Deleting the item also takes it out of the tree widget.
            delete row;
            if (duplicates == Duplicates::Warn)
                refuse(resolved);
            return;
        }
        // An accepted answer replaces both the shown text and the address column.
        row->setText(0, resolved);
        row->setText(1, Qs(result.address));
    });
}

// Paths containing two backslashes are added with duplicates skipped quietly. Other paths are
// added as they are when dropped (duplicates allowed), and are resolved as link files when they
// come from the button.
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
                // An empty optional means the link could not be read, so the node adds nothing.
                if (target)
                    addResourceText(*target, Duplicates::SkipQuietly);
            });
        }
    }
}

void TfrmConfig::AddTreeSelectionToList() {
    // The button path takes the dialog's own network map selection.
    addTreePaths(tree_->SelectedPaths(), false);
}

void TfrmConfig::DropOnResourceList(const QMimeData* data, QObject* source) {
    // Drops that do not come from a network tree are ignored.
    if (!IsNetworkTreeDrag(data, source))
        return;
    // The paths are taken from the dragging tree's selection, not from the MIME data.
    addTreePaths(NetworkTreeOfDragSource(source)->SelectedPaths(), true);
}

bool TfrmConfig::refuseRange(const QStringList& parts) {
    // A range whose first address lies above its last would search nothing.
    const std::string problem = AddressRangeProblem(ToStdList(parts));
    // An empty message means the range is usable. A true return tells the caller to stop without
    // touching the list.
    if (problem.empty())
        return false;
    context_.Boxes().Refuse(this, {problem, "Warning"});
    return true;
}

void TfrmConfig::AddResource() {
    TfrmNetResource dialog("Add Resource", this);
    // Cancelling the dialog leaves the list unchanged.
    if (context_.Run(dialog) != QDialog::Accepted)
        return;
    // In the name branch the text is trimmed, an empty name is ignored, and a duplicate is refused
    // with a box.
    if (!dialog.IpAddressesChosen()) {
        const QString name = dialog.ResourceText().trimmed();
        if (!name.isEmpty())
            addResourceText(name.toStdString(), Duplicates::Warn);
        return;
    }
    // Address ranges are stored without an address and start no look-up.
    const QStringList parts = dialog.RangeParts();
    if (refuseRange(parts))
        return;
    const QString text = rangeText(parts);
    // The new range text is checked against every text in column 0.
    if (auto problem =
            ResourceListedProblem(text.toStdString(), ToStdList(lvResources_->ColumnTexts(0)))) {
        context_.Boxes().Refuse(this, *problem);
        return;
    }
    // The parts are kept on the row so that EditResource can refill the range fields.
    newResourceRow(text, QString(), parts);
    changed();
}

void TfrmConfig::EditResource() {
    QTreeWidgetItem* row = lvResources_->CurrentOrFirst();
    if (!row)
        return;
    TfrmNetResource dialog("Edit resource", this);
    // Non-empty parts mean the row is an address range, so the dialog opens in range mode.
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
    // Edits are not checked for duplicates and start no look-up.
    if (!dialog.IpAddressesChosen()) {
        const QString text = dialog.ResourceText().trimmed();
        if (text.isEmpty())
            return;
        // The text gets its leading "\\" (a local folder stays as it is); the address column
        // keeps its value.
        row->setText(0, Qs(ResourceLookup::Provisional(text.toStdString()).resource));
        // Clearing the parts turns the row back into a named resource.
        row->setData(0, RangePartsRole, QStringList());
    } else {
        const QStringList range = dialog.RangeParts();
        if (refuseRange(range))
            return;
        // A range row shows no address, so column 1 is emptied.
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
    // The question names the row and says what kind of resource it is.
    const QString text = row->text(0);
    // The kind follows from the text. A range row is an "address range". Two backslashes followed
    // by "host" with no further backslash is a "computer". Two backslashes followed by "host\docs"
    // is a "share". Anything else is a "folder".
    QString kind = "folder";
    if (!row->data(0, RangePartsRole).toStringList().isEmpty())
        kind = "address range";
    else if (text.startsWith("\\\\"))
        kind = text.indexOf('\\', 2) < 0 ? "computer" : "share";
    if (!context_.Boxes().Confirm(this, QString("Delete the %1 %2 from the list?").arg(kind, text)))
        return;
    // The row is looked up by key again after the question. If it vanished meanwhile, findByKey
    // gives nullptr and deleting that does nothing.
    delete findByKey(key);
    changed();
}

// --- FTP lists --------------------------------------------------------------------------------

void TfrmConfig::setFtpRow(QTreeWidgetItem* row, bool configList,
                           const TSearchFTP::Server& server) {
    // Both lists show the host. Only the configuration's list also shows the log-on in column 1.
    // Log-on, password and ID travel as hidden row data in both.
    row->setText(0, Qs(server.host));
    if (configList)
        row->setText(1, Qs(server.user));
    row->setData(0, LoginRole, Qs(server.user));
    row->setData(0, PasswordRole, Qs(server.password));
    row->setData(0, IdRole, server.id);
}

QTreeWidgetItem* TfrmConfig::addFtpRow(DropListView* list, const TSearchFTP::Server& server) {
    auto* row = new QTreeWidgetItem(list);
    // Which list the row lands in decides whether the log-on column is filled.
    setFtpRow(row, list == lvFtp_, server);
    return row;
}

bool TfrmConfig::listHasHost(const QString& host) const {
    // Duplicates in the configuration's list are judged by host name alone.
    return lvFtp_->ColumnTexts(0).contains(host);
}

TSearchFTP::Server TfrmConfig::ftpRowServer(const QTreeWidgetItem* row) {
    TSearchFTP::Server server;
    server.host = row->text(0).toStdString();
    server.user = row->data(0, LoginRole).toString().toStdString();
    server.password = row->data(0, PasswordRole).toString().toStdString();
    // A row without an ID yields 0 from toInt.
    server.id = row->data(0, IdRole).toInt();
    return server;
}

void TfrmConfig::copyFtpRow(const QTreeWidgetItem* from) {
    // A null row, or a host already in the configuration's list, is ignored.
    if (!from || listHasHost(from->text(0)))
        return;
    addFtpRow(lvFtp_, ftpRowServer(from));
    changed();
}

void TfrmConfig::AddFtpServer() {
    // The dialog receives the listed hosts for its checks. The row is added only when something
    // was stored and ReportRowChange accepts the change.
    const auto stored = AddFtpServerThroughDialog(ftp_, lvFtp_->ColumnTexts(0), context_, this);
    if (!stored || !ReportRowChange(context_.Boxes(), this, stored->change))
        return;
    addFtpRow(lvFtp_, stored->server);
    // The list of all servers is rebuilt from the catalogue, so it shows the new server and any
    // stored elsewhere.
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
    // A failed write leaves both lists as they were.
    if (!stored->change.write.ok())
        return;
    // found is false when the server vanished from the catalogue, so its row is removed instead of
    // updated.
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
    // Records 1 to Count are read in turn; a record GetByRecNo cannot give is skipped.
    lvAllFtp_->clear();
    for (int n = 1; n <= ftp_.Count(); ++n)
        if (auto server = ftp_.GetByRecNo(n))
            addFtpRow(lvAllFtp_, *server);
}

void TfrmConfig::AddFtpServerToList() {
    copyFtpRow(lvAllFtp_->CurrentOrFirst());
}

void TfrmConfig::DropOnFtpList(const QMimeData*, QObject* source) {
    // Only drags from the list of all servers are taken.
    if (source != lvAllFtp_)
        return;
    const QList<QTreeWidgetItem*> dragged = lvAllFtp_->selectedItems();
    // Each selected row is copied, and hosts already listed are skipped.
    for (const QTreeWidgetItem* row : dragged)
        copyFtpRow(row);
}

// --- filters ----------------------------------------------------------------------------------

void TfrmConfig::setFilterRow(QTreeWidgetItem* row, std::int32_t id, bool active) {
    // The "Yes"/"No" text in column 2 is the only record of the active mark; markedActiveFilter
    // reads it back.
    row->setText(2, active ? "Yes" : "No");
    row->setData(0, IdRole, id);
}

void TfrmConfig::fillFilters(std::int32_t activeId, const QVariant& currentId) {
    lvFilters_->clear();
    // The rows come from the catalogue, so filters stored by other programs appear as well. A
    // filter Describe cannot give is left out.
    for (int n = 1; n <= config_.Filters.Count(); ++n) {
        if (auto d = config_.Filters.Describe(n, LocaleFilterTexts())) {
            auto* row = new QTreeWidgetItem(lvFilters_);
            row->setText(0, Qs(d->name));
            row->setText(1, Qs(d->text));
            // An activeId of -1 marks no row.
            setFilterRow(row, d->id, activeId != -1 && d->id == activeId);
        }
    }
    // With an invalid variant, no row is made current after the clear.
    if (currentId.isValid())
        lvFilters_->SetCurrentByData(IdRole, currentId);
    updateActiveCaption();
}

std::int32_t TfrmConfig::markedActiveFilter() const {
    for (int i = 0; i < lvFilters_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvFilters_->topLevelItem(i);
        // The first "Yes" row wins. ToggleActiveFilter keeps at most one row marked.
        if (row->text(2) == "Yes")
            return row->data(0, IdRole).toInt();
    }
    return -1;
}

void TfrmConfig::updateActiveCaption() {
    const QTreeWidgetItem* row = lvFilters_->currentItem();
    // With no current row the caption falls back to "Set Active".
    if (!row)
        btnSetActive_->setText("Set Active");
    else
        btnSetActive_->setText(row->text(2) == "Yes" ? "Deactive" : "Set active");
}

void TfrmConfig::AddFilter() {
    TSearchFilters& filters = config_.Filters;
    TfrmFilter editor(TfrmFilter::Mode::Adding, context_.Boxes(), this);
    // The proposed name counts the stored filters: with three stored it is "Filter4".
    editor.SetFilterName("Filter" + QString::number(filters.Count() + 1));
    editor.SetListedNames(lvFilters_->ColumnTexts(0));
    if (context_.Run(editor) != QDialog::Accepted)
        return;
    // The dialog counts as changed even if storing fails.
    changed();
    // The editor's values are copied into the catalogue's current values, and AppendCurrent stores
    // them as a new row.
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
    // LoadById fills the catalogue's current values, which the editor then reads. If it fails, the
    // edit ends without a word.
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
    // The list is rebuilt only after a successful write, with the edited filter current again.
    if (change.write.ok())
        fillFilters(markedActiveFilter(), id);
}

void TfrmConfig::DeleteFilter() {
    QTreeWidgetItem* row = lvFilters_->CurrentOrFirst();
    if (!row || !context_.Boxes().Confirm(this, "Delete filter?"))
        return;
    // The neighbour's ID is taken before the row goes, so the selection can move to the adjacent
    // row.
    const QVariant next = lvFilters_->NeighbourData(row, IdRole);
    const RowChange change = config_.Filters.DeleteRow(row->data(0, IdRole).toInt());
    ReportRowChange(context_.Boxes(), this, change);
    if (change.write.ok())
        fillFilters(markedActiveFilter(), next);
    // changed() runs whether or not the deletion was written.
    changed();
}

void TfrmConfig::ToggleActiveFilter() {
    QTreeWidgetItem* current = lvFilters_->currentItem();
    if (!current)
        return;
    // Clearing every other mark keeps at most one "Yes". Toggling a "Yes" row leaves none marked,
    // which markedActiveFilter reports as -1.
    for (int i = 0; i < lvFilters_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvFilters_->topLevelItem(i);
        if (row != current)
            row->setText(2, "No");
    }
    current->setText(2, current->text(2) == "Yes" ? "No" : "Yes");
    updateActiveCaption();
    changed();
}

} // namespace ferrisk
