// The words of a text as the fuzzy similarity reads them: a plain loop that decodes and folds
// every character (ForEachWord), and a fast one for the fuzzy relevancy (ScanWords) that finds
// the words of ASCII text sixty-four bytes at a time and hands each short ASCII word over as
// its folded bytes packed into two numbers. Both give the same words in the same order.
#pragma once

#include "base/char_tables.h"
#include "base/utf8_fold.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ferrisk {

namespace word_scan_detail {

struct DecodedChar {
    char32_t code;
    std::size_t length;
};

// One character of a text; a byte that is not valid UTF-8 stands for its Latin-1 character.
inline DecodedChar NextChar(std::string_view text, std::size_t pos) {
    const Utf8Char c = DecodeUtf8(text, pos);
    if (c.status == Utf8Status::Valid)
        return {c.code, c.length};
    return {static_cast<unsigned char>(text[pos]), 1};
}

// ASCII bytes, the bulk of most texts, are classified and folded by one small table instead of
// a UTF-8 decode and two look-ups in the large tables.
struct AsciiChars {
    bool word[128];
    char32_t folded[128];
    AsciiChars() {
        for (char32_t c = 0; c < 128; ++c) {
            word[c] = IsWordChar(c);
            folded[c] = FoldChar(c);
        }
    }
};

inline const AsciiChars& Ascii() {
    static const AsciiChars table;
    return table;
}

inline bool WordCharAt(std::string_view text, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte < 0x80 ? Ascii().word[byte] : IsWordChar(NextChar(text, pos).code);
}

} // namespace word_scan_detail

/// Longest word handed to a ScanWords sink as packed bytes.
inline constexpr std::size_t kPackedWordMax = 16;

/// Calls `onWord(folded characters, hash of them, byte offset, byte length)` for each word of
/// `text`, in order. A word is a maximal run of letters and decimal digits; an apostrophe between
/// two characters of a word belongs to it. Bytes that are not valid UTF-8 are read as the
/// Latin-1 characters of the same value.
template <class OnWord> void ForEachWord(std::string_view text, OnWord&& onWord) {
    using namespace word_scan_detail;
    const AsciiChars& ascii = Ascii();
    std::u32string word;
    word.reserve(64);
    std::uint64_t hash = 0;
    std::size_t wordStart = 0;
    std::size_t pos = 0;
    auto add = [&](char32_t c) {
        word.push_back(c);
        hash = hash * 31 + c; // cheap to chain; equal hashes are compared in full anyway
    };
    auto flush = [&](std::size_t end) {
        if (!word.empty()) {
            onWord(std::u32string_view(word), hash, wordStart, end - wordStart);
            word.clear();
        }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (pos < size) {
        const auto byte = bytes[pos];
        if (byte < 0x80 && ascii.word[byte]) {
            // A run of ASCII word characters: folded and hashed in one tight loop into room
            // made for it at once.
            if (word.empty()) {
                wordStart = pos;
                hash = 0;
            }
            std::size_t end = pos + 1;
            while (end < size && bytes[end] < 0x80 && ascii.word[bytes[end]])
                ++end;
            const std::size_t old = word.size();
            word.resize(old + (end - pos));
            char32_t* out = word.data() + old;
            for (std::size_t k = pos; k < end; ++k) {
                const char32_t c = ascii.folded[bytes[k]];
                *out++ = c;
                hash = hash * 31 + c;
            }
            pos = end;
            continue;
        }
        char32_t code;
        std::size_t length = 1;
        bool isWord;
        if (byte < 0x80) {
            code = byte;
            isWord = ascii.word[byte];
        } else {
            const DecodedChar c = NextChar(text, pos);
            code = c.code;
            length = c.length;
            isWord = IsWordChar(code);
        }
        if (isWord) {
            if (word.empty()) {
                wordStart = pos;
                hash = 0;
            }
            add(byte < 0x80 ? ascii.folded[byte] : FoldChar(code));
        } else if (code == U'\'' && !word.empty() && pos + length < text.size() &&
                   WordCharAt(text, pos + length)) {
            add(U'\'');
        } else {
            flush(pos);
        }
        pos += length;
    }
    flush(pos);
}

/// Packs a folded word of at most kPackedWordMax ASCII characters into two numbers, one byte a
/// character from the lowest byte of `lo` on (words hold no NUL, so words of different lengths
/// differ). False for any other word.
inline bool PackWord(std::u32string_view word, std::uint64_t& lo, std::uint64_t& hi) {
    if (word.size() > kPackedWordMax)
        return false;
    std::uint64_t part[2] = {0, 0};
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (word[k] >= 0x80)
            return false;
        part[k / 8] |= static_cast<std::uint64_t>(word[k]) << (8 * (k % 8));
    }
    lo = part[0];
    hi = part[1];
    return true;
}

/// The characters of a packed word (see PackWord); returns how many.
inline std::size_t UnpackWord(std::uint64_t lo, std::uint64_t hi, char32_t* out) {
    std::size_t n = 0;
    for (const std::uint64_t part : {lo, hi})
        for (int k = 0; k < 8; ++k) {
            const auto c = static_cast<char32_t>((part >> (8 * k)) & 0xFF);
            if (c == 0)
                return n;
            out[n++] = c;
        }
    return n;
}

namespace word_scan_detail {

// Bit k of `run` is set when byte k of the 64 bytes at `p` may belong to a word (an ASCII letter
// or digit, an apostrophe, or any byte of 0x80 or more); bit k of `special` when it is an
// apostrophe or a byte of 0x80 or more. Every other byte ends a word, whatever is around it.
inline void ClassifyBlock(const unsigned char* p, std::uint64_t& run, std::uint64_t& special) {
#ifdef __SSE2__
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i toLetters = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i lettersBelow = _mm_set1_epi8(static_cast<char>(0x80 + 26));
    const __m128i toDigits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i digitsBelow = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    const __m128i apostrophe = _mm_set1_epi8('\'');
    run = 0;
    special = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        // Shifted so that the wanted range starts at -128: one signed comparison tests it.
        const __m128i letter = _mm_cmplt_epi8(
            _mm_add_epi8(_mm_or_si128(v, caseBit), toLetters), lettersBelow);
        const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, toDigits), digitsBelow);
        const __m128i quote = _mm_cmpeq_epi8(v, apostrophe);
        const auto high = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
        const auto alnum = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, digit))));
        const auto quotes =
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(quote)));
        run |= (alnum | quotes | high) << (16 * part);
        special |= (quotes | high) << (16 * part);
    }
#else
    run = 0;
    special = 0;
    for (int k = 0; k < 64; ++k) {
        const unsigned char b = p[k];
        const unsigned char lower = b | 0x20;
        const bool alnum = (lower >= 'a' && lower <= 'z') || (b >= '0' && b <= '9');
        const bool odd = b == '\'' || b >= 0x80;
        if (alnum || odd)
            run |= std::uint64_t{1} << k;
        if (odd)
            special |= std::uint64_t{1} << k;
    }
#endif
}

inline std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace word_scan_detail

/// The words of `text`, the same as ForEachWord gives, handed to `sink`:
/// - `sink.Wants(n)`: whether a word of `n` characters is of any use (asked first; a word it
///   refuses is not folded);
/// - `sink.Packed(lo, hi, n)`: a word of at most kPackedWordMax ASCII characters, folded and
///   packed as PackWord packs it;
/// - `sink.Chars(word, hash)`: any other word, as ForEachWord gives it;
/// - `sink.Stopped()`: asked every 64 bytes; true ends the scan.
///
/// The text is read in blocks of 64 bytes whose bytes are classified at once. A stretch of bytes
/// between two bytes that always end words (ASCII bytes other than letters, digits and the
/// apostrophe) is, in most text, one word of ASCII letters and digits: it is packed straight
/// from the text. A stretch with an apostrophe or a byte of 0x80 or more is read by
/// ForEachWord, which decides what its words are.
template <class Sink> void ScanWords(std::string_view text, Sink& sink) {
    using namespace word_scan_detail;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::uint64_t kCase = 0x2020202020202020ull;
    std::u32string folded;

    auto stretch = [&](std::size_t start, std::size_t n, bool special) {
        if (special) {
            ForEachWord(text.substr(start, n),
                        [&](std::u32string_view word, std::uint64_t hash, std::size_t,
                            std::size_t) {
                            if (!sink.Wants(word.size()))
                                return;
                            std::uint64_t lo, hi;
                            if (PackWord(word, lo, hi))
                                sink.Packed(lo, hi, word.size());
                            else
                                sink.Chars(word, hash);
                        });
            return;
        }
        if (!sink.Wants(n))
            return;
        // Letters and digits only: every one of them folds by setting the case bit (digits
        // have it already).
        if (n <= kPackedWordMax) {
            const unsigned char* p = bytes + start;
            unsigned char padded[kPackedWordMax];
            if (start + kPackedWordMax > size) {
                std::memset(padded, 0, sizeof padded);
                std::memcpy(padded, p, n);
                p = padded;
            }
            std::uint64_t lo = Load64(p) | kCase;
            std::uint64_t hi = Load64(p + 8) | kCase;
            if (n < 8) {
                lo &= (std::uint64_t{1} << (8 * n)) - 1;
                hi = 0;
            } else if (n < 16) {
                hi &= (std::uint64_t{1} << (8 * (n - 8))) - 1;
            }
            sink.Packed(lo, hi, n);
            return;
        }
        folded.resize(n);
        std::uint64_t hash = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char32_t c = bytes[start + k] | 0x20;
            folded[k] = c;
            hash = hash * 31 + c;
        }
        sink.Chars(std::u32string_view(folded), hash);
    };

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t open = kNone; // start of the stretch that runs into this block
    bool openSpecial = false;
    for (std::size_t base = 0; base < size; base += 64) {
        if (sink.Stopped())
            return;
        std::uint64_t run, special;
        if (base + 64 <= size) {
            ClassifyBlock(bytes + base, run, special);
        } else {
            // NUL bytes after the end end every word.
            unsigned char last[64] = {};
            std::memcpy(last, bytes + base, size - base);
            ClassifyBlock(last, run, special);
        }
        unsigned at = 0; // the first bit not looked at yet
        for (;;) {
            if (open == kNone) {
                const std::uint64_t starts = run & (~std::uint64_t{0} << at);
                if (starts == 0)
                    break;
                at = static_cast<unsigned>(__builtin_ctzll(starts));
                open = base + at;
                openSpecial = false;
            }
            const std::uint64_t from = ~std::uint64_t{0} << at;
            const std::uint64_t ends = ~run & from;
            if (ends == 0) {
                openSpecial = openSpecial || (special & from) != 0;
                break;
            }
            const auto end = static_cast<unsigned>(__builtin_ctzll(ends));
            const std::uint64_t inside = from & ((std::uint64_t{1} << end) - 1);
            stretch(open, base + end - open, openSpecial || (special & inside) != 0);
            open = kNone;
            at = end;
        }
    }
    if (open != kNone && !sink.Stopped())
        stretch(open, size - open, openSpecial);
}

} // namespace ferrisk
