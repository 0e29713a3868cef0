// The table set-up that every catalogue does when it is created: binary format, the ID column
// first, the catalogue's own columns, the index "Index1" on ID, and loading its file from the
// Database folder when that file exists.
#pragma once

#include "catalogues/catalog_table.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ferrisk {

/// One column of a catalogue table (ID is added by SetUpCatalogueTable and is not listed).
struct CatalogueColumn {
    std::string_view name;
    FieldType type = FieldType::String;
    int size = 0; ///< maximum characters of a String column
};

/// Defines `table` with ID (auto-increment, required) followed by `columns` in the given order,
/// adds "Index1" on ID, opens it, points it at TableFilePath(fileName) in the binary format with
/// the permission bits `mode`, and loads that file when it exists. Nothing is written.
LoadOutcome SetUpCatalogueTable(CatalogTable& table, std::string_view fileName,
                                std::initializer_list<CatalogueColumn> columns, mode_t mode = 0644);
/// The same with the columns in a list.
LoadOutcome SetUpCatalogueTable(CatalogTable& table, std::string_view fileName,
                                const std::vector<CatalogueColumn>& columns, mode_t mode = 0644);

/// The text a catalogue shows for a load outcome: empty when the file was read or did not exist,
/// otherwise which file could not be read, why, and where it was moved.
std::string LoadProblemText(const LoadOutcome& outcome, std::string_view filePath);

/// Every line followed by CR LF: the memo form of a list of lines.
std::string JoinMemoLines(const std::vector<std::string>& lines);
/// The lines of a memo, split at CR LF, CR or LF; a line break at the very end adds no empty
/// line, and an empty memo gives no lines.
std::vector<std::string> SplitMemoLines(std::string_view memo);

/// Upper-cases the letters a to z and nothing else: how catalogue names are compared.
std::string FoldAsciiLetters(std::string_view text);

} // namespace ferrisk
