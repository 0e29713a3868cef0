// Tests of the RTF text filter and the UTF-16 decoder on their own: tables of inputs, each fed
// whole and byte by byte.
#include "documents/rtf_text_filter.h"
#include "documents/utf16_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace ferrisk {
namespace {

std::string RtfText(std::string_view rtf, std::size_t piece) {
    RtfTextFilter filter;
    std::string out;
    for (std::size_t i = 0; i < rtf.size(); i += piece)
        filter.Feed(rtf.substr(i, piece), out);
    filter.Finish(out);
    return out;
}

TEST(RtfTextFilterTest, KeepsTheTextAndDropsTheMarkup) {
    struct Case {
        std::string_view rtf;
        std::string_view text;
    };
    const Case cases[] = {
        {R"({\rtf1 Hello\par World})", "Hello\nWorld"},
        {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1;}{\stylesheet{Normal;}}Body})", "Body"},
        {R"({\rtf1{\info{\title Secret title}}Text})", "Text"},
        {R"({\rtf1{\*\unknowndest hidden {nested hidden}}shown})", "shown"},
        {R"({\rtf1 a\tab b\cell c\row d\line e})", "a\tb\tc\nd\ne"},
        {R"({\rtf1 caf\'e9 \'80 \'93x\'94})", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        // \uN with its fallback skipped; \uc2 skips two fallback characters; \uc0 none.
        {R"({\rtf1 \u8364?x {\uc2\u8364\'80\'80y} {\uc0\u8364 z}})",
         "\xE2\x82\xACx \xE2\x82\xACy \xE2\x82\xACz"},
        // Characters above 32767 are negative; a surrogate pair gives one character.
        {R"({\rtf1 \u-4064?\u-10179?\u-8704?!})", "\xEF\x80\xA0\xF0\x9F\x98\x80!"},
        {R"({\rtf1 a\{b\}c\\d\~e\_f})", "a{b}c\\d e-f"},
        // Line breaks in the source are not text; \<newline> is a paragraph.
        {"{\\rtf1 nar\r\nwhal\\\nnext}", "narwhal\nnext"},
        // \bin data is skipped whatever its bytes, braces and backslashes included.
        {"{\\rtf1 a\\bin5 {}\\\\}b}", "ab"},
        {"{\\rtf1 a\\bin3{}x b}", "a b"},
        {R"({\rtf1{\pict\pngblip 89504e47}after})", "after"},
        {R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})",
         "\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2"},
        // Damaged input: unbalanced braces, a cut escape, an endless number, a bare word.
        {"}}}text{{", "text"},
        {R"({\rtf1 a\'zzb})", "azb"},
        {R"({\rtf1 a\fs99999999999999999999 b})", "ab"},
        {R"({\rtf1 end\par)", "end\n"},
    };
    for (const Case& c : cases)
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1}})
            EXPECT_EQ(RtfText(c.rtf, piece), c.text) << c.rtf << " in pieces of " << piece;
}

// Ten thousand open groups and then text: the skip state of the outer group holds, and the
// filter's memory stays bounded by kMaxDepth.
TEST(RtfTextFilterTest, DeepNestingKeepsTheStateOfTheOuterGroups) {
    std::string rtf = R"({\rtf1{\fonttbl )";
    rtf += std::string(10000, '{') + "hidden" + std::string(10000, '}') + "}shown}";
    EXPECT_EQ(RtfText(rtf, 4096), "shown");
    std::string visible =
        "{\\rtf1 " + std::string(10000, '{') + "deep" + std::string(10000, '}') + "}";
    EXPECT_EQ(RtfText(visible, 4096), "deep");
}

std::string Utf16Text(std::string_view bytes, bool bigEndian, std::size_t piece) {
    Utf16Decoder decoder(bigEndian);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        decoder.Feed(bytes.substr(i, piece), out);
    decoder.Finish(out);
    return out;
}

TEST(Utf16DecoderTest, DecodesBothByteOrdersInAnyPieces) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        bool bigEndian;
        std::string_view text;
    };
    const Case cases[] = {
        {"\xFF\xFEh\0i\0"sv, false, "hi"},
        {"\xFE\xFF\0h\0i"sv, true, "hi"},
        {"h\0i\0"sv, false, "hi"},
        {"\xE9\0\xAC\x20"sv, false, "\xC3\xA9\xE2\x82\xAC"},
        // A surrogate pair, and unpaired halves that become U+FFFD.
        {"\x3D\xD8\x00\xDE"sv, false, "\xF0\x9F\x98\x80"},
        {"\x3D\xD8h\0"sv, false, "\xEF\xBF\xBDh"},
        {"\x00\xDEh\0"sv, false, "\xEF\xBF\xBDh"},
        {"h\0\x3D\xD8"sv, false, "h\xEF\xBF\xBD"},
        // An odd byte at the end is a character cut off.
        {"h\0i"sv, false, "h\xEF\xBF\xBD"},
        // Only a mark at the very start is dropped.
        {"h\0\xFF\xFE"sv, false, "h\xEF\xBB\xBF"},
    };
    for (const Case& c : cases)
        for (const std::size_t piece : {std::size_t{64}, std::size_t{1}, std::size_t{3}})
            EXPECT_EQ(Utf16Text(c.bytes, c.bigEndian, piece), c.text)
                << testing::PrintToString(std::string(c.bytes)) << " in pieces of " << piece;
}

TEST(Utf16DecoderTest, FindsTheByteOrderOfTheFirstBytes) {
    using namespace std::string_view_literals;
    EXPECT_FALSE(Utf16Decoder::BigEndian(std::span<const char>("\xFF\xFE\0h"sv)));
    EXPECT_TRUE(Utf16Decoder::BigEndian(std::span<const char>("\xFE\xFFh\0"sv)));
    EXPECT_FALSE(Utf16Decoder::BigEndian(std::span<const char>("h\0e\0l\0"sv)));
    EXPECT_TRUE(Utf16Decoder::BigEndian(std::span<const char>("\0h\0e\0l"sv)));
}

} // namespace
} // namespace ferrisk
