// Character classification and case folding tables, built once from ICU.
#include "base/char_tables.h"

#include <unicode/uchar.h>

namespace ferrisk {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

} // namespace

const std::array<bool, kCharTableSize>& WordCharTable() {
    // A function-local static is initialised exactly once, even when several workers ask at the
    // same moment.
    static const std::array<bool, kCharTableSize> table = [] {
        std::array<bool, kCharTableSize> t{};
        for (std::size_t c = 0; c < kCharTableSize; ++c)
            t[c] = u_isalnum(static_cast<UChar32>(c)) != 0;
        return t;
    }();
    return table;
}

const std::array<char16_t, kCharTableSize>& CaseFoldTable() {
    static const std::array<char16_t, kCharTableSize> table = [] {
        std::array<char16_t, kCharTableSize> t{};
        for (std::size_t c = 0; c < kCharTableSize; ++c) {
            const UChar32 folded = u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT);
            // Simple folding stays inside the plane; keep the character should that ever change.
            t[c] = (folded >= 0 && folded < static_cast<UChar32>(kCharTableSize))
                       ? static_cast<char16_t>(folded)
                       : static_cast<char16_t>(c);
        }
        return t;
    }();
    return table;
}

bool IsWordChar(char32_t c) {
    if (c < kCharTableSize)
        return WordCharTable()[c];
    return c <= kMaxCodePoint && u_isalnum(static_cast<UChar32>(c)) != 0;
}

char32_t FoldChar(char32_t c) {
    if (c < kCharTableSize)
        return CaseFoldTable()[c];
    if (c > kMaxCodePoint)
        return c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

} // namespace ferrisk
