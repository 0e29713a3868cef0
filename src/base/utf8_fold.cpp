// UTF-8 decoding and length-keeping case folding.
#include "base/utf8_fold.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/char_tables.h"

namespace ferrisk {

namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

// `pos` must be below `bytes.size()`, because the first byte is read unchecked.
Utf8Char DecodeUtf8(std::string_view bytes, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    // An invalid sequence consumes exactly one byte, so the caller resynchronises at the next
    // byte.
    Utf8Char invalid{b0, 1, Utf8Status::Invalid};
    if (b0 < 0x80)
        return {b0, 1, Utf8Status::Valid};

    std::size_t need = 0;
    char32_t code = 0;
    // The allowed range of the second byte rules out overlong forms, surrogates and values above
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes C0 and C1 are left out because they could only start overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        code = b0 & 0x0F;
        // After E0 the second byte must be A0 or above (no overlong forms). After ED it must be 9F
        // or below, which excludes the surrogates D800–DFFF.
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        code = b0 & 0x07;
        // After F0 the second byte must be 90 or above (no overlong forms). After F4 it must be 8F
        // or below, which caps the value at U+10FFFF.
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // Continuation bytes 80–BF and lead bytes F5–FF can never start a character.
        return invalid;
    }

    std::size_t have = 1;
    for (; have < need; ++have) {
        // The sequence runs past the end, so `length` is the number of bytes available; "\xE2\x82"
        // at the end gives Truncated with a length of 2.
        if (pos + have >= bytes.size())
            return {b0, have, Utf8Status::Truncated};
        const auto b = static_cast<unsigned char>(bytes[pos + have]);
        if (have == 1 ? (b < lo || b > hi) : !IsContinuation(b))
            return invalid;
        // For example, "é" is C3 A9: the lead gives 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
        code = (code << 6) | (b & 0x3F);
    }
    return {code, need, Utf8Status::Valid};
}

std::size_t Utf8Length(char32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A fold that would change the encoded length is refused. The Kelvin sign U+212A folds to "k",
// which is 1 byte against 3, so it stays as it is.
char32_t FoldKeepingLength(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    const char32_t folded = FoldChar(c);
    return Utf8Length(folded) == Utf8Length(c) ? folded : c;
}

namespace {

// Folds the leading run of ASCII bytes of `src` into `dest` and returns its length. The content
// search spends its time here, so whole blocks of 16 bytes are folded with vector instructions
// where the processor has them.
std::size_t foldAsciiRun(const unsigned char* src, std::size_t n, char* dest) {
    std::size_t i = 0;
#ifdef __SSE2__
    // The SSE2 compares are strict, so "A - 1" and "Z + 1" as bounds select exactly 'A'–'Z'.
    const __m128i upperA = _mm_set1_epi8('A' - 1);
    const __m128i upperZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // The mask collects the high bit of each of the 16 bytes. Any set bit ends the vector
        // loop, and the scalar loop below resumes at the same `i`.
        if (_mm_movemask_epi8(v) != 0)
            break; // a byte with its high bit set: not ASCII
        // Signed compares are fine: every byte here is below 0x80.
        const __m128i isUpper = _mm_and_si128(_mm_cmpgt_epi8(v, upperA), _mm_cmplt_epi8(v, upperZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                         _mm_or_si128(v, _mm_and_si128(isUpper, caseBit)));
    }
#endif
    // The scalar loop handles the bytes left after the blocks of 16 and stops at the first
    // non-ASCII byte.
    for (; i < n && src[i] < 0x80; ++i) {
        const unsigned char b = src[i];
        dest[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    return i;
}

} // namespace

std::size_t FoldUtf8Prefix(std::string_view bytes, std::string& out, bool final) {
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t start = out.size();
    // Every character keeps its length, and invalid bytes are copied as they are, so the output is
    // exactly `n` bytes.
    out.resize(start + n); // folding keeps the length of every character
    char* dest = out.data() + start;
    std::size_t pos = 0;
    while (pos < n) {
        pos += foldAsciiRun(src + pos, n - pos, dest + pos);
        if (pos == n)
            break;
        const Utf8Char ch = DecodeUtf8(bytes, pos);
        // A character cut at the end of a block that is not the last is left out. The output is
        // shrunk back to `pos`, and the return value tells the caller how many bytes were
        // consumed, so the caller can pass the cut bytes again with the next block.
        if (ch.status == Utf8Status::Truncated && !final) {
            out.resize(start + pos);
            return pos;
        }
        if (ch.status == Utf8Status::Valid) {
            // A temporary string holds the re-encoded character. Its size equals `ch.length`
            // because FoldKeepingLength keeps the length.
            std::string folded;
            AppendUtf8(folded, FoldKeepingLength(ch.code));
            std::memcpy(dest + pos, folded.data(), folded.size());
            pos += ch.length;
        } else {
            // An invalid byte, or a truncated one when `final` is set, is copied unchanged and
            // skipped alone.
            dest[pos] = bytes[pos];
            ++pos;
        }
    }
    return pos;
}

std::string FoldUtf8(std::string_view bytes) {
    std::string out;
    // With `final` set, a sequence cut at the end is copied byte by byte, so the whole input is
    // consumed.
    FoldUtf8Prefix(bytes, out, true);
    return out;
}

} // namespace ferrisk
