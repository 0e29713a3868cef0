// Character classification and case folding over the Basic Multilingual Plane: the tables that
// the fuzzy similarity and the case-insensitive matching look characters up in.
#pragma once

#include <array>
#include <cstddef>

namespace ferrisk {

/// Number of entries of the tables: every code point of the Basic Multilingual Plane.
inline constexpr std::size_t kCharTableSize = 65536;

/// True for code points that are letters or decimal digits (words are made of these). Built once,
/// on first use, from ICU; safe to call from any thread.
const std::array<bool, kCharTableSize>& WordCharTable();

/// The simple case folding of each code point (Ж -> ж, A -> a; ß stays ß). Built once, on first
/// use, from ICU; safe to call from any thread.
const std::array<char16_t, kCharTableSize>& CaseFoldTable();

/// Whether a code point is a word character; code points beyond the tables are asked of ICU.
bool IsWordChar(char32_t c);

/// The simple case folding of a code point; code points beyond the tables are asked of ICU.
/// Values that are not code points (above U+10FFFF) are returned unchanged.
char32_t FoldChar(char32_t c);

} // namespace ferrisk
