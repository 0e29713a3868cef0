// Utf16Decoder: UTF-16 text, little- or big-endian, turned into UTF-8 piece by piece.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ferrisk {

/// Decodes UTF-16 bytes fed in pieces of any size (a piece may end inside a character). A
/// byte-order mark at the start is dropped; unpaired surrogates become U+FFFD.
class Utf16Decoder {
public:
    /// The byte order of UTF-16 text that starts with `head`: from its byte-order mark, else
    /// from which byte of its first characters is NUL (ASCII-range text). True: big-endian.
    static bool BigEndian(std::span<const char> head);

    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    /// Appends the UTF-8 of the complete characters in the bytes fed so far to `out`.
    void Feed(std::string_view bytes, std::string& out);
    /// Appends U+FFFD for a character cut off at the end of the data.
    void Finish(std::string& out);

private:
    void unit(char16_t u, std::string& out);

    bool bigEndian_;
    bool started_ = false;  // the first unit (a possible byte-order mark) has been seen
    bool haveByte_ = false; // one byte of a unit is waiting for the other
    unsigned char byte_ = 0;
    char16_t high_ = 0; // a high surrogate waiting for its low half
};

} // namespace ferrisk
