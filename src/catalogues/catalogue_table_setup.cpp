// Shared set-up of catalogue tables, the memo line form and the letter folding of name look-ups.
#include "catalogues/catalogue_table_setup.h"

#include "catalogues/data_folder.h"

namespace ferrisk {

LoadOutcome SetUpCatalogueTable(CatalogTable& table, std::string_view fileName,
                                std::initializer_list<CatalogueColumn> columns, mode_t mode) {
    return SetUpCatalogueTable(table, fileName, std::vector<CatalogueColumn>(columns), mode);
}

LoadOutcome SetUpCatalogueTable(CatalogTable& table, std::string_view fileName,
                                const std::vector<CatalogueColumn>& columns, mode_t mode) {
    table.setFormat(StreamFormat::Binary);
    table.clearFields();
    table.addField("ID", FieldType::AutoInc, 0, true);
    for (const CatalogueColumn& column : columns)
        table.addField(std::string(column.name), column.type, column.size);
    table.addIndex("Index1", {"ID"});
    table.open();
    table.setFileName(TableFilePath(fileName));
    table.setFileMode(mode);
    return table.load();
}

std::string LoadProblemText(const LoadOutcome& outcome, std::string_view filePath) {
    const std::string file(filePath);
    // The load's own message names the file, says what was wrong and where the file went, or
    // that it stays: it is told as it stands, so that nothing is said twice.
    if (!outcome.ok() && !outcome.message.empty())
        return outcome.message;
    const std::string why = outcome.message.empty() ? std::string() : " (" + outcome.message + ")";
    switch (outcome.kind) {
    case LoadOutcome::Loaded:
    case LoadOutcome::Missing:
        return {};
    case LoadOutcome::MovedAside:
        return "The table file " + file + " could not be read" + why + ". It was moved to " +
               outcome.movedTo + " and the list starts empty.";
    case LoadOutcome::Unreadable:
        return "The table file " + file + " could not be read" + why +
               ". It was left in place and will not be overwritten; the list starts empty.";
    }
    return {};
}

std::string JoinMemoLines(const std::vector<std::string>& lines) {
    std::string memo;
    for (const std::string& line : lines) {
        memo += line;
        memo += "\r\n";
    }
    return memo;
}

std::vector<std::string> SplitMemoLines(std::string_view memo) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < memo.size()) {
        const char c = memo[pos];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(memo.substr(start, pos - start));
            if (c == '\r' && pos + 1 < memo.size() && memo[pos + 1] == '\n')
                ++pos;
            start = pos + 1;
        }
        ++pos;
    }
    if (start < memo.size())
        lines.emplace_back(memo.substr(start));
    return lines;
}

std::string FoldAsciiLetters(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

} // namespace ferrisk
