// The results table layout and the text forms of attributes and sizes.
#include "engine/results/results_table.h"

#include <cmath>

namespace ferrisk {

void DefineResultsTable(CatalogTable& table) {
    table.clearFields();
    table.addField("ID", FieldType::AutoInc, 0, true);
    table.addField("Filename", FieldType::String, 0); // no limit
    table.addField("Size", FieldType::LargeInt);
    table.addField("ADate", FieldType::Date);
    table.addField("ATime", FieldType::Time);
    table.addField("Attr", FieldType::String, 10);
    table.addField("Relevancy", FieldType::String, 255);
    table.addIndex("Index1", {"ID"});
    table.setFormat(StreamFormat::Csv);
    table.open();
}

ItemLocation LocationOf(const ResultRow& row) {
    if (row.entries.empty())
        return {row.filename, {}};
    return {row.archive, row.entries};
}

std::string AttrText(std::uint32_t word) {
    switch (word) {
    case 1:
        return "R";
    case 2:
        return "H";
    case 3:
        return "HR";
    case 4:
        return "S";
    case 5:
        return "RS";
    case 6:
        return "HS";
    case 7:
        return "RHS";
    case 32:
        return "A";
    case 33:
        return "AR";
    case 34:
        return "AH";
    case 35:
        return "AHR";
    case 36:
        return "AS";
    case 37:
        return "ASR";
    case 38:
        return "AHS";
    case 39:
        return "AHRS";
    default:
        return "";
    }
}

std::string SizeText(std::int64_t bytes) {
    constexpr std::int64_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;
    // Whole units, a half rounded to the even neighbour.
    auto units = [bytes](std::int64_t unit) {
        return std::to_string(static_cast<std::int64_t>(
            std::nearbyint(static_cast<double>(bytes) / static_cast<double>(unit))));
    };
    if (bytes < KB)
        return std::to_string(bytes);
    if (bytes < MB)
        return units(KB) + " KB";
    if (bytes < GB)
        return units(MB) + " MB";
    return units(GB) + " GB";
}

TDateTime TimeOfDay(TDateTime value) { return TimeOfToSeconds(value); }

TDateTime TwoSecondResolution(TDateTime value) {
    DateParts d = DecodeDate(value);
    TimeParts t = DecodeTime(value);
    t.second -= t.second % 2;
    t.millisecond = 0;
    return EncodeDateTime(d, t);
}

} // namespace ferrisk
