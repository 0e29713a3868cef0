// StoredTable: a CatalogTable kept in the CSV table layout, with its folder and file name held
// apart and joined whenever it loads or saves (the task store).
#pragma once

#include "catalogues/catalog_table.h"

#include <string>

namespace ferrisk {

class StoredTable : public CatalogTable {
public:
    StoredTable() { setFormat(StreamFormat::Csv); }

    void setPath(std::string folder) { folder_ = std::move(folder); }
    const std::string& path() const { return folder_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    /// Loads folder/name (CSV layout) when the file exists.
    LoadOutcome Load() {
        setFileName(joined());
        return load();
    }
    /// Writes folder/name (CSV layout), atomically.
    Status Save() {
        setFileName(joined());
        return save();
    }

private:
    std::string joined() const { return folder_.empty() ? name_ : folder_ + "/" + name_; }

    std::string folder_;
    std::string name_;
};

} // namespace ferrisk
