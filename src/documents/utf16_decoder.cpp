// Utf16Decoder: code units, surrogate pairs and the byte-order mark.
#include "documents/utf16_decoder.h"

#include "documents/utf8_append.h"

#include <algorithm>

namespace ferrisk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

bool Utf16Decoder::BigEndian(std::span<const char> head) {
    if (head.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(head[0]),
                   b1 = static_cast<unsigned char>(head[1]);
        if (b0 == 0xFE && b1 == 0xFF)
            return true;
        if (b0 == 0xFF && b1 == 0xFE)
            return false;
    }
    // Without a mark: ASCII-range characters have their NUL byte first in big-endian text.
    std::size_t evenNul = 0, oddNul = 0;
    // Without a mark, at most the first 128 bytes are scanned in pairs: "A\0B\0" has two NULs at
    // odd offsets and none at even ones, so it is little-endian; a tie, including an empty head,
    // is also little-endian.
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(head.size(), 128); i += 2) {
        evenNul += head[i] == '\0';
        oddNul += head[i + 1] == '\0';
    }
    return evenNul > oddNul;
}

void Utf16Decoder::unit(char16_t u, std::string& out) {
    // Only the very first unit may be a byte-order mark; a later U+FEFF is kept as a character.
    if (!started_) {
        started_ = true;
        if (u == 0xFEFF)
            return;
    }
    // A held high surrogate is either completed by this unit or replaced by U+FFFD, after which
    // the unit is decoded on its own.
    if (high_ != 0) {
        const char16_t high = high_;
        high_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendCodePoint(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                                     (u - 0xDC00));
            return;
        }
        AppendCodePoint(out, kReplacement);
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        high_ = u;
    else if (u >= 0xDC00 && u <= 0xDFFF)
        AppendCodePoint(out, kReplacement);
    else
        AppendCodePoint(out, u);
}

void Utf16Decoder::Feed(std::string_view bytes, std::string& out) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // A unit can straddle two Feed calls: its first byte waits in byte_.
        if (!haveByte_) {
            byte_ = b;
            haveByte_ = true;
            continue;
        }
        haveByte_ = false;
        const char16_t u = bigEndian_ ? static_cast<char16_t>(byte_ << 8 | b)
                                      : static_cast<char16_t>(b << 8 | byte_);
        unit(u, out);
    }
}

void Utf16Decoder::Finish(std::string& out) {
    // A held high half and a leftover odd byte together still give a single U+FFFD.
    if (high_ != 0 || haveByte_)
        AppendCodePoint(out, kReplacement);
    high_ = 0;
    haveByte_ = false;
}

} // namespace ferrisk
