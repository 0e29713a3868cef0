// Fuzz target: the FTP listing parser takes any server reply without crashing.
#include "network/ftp_list_items.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    lines.push_back(line);
    // A fixed clock keeps runs repeatable (the year rule of "hh:mm" dates reads it).
    ferrisk::TFTPListItems items([] { return ferrisk::EncodeDate(2026, 6, 15); });
    items.ParseListing(lines);
    for (const auto& item : items)
        (void)ferrisk::TFTPListItem::IsSafeEntryName(item.FileName);
    return 0;
}
