// SplitList: cuts a text at ";" and "," into trimmed items.
#include "base/split_list.h"

namespace ferrisk {

std::string TrimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    // The byte is read as unsigned, so UTF-8 bytes (0x80 and above) count as text and are never
    // trimmed.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Running i up to the size itself emits the last piece. For example, "a; b," gives "a", "b",
    // "", and an empty text gives one empty item.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';' || text[i] == ',') {
            items.push_back(TrimBlanks(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return items;
}

} // namespace ferrisk
