// Letter case of ASCII texts: host, share and month names, file extensions and keys that are
// compared without regard to case. Bytes outside a-z and A-Z (UTF-8 sequences too) are kept as
// they are, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrisk {

/// `c` made A-Z when it is a-z.
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `c` made a-z when it is A-Z.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with a-z made A-Z.
inline std::string AsciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = AsciiUpper(c);
    return result;
}

/// `text` with A-Z made a-z.
inline std::string AsciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = AsciiLower(c);
    return result;
}

/// Whether `a` and `b` are the same text when a-z and A-Z are taken as one.
constexpr bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace ferrisk
