// TNetworkTable: the store of the network tree's workgroups and computers, "networktable.tbl"
// in the Database folder, so the tree's top levels come back without walking the network.
#pragma once

#include "catalogues/catalog_table.h"
#include "network/network_item.h"
#include "network/network_tree.h"

#include <map>
#include <string>
#include <string_view>

namespace ferrisk {

/// Workgroup rows (TYPE 6, STATE 1, PARID 0) and computer rows (TYPE 4, STATE 2, PARID the
/// workgroup's ID), in ID order. Each tree window keeps one; all of them share the file.
class TNetworkTable {
public:
    /// The file's name in the Database folder.
    static constexpr std::string_view kFileName = "networktable.tbl";

    /// Sets up the table and loads networktable.tbl when it exists.
    TNetworkTable();
    TNetworkTable(const TNetworkTable&) = delete;
    TNetworkTable& operator=(const TNetworkTable&) = delete;

    /// Empty when the file was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return loadProblem_; }

    /// Appends a row with the item's PARID, NAME, PATH, TYPE and STATE, writes the whole file,
    /// stores the new row's ID in `item.ID` and returns it.
    std::int32_t AddRow(TNetworkItem& item);
    /// Empties the table in memory; the file keeps its rows until the next AddRow.
    void ClearRows();
    /// Number of rows.
    int RowCount();
    /// Adds the stored workgroups as top-level nodes and, below each, its computers (captioned
    /// "\\COMPUTER" as stored), both in ID order.
    void BuildTree(NetworkTree& tree);
    /// The computers' addresses of the stored address rows (kNetRowAddress), read from the
    /// file as it is now without changing it: computer name without its "\\" (upper case)
    /// to its first stored IPv4 address.
    static std::map<std::string, std::string> StoredAddresses();
    /// The outcome of the latest write of the file.
    const Status& LastSave() const { return lastSave_; }

private:
    void ensureOpen();

    CatalogTable table_;
    std::string loadProblem_;
    Status lastSave_;
};

} // namespace ferrisk
