// RtfTextFilter: the text of an RTF document, from its bytes as they arrive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// A small RTF tokenizer that keeps the text and drops the markup: control words and symbols,
/// and the groups that hold no text of the document (the font, colour and style tables, the
/// information group, pictures, objects, field instructions and every group marked \*).
/// \par, \line and \row end a line, \tab and \cell give a tab, \'hh bytes are read in Windows
/// code page 1252 and \uN characters in Unicode (their fallback characters are skipped).
/// Bytes are fed in pieces of any size; the text comes out in UTF-8.
class RtfTextFilter {
public:
    /// Reads `bytes` and appends their text to `out`.
    void Feed(std::string_view bytes, std::string& out);

    /// Ends the data: a control word cut off by the end counts.
    void Finish(std::string& out);

    /// Groups nested deeper than this are read as if they were at this depth: a hostile file
    /// cannot make the filter keep a state per level without bound.
    static constexpr std::size_t kMaxDepth = 256;

private:
    enum class State { Text, Backslash, Word, Number, Hex1, Hex2, Binary };
    struct Group {
        bool skip = false;   ///< the group's text is dropped
        int unicodeSkip = 1; ///< \ucN: fallback characters after each \uN
    };

    void text(unsigned char c, std::string& out);
    void controlWord(std::string& out);
    void unicode(std::int32_t code, std::string& out);

    State state_ = State::Text;
    Group group_;
    std::vector<Group> outer_;
    std::size_t extraDepth_ = 0; // levels opened beyond kMaxDepth
    std::string word_;
    std::string number_;
    int hex_ = 0;
    int fallbackLeft_ = 0;        // fallback characters still to skip after \uN
    std::int64_t binaryLeft_ = 0; // bytes of \binN data still to skip
    char32_t highSurrogate_ = 0;  // the first half of a pair given as two \uN
};

} // namespace ferrisk
