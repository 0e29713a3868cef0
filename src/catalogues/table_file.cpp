// Loading and saving CatalogTable files: format dispatch, mapping the file's columns onto the
// table's own, and the rule that a file which cannot be read is moved aside, never overwritten.
#include "catalogues/atomic_file.h"
#include "catalogues/catalog_table.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/table_problems.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace ferrisk {
namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string asideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = path + ".unreadable-" + stamp;
    // Never replace an earlier copy moved aside in the same second.
    for (int n = 2; fileExists(target); ++n)
        target = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    return target;
}

} // namespace

std::string CatalogTable::toBytes(StreamFormat format) const {
    return format == StreamFormat::Binary ? encodeBinary() : encodeCsv();
}

Status CatalogTable::fromBytes(const std::string& bytes, StreamFormat format) {
    CatalogTable parsed;
    const Status s = format == StreamFormat::Binary ? parsed.decodeBinary(bytes)
                                                    : parsed.decodeCsv(bytes, fields_);
    if (!s)
        return s;
    adopt(std::move(parsed));
    return Status::Ok();
}

void CatalogTable::adopt(CatalogTable&& parsed) {
    if (fields_.empty()) {
        fields_ = parsed.fields_;
        indexes_ = parsed.indexes_;
    }
    // The table's own columns rule: the file's columns are matched by name, columns the file
    // lacks stay null and columns the table does not know are left out.
    std::vector<int> sourceOf(fields_.size(), -1);
    for (std::size_t c = 0; c < fields_.size(); ++c)
        sourceOf[c] = parsed.fieldIndex(fields_[c].name);
    open();
    rows_.reserve(parsed.rows_.size());
    for (auto& source : parsed.rows_) {
        Row row(fields_.size());
        for (std::size_t c = 0; c < fields_.size(); ++c)
            if (sourceOf[c] >= 0)
                row[c] = ConvertFieldValue(fields_[c],
                                           std::move(source[static_cast<std::size_t>(sourceOf[c])]));
        noteId(row);
        rows_.push_back(std::move(row));
    }
    // A file that remembers a higher ID than its rows hold had its last rows deleted.
    lastId_ = std::max(lastId_, parsed.lastId_);
    sortRows();
    first();
}

Status CatalogTable::loadFrom(const std::string& path, StreamFormat format) {
    std::string bytes;
    if (Status s = ReadWholeFile(path, bytes); !s)
        return s;
    if (Status s = fromBytes(bytes, format); !s)
        return Status::Error("Cannot read table file \"" + path + "\": " + s.message());
    return Status::Ok();
}

Status CatalogTable::saveTo(const std::string& path, StreamFormat format) const {
    return WriteFileAtomically(path, toBytes(format), fileMode_);
}

LoadOutcome CatalogTable::load() {
    LoadOutcome outcome;
    blockedSave_.clear();
    if (!isOpen())
        open();
    if (!fileExists(fileName_)) {
        open();
        outcome.kind = LoadOutcome::Missing;
        return outcome;
    }
    const Status s = loadFrom(fileName_, format_);
    if (s) {
        outcome.kind = LoadOutcome::Loaded;
        return outcome;
    }
    open(); // whatever was read before the failure is dropped
    const std::string target = asideName(fileName_);
    if (::rename(fileName_.c_str(), target.c_str()) == 0) {
        outcome.kind = LoadOutcome::MovedAside;
        outcome.movedTo = target;
        outcome.message = s.message() + ". It was moved aside as \"" + target +
                          "\" and an empty table is used.";
    } else {
        outcome.kind = LoadOutcome::Unreadable;
        outcome.message = s.message() + ". It could not be moved aside (" +
                          std::strerror(errno) + "), so it will not be overwritten.";
        blockedSave_ = outcome.message;
    }
    // Whoever loaded it, the user is to hear of it once (see table_problems.h).
    NoteTableProblem(LoadProblemText(outcome, fileName_));
    return outcome;
}

Status CatalogTable::save() const {
    if (!blockedSave_.empty())
        return Status::Error("Not saving \"" + fileName_ +
                             "\": the file there could not be read earlier and is kept as it is.");
    return saveTo(fileName_, format_);
}

} // namespace ferrisk
