// UTF-8 decoding and the case folding used by the case-insensitive matching of names and file
// contents: letters are folded only when their folded form has the same UTF-8 length, and bytes
// that are not valid UTF-8 stay as they are, so byte offsets are the same before and after.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrisk {

/// How the bytes at a position read as UTF-8.
enum class Utf8Status {
    Valid,     ///< a complete, well-formed character
    Invalid,   ///< the byte at the position starts no well-formed character
    Truncated, ///< a well-formed start that the end of the bytes cuts off
};

/// One decoded character: its code point and its length in bytes. For Invalid the length is 1
/// and the code is the byte's value; for Truncated the length is the number of bytes present.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;
    Utf8Status status = Utf8Status::Invalid;
};

/// Decodes the character starting at `bytes[pos]` (pos < bytes.size()). Overlong forms,
/// surrogates and values above U+10FFFF are Invalid.
Utf8Char DecodeUtf8(std::string_view bytes, std::size_t pos);

/// Length in bytes of the UTF-8 form of a code point.
std::size_t Utf8Length(char32_t c);

/// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

/// The simple case folding of `c` when its UTF-8 form is as long as that of `c`, else `c` itself
/// (the Kelvin sign, whose folding "k" is shorter, is left alone).
char32_t FoldKeepingLength(char32_t c);

/// Appends the folded form of `bytes` to `out`, byte for byte the same length. With `final`
/// false a character cut off at the end is not folded: the call returns how many bytes it
/// consumed, and the caller passes the rest again in front of the next bytes. With `final` true
/// every byte is consumed (a cut-off character is copied unchanged).
std::size_t FoldUtf8Prefix(std::string_view bytes, std::string& out, bool final);

/// The folded form of a whole text, as long as the text.
std::string FoldUtf8(std::string_view bytes);

} // namespace ferrisk
