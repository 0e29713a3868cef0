// RtfTextFilter: a byte-at-a-time state machine over RTF's groups, control words and text.
#include "documents/rtf_text_filter.h"

#include "base/hex_digit.h"
#include "documents/utf8_append.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ferrisk {

namespace {

// Groups that hold no text of the document.
constexpr std::array<std::string_view, 22> kSkippedDestinations{
    "fonttbl",   "colortbl",  "stylesheet", "info",       "pict",
    "object",    "themedata", "datastore",  "listtable",  "listoverridetable",
    "rsidtbl",   "generator", "xmlnstbl",   "mmathPr",    "latentstyles",
    "fldinst",   "filetbl",   "revtbl",     "nonshppict", "objdata",
    "bkmkstart", "bkmkend"};

// Windows code page 1252 at 0x80..0x9F (0 where the code page has no character); the other
// bytes are the Latin-1 characters of the same number.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

void RtfTextFilter::text(unsigned char c, std::string& out) {
    if (fallbackLeft_ > 0) {
        --fallbackLeft_;
        return;
    }
    if (group_.skip)
        return;
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    // Bytes 0x80..0x9F go through the table and a 0 entry is dropped; bytes from 0xA0 up are their
    // own code point, so 0xE9 becomes U+00E9, two UTF-8 bytes.
    const char32_t code = c < 0xA0 ? kCp1252High[c - 0x80] : c;
    if (code != 0)
        AppendCodePoint(out, code);
}

void RtfTextFilter::unicode(std::int32_t value, std::string& out) {
    // \uN is a signed 16-bit number: characters above 32767 are written negative.
    const char32_t code = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
    // Set even inside a skipped group, so the bytes that follow are consumed there as well.
    fallbackLeft_ = group_.unicodeSkip;
    if (group_.skip)
        return;
    if (code >= 0xD800 && code <= 0xDBFF) {
        highSurrogate_ = code;
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        if (highSurrogate_ != 0)
            AppendCodePoint(out, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (code - 0xDC00));
        highSurrogate_ = 0;
        return;
    }
    highSurrogate_ = 0;
    AppendCodePoint(out, code);
}

void RtfTextFilter::controlWord(std::string& out) {
    const bool hasNumber = !number_.empty() && number_ != "-";
    long long number = 0;
    if (hasNumber)
        number = std::stoll(number_); // at most 10 digits and a sign: always in range
    const std::string_view word = word_;
    // The flag marks the current group, and groups opened inside inherit it through the copy
    // pushed on '{': in {\fonttbl{\f0 Arial;}} nothing is written.
    if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
        kSkippedDestinations.end()) {
        group_.skip = true;
    } else if (word == "par" || word == "line" || word == "row" || word == "sect" ||
               word == "page") {
        if (!group_.skip)
            out += '\n';
    } else if (word == "tab" || word == "cell") {
        if (!group_.skip)
            out += '\t';
    } else if (word == "u" && hasNumber) {
        // The clamp keeps the cast within 16 bits plus sign, the range unicode folds into
        // 0..65535.
        unicode(static_cast<std::int32_t>(std::clamp<long long>(number, -32768, 65535)), out);
    } else if (word == "uc" && hasNumber) {
        group_.unicodeSkip = static_cast<int>(std::clamp<long long>(number, 0, 16));
    } else if (word == "bin" && hasNumber && number > 0) {
        binaryLeft_ = number;
        state_ = State::Binary;
    } else if (!group_.skip) {
        if (word == "emdash")
            AppendCodePoint(out, 0x2014);
        else if (word == "endash")
            AppendCodePoint(out, 0x2013);
        else if (word == "lquote" || word == "rquote")
            AppendCodePoint(out, word == "lquote" ? 0x2018 : 0x2019);
        else if (word == "ldblquote" || word == "rdblquote")
            AppendCodePoint(out, word == "ldblquote" ? 0x201C : 0x201D);
        else if (word == "bullet")
            AppendCodePoint(out, 0x2022);
    }
    word_.clear();
    number_.clear();
}

// Only a cut-off control word is completed; other pending states are left as they are.
void RtfTextFilter::Finish(std::string& out) {
    if (state_ == State::Word || state_ == State::Number) {
        state_ = State::Text;
        controlWord(out);
    }
}

void RtfTextFilter::Feed(std::string_view bytes, std::string& out) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (state_) {
        case State::Binary:
            // Raw bytes of a \bin: skipped in one step.
            {
                // n is at least 1, since Binary is only entered with binaryLeft_ > 0 and i < size
                // here; with the loop's ++i the next byte read is the one after the skipped run,
                // and a count longer than the piece carries over to the next Feed.
                const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
                    binaryLeft_, static_cast<std::int64_t>(bytes.size() - i)));
                binaryLeft_ -= static_cast<std::int64_t>(n);
                i += n - 1;
                if (binaryLeft_ == 0)
                    state_ = State::Text;
            }
            break;
        case State::Word:
            // A word stops growing at 32 letters; a further letter ends the word and is read again
            // as text.
            if (std::isalpha(c) && word_.size() < 32) {
                word_ += static_cast<char>(c);
                break;
            }
            if ((std::isdigit(c) || c == '-') && word_.size() <= 32) {
                number_ += static_cast<char>(c);
                state_ = State::Number;
                break;
            }
            state_ = State::Text;
            controlWord(out);
            // A single space is the word's delimiter and is consumed; any other byte, such as '\'
            // or '}', is handled again in Text state.
            if (c != ' ')
                --i; // the byte after the word is read again as text
            break;
        case State::Number:
            if (std::isdigit(c)) {
                if (number_.size() < 10) // longer numbers are cut: they mean nothing to us
                    number_ += static_cast<char>(c);
                break;
            }
            state_ = State::Text;
            controlWord(out);
            if (c != ' ')
                --i; // read again as text, or as the first byte of \bin data
            break;
        case State::Backslash:
            state_ = State::Text;
            if (std::isalpha(c)) {
                word_.assign(1, static_cast<char>(c));
                state_ = State::Word;
            } else if (c == '\'') {
                state_ = State::Hex1;
            } else if (c == '*') {
                group_.skip = true; // an optional destination: none of them holds text we read
            } else if (c == '{' || c == '}' || c == '\\') {
                text(c, out);
            } else if (c == '~') {
                text(' ', out);
            } else if (c == '_') {
                text('-', out);
            } else if (c == '\n' || c == '\r') {
                if (!group_.skip)
                    out += '\n';
            }
            break;
        case State::Hex1:
            // A byte that is not a hex digit ends the escape with no output.
            hex_ = HexDigitValue(static_cast<char>(c));
            state_ = hex_ < 0 ? State::Text : State::Hex2;
            break;
        case State::Hex2: {
            const int low = HexDigitValue(static_cast<char>(c));
            state_ = State::Text;
            if (low >= 0)
                text(static_cast<unsigned char>(hex_ * 16 + low), out);
            break;
        }
        case State::Text:
            if (c == '\\') {
                state_ = State::Backslash;
            } else if (c == '{') {
                if (outer_.size() < kMaxDepth)
                    outer_.push_back(group_);
                else
                    ++extraDepth_;
                fallbackLeft_ = 0;
            } else if (c == '}') {
                // Levels past kMaxDepth are closed first; a '}' with nothing open is ignored.
                if (extraDepth_ > 0) {
                    --extraDepth_;
                } else if (!outer_.empty()) {
                    group_ = outer_.back();
                    outer_.pop_back();
                }
                fallbackLeft_ = 0;
            } else if (c != '\r' && c != '\n' && c != '\0') {
                text(c, out);
            }
            break;
        }
    }
}

} // namespace ferrisk
