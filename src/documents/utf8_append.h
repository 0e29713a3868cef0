// AppendCodePoint: one Unicode code point written as UTF-8 (ICU's macro, without a library call).
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

namespace ferrisk {

/// Appends the UTF-8 bytes of `c` (at most U+10FFFF, not a surrogate) to `out`.
inline void AppendCodePoint(std::string& out, char32_t c) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(bytes, static_cast<std::size_t>(length));
}

} // namespace ferrisk
