// TFTPListItems: reads the UNIX long listing lines of an FTP folder into entries.
#include "network/ftp_list_items.h"

#include "base/ascii_case.h"
#include "base/split_list.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace ferrisk {
namespace {

// Largest value a date or time part is read as: far above any valid part (years end at 9999),
// so a longer run of digits still makes the date invalid instead of overflowing.
constexpr std::int64_t kDatePartCap = 100'000;

bool isDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A text of ASCII digits as a value up to `max`; nothing for any other text or a larger value.
// Signs are not accepted: no count or size in a listing is negative, and a negative size would
// upset the size filter and the run's total.
std::optional<std::int64_t> readCount(std::string_view text, std::int64_t max) {
    if (!isDigits(text))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A date or time part: `fallback` when the text is not a number; a number too large for any
// date or time is capped so that the date check refuses it.
int readDatePart(std::string_view text, int fallback) {
    if (!isDigits(text))
        return fallback;
    std::int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        if (value >= kDatePartCap)
            return static_cast<int>(kDatePartCap);
    }
    return static_cast<int>(value);
}

// JAN to DEC, letter case ignored, as 1 to 12; 0 for anything else.
int monthNumber(std::string_view text) {
    static constexpr std::array<std::string_view, 12> names = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsNoCaseAscii(text, names[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBlankLine(std::string_view line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

bool beginsWithTotal(std::string_view line) {
    static constexpr std::string_view total = "TOTAL";
    if (line.size() < total.size())
        return false;
    for (std::size_t i = 0; i < total.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != total[i])
            return false;
    }
    return true;
}

} // namespace

bool TFTPListItem::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

TFTPListItems::TFTPListItems() : TFTPListItems(Clock{}) {}

TFTPListItems::TFTPListItems(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return Now(); };
}

std::string TFTPListItems::NameFromLine(std::string_view line, std::size_t fieldsBefore) {
    // The name is the rest of the line after the date column and the one blank that follows it,
    // taken as it stands: "report  final.txt" and " lead.txt " keep their blanks, so that the
    // file fetched is the file listed and not a neighbour with fewer blanks.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::size_t at = 0;
    for (std::size_t field = 0; field < fieldsBefore; ++field) {
        while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ')
            ++at; // the blanks (and control characters) before the field
        while (at < line.size() && line[at] != ' ')
            ++at;
    }
    if (at < line.size())
        ++at; // the single blank between the date column and the name
    return std::string(line.substr(std::min(at, line.size())));
}

std::vector<std::string> TFTPListItems::SplitFields(std::string_view line) {
    const std::string trimmed = TrimBlanks(line);
    const std::string_view text = trimmed;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            // Empty pieces come from runs of blanks; a piece is trimmed only after this check.
            if (i > start)
                fields.push_back(TrimBlanks(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}

bool TFTPListItems::ParseUnixLine(TFTPListItem& entry) const {
    std::vector<std::string> f = SplitFields(entry.RawLine);

    // Some servers leave out the group column: eight fields with the month name where the size
    // would be. An empty group puts the remaining fields back in their usual places.
    const bool noGroup = f.size() == 8 && !f[4].empty() && isAsciiLetter(f[4][0]);
    if (noGroup)
        f.insert(f.begin() + 2, std::string());
    if (f.size() < 8)
        return false;

    TFTPListItem parsed;
    parsed.RawLine = entry.RawLine;

    const char kind = f[0].empty() ? '\0' : f[0][0];
    if (kind == 'D' || kind == 'd')
        parsed.ItemType = TFTPItemType::Folder;
    else if (kind == 'L' || kind == 'l')
        parsed.ItemType = TFTPItemType::Link;
    else
        parsed.ItemType = TFTPItemType::File;

    parsed.LinkCount = static_cast<std::int32_t>(
        readCount(f[1], std::numeric_limits<std::int32_t>::max()).value_or(0));
    parsed.Size = readCount(f[4], std::numeric_limits<std::int64_t>::max()).value_or(0);

    // The clock is read once per line, so one line never mixes two different days.
    const DateParts today = DecodeDate(clock_());

    const int month = monthNumber(f[5]);
    const int day = readDatePart(f[6], today.day);
    int year = today.year;
    int hour = 0;
    int minute = 0;
    const std::string& yearOrTime = f[7];
    if (const auto colon = yearOrTime.find(':'); colon != std::string::npos) {
        // Recent entries show the time of day instead of the year: they lie within the last
        // twelve months, so a month after the current one belongs to last year.
        hour = readDatePart(std::string_view(yearOrTime).substr(0, colon), 0);
        minute = readDatePart(std::string_view(yearOrTime).substr(colon + 1), 0);
        if (month > today.month)
            --year;
    } else {
        year = readDatePart(yearOrTime, today.year);
    }

    if (!IsValidDate(year, month, day) || hour > 23 || minute > 59)
        return false;
    parsed.ModifiedDate = EncodeDateTime({year, month, day}, {hour, minute, 0, 999});

    if (f.size() > 8)
        parsed.FileName = NameFromLine(entry.RawLine, noGroup ? 7 : 8);

    if (parsed.ItemType == TFTPItemType::Link) {
        static constexpr std::string_view arrow = " -> ";
        if (const auto at = parsed.FileName.find(arrow); at != std::string::npos) {
            parsed.LinkTarget = parsed.FileName.substr(at + arrow.size());
            parsed.FileName.resize(at);
        }
    }

    entry = std::move(parsed);
    return true;
}

bool TFTPListItems::IsListingNoise(std::string_view line, bool firstLine) {
    return (firstLine && beginsWithTotal(line)) || isBlankLine(line);
}

std::size_t TFTPListItems::ParseListing(const std::vector<std::string>& lines) {
    items_.clear();
    std::size_t failed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsListingNoise(line, i == 0))
            continue;
        TFTPListItem entry;
        entry.RawLine = line;
        // Only the UNIX long listing form exists. A line that does not parse is dropped on its
        // own: one odd line (a device entry, a server notice) must not cost the folder's other
        // entries.
        if (ParseUnixLine(entry))
            items_.push_back(std::move(entry));
        else
            ++failed;
    }
    return failed;
}

} // namespace ferrisk
