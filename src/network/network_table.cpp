// TNetworkTable: workgroups and computers of the network tree in networktable.tbl.
#include "network/network_table.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/data_folder.h"
#include "network/computer_names.h"

#include <utility>
#include <vector>

namespace ferrisk {
namespace {

// Copies the row the cursor is on into an item, ID included.
TNetworkItem itemOfCurrentRow(const CatalogTable& t) {
    TNetworkItem item;
    item.ID = t.asInteger("ID");
    item.PARID = t.asInteger("PARID");
    item.NAME = t.asString("NAME");
    item.PATH = t.asString("PATH");
    item.TYPE = t.asInteger("TYPE");
    item.STATE = t.asInteger("STATE");
    return item;
}

} // namespace

std::map<std::string, std::string> TNetworkTable::StoredAddresses() {
    std::map<std::string, std::string> addresses;
    CatalogTable file;
    // This reads the file into a table of its own, not `table_`; an unreadable file, or one that
    // lacks any of the four fields, gives an empty map.
    if (!file.loadFrom(TableFilePath(kFileName), StreamFormat::Binary) ||
        file.fieldIndex("TYPE") < 0 || file.fieldIndex("PARID") < 0 ||
        file.fieldIndex("NAME") < 0 || file.fieldIndex("ID") < 0)
        return addresses;
    // Two passes, so an address row is matched with its computer whatever their order in the file.
    std::map<std::int32_t, std::string> computers; // row ID -> name
    for (file.first(); !file.eof(); file.next())
        if (file.asInteger("TYPE") == kNetNodeComputer) {
            std::string name = file.asString("NAME");
            if (name.starts_with("\\\\"))
                name.erase(0, 2);
            // The key is the folded name without its "\\": "\\m2host" and "\\M2HOST" both give the
            // same key.
            computers[file.asInteger("ID")] = FoldAsciiLetters(name);
        }
    for (file.first(); !file.eof(); file.next()) {
        if (file.asInteger("TYPE") != kNetRowAddress)
            continue;
        const auto computer = computers.find(file.asInteger("PARID"));
        const std::string address = file.asString("NAME");
        // `emplace` keeps the first address found for a computer; address rows whose NAME is not
        // IPv4, or whose PARID matches no computer row, are skipped.
        if (computer != computers.end() && IsIpv4Address(address))
            addresses.emplace(computer->second, address);
    }
    return addresses;
}

TNetworkTable::TNetworkTable() {
    // ID is not in this list; AddRow reads it back from the table after posting.
    const LoadOutcome outcome = SetUpCatalogueTable(table_, kFileName,
                                                    {{"PARID", FieldType::Integer},
                                                     {"NAME", FieldType::String, 255},
                                                     {"PATH", FieldType::String, 255},
                                                     {"TYPE", FieldType::Integer},
                                                     {"STATE", FieldType::Integer}});
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

void TNetworkTable::ensureOpen() {
    if (!table_.isOpen())
        table_.open();
}

// The row is saved to the file at once, and the save's outcome goes to LastSave rather than to the
// caller.
std::int32_t TNetworkTable::AddRow(TNetworkItem& item) {
    ensureOpen();
    table_.append();
    table_.setInteger("PARID", item.PARID);
    table_.setString("NAME", item.NAME);
    table_.setString("PATH", item.PATH);
    table_.setInteger("TYPE", item.TYPE);
    table_.setInteger("STATE", item.STATE);
    table_.post();
    // The ID is read after `post`, when the table has assigned it.
    item.ID = table_.asInteger("ID");
    lastSave_ = table_.save();
    return item.ID;
}

// Closing and reopening gives an empty table in memory.
void TNetworkTable::ClearRows() {
    table_.close();
    table_.open();
}

int TNetworkTable::RowCount() {
    ensureOpen();
    return table_.recordCount();
}

void TNetworkTable::BuildTree(NetworkTree& tree) {
    ensureOpen();
    // Collected first: the rows are read in ID order (the table's index keeps them so).
    std::vector<TNetworkItem> domains, computers;
    // Both kinds are collected before any node is made, so a computer row is placed under its
    // workgroup even when it comes before that workgroup's row.
    for (table_.first(); !table_.eof(); table_.next()) {
        TNetworkItem item = itemOfCurrentRow(table_);
        if (item.TYPE == kNetNodeDomain)
            domains.push_back(std::move(item));
        else if (item.TYPE == kNetNodeComputer)
            computers.push_back(std::move(item));
    }
    for (const auto& domain : domains) {
        const NetworkTree::Node node = tree.AddNode(NetworkTree::kNoNode, domain.NAME, domain.STATE,
                                                    false, std::make_unique<TNetworkItem>(domain));
        // A computer whose PARID matches no workgroup row gets no node; address rows and rows of
        // any other TYPE are never shown.
        for (const auto& computer : computers)
            if (computer.PARID == domain.ID)
                tree.AddNode(node, computer.NAME, computer.STATE, true,
                             std::make_unique<TNetworkItem>(computer));
    }
}

} // namespace ferrisk
