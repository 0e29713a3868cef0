// File mask matching in the directory-enumeration and the plain flavour.
//
// Names and masks are read as UTF-8; "?" stands for one character, not one byte. Letters compare
// by their simple case folding when that keeps their UTF-8 length; bytes that are not valid UTF-8
// are characters of their own that equal only the same byte.
//
// The enumeration flavour reproduces how a directory enumeration with a wildcard mask treats
// dots. Before matching, the mask is translated:
//   - every "?" becomes a "dot-aware ?": it matches one character other than ".", and matches
//     nothing when it meets a "." or the end of the name ("a??" matches "a", "ab" and "abc";
//     "a??.txt" matches "a.txt");
//   - a "*" right before a "." becomes a "dot-aware *": it matches any run of characters that
//     does not pass the last "." of the name ("*.txt" matches "a.b.txt" but not "a.txt.log");
//   - a "." right before "?" or "*", and a "." that ends the mask, becomes a "dot-aware .": it
//     matches a "." or, at the end of the name, nothing. Hence "*.*" matches every name, with or
//     without a dot, "name.*" matches "name" as well as "name.ext", and "*." matches exactly the
//     names without a dot;
//   - everything else, "[" and "]" included, matches itself.
// Matching against generated 8.3 short names (where "*.htm" also finds "page.html") has no
// counterpart on Linux file systems and is not reproduced.
#include "engine/match/mask_match.h"

#include "base/utf8_fold.h"

#include <cstddef>
#include <optional>

namespace ferrisk {

namespace {

// A byte that is not valid UTF-8 becomes a value above every code point, equal only to itself.
constexpr char32_t kRawByteBase = 0x110000;

enum class TokenKind { Literal, AnyChar, Star, Set, DosQm, DosStar, DosDot };

struct Range {
    char32_t lo;
    char32_t hi;
};

struct Token {
    TokenKind kind = TokenKind::Literal;
    char32_t ch = 0;           // Literal: the folded character
    bool negated = false;      // Set: "[!...]"
    std::vector<Range> ranges; // Set: folded single characters and ranges
};

// The characters of a text, folded for comparison, into `out`.
void FoldInto(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) { // ASCII: fold without decoding
            out.push_back(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            ++pos;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, pos);
        if (c.status == Utf8Status::Valid) {
            out.push_back(FoldKeepingLength(c.code));
            pos += c.length;
        } else {
            out.push_back(kRawByteBase + static_cast<unsigned char>(text[pos]));
            ++pos;
        }
    }
}

std::vector<char32_t> FoldedChars(std::string_view text) {
    std::vector<char32_t> out;
    FoldInto(text, out);
    return out;
}

// A mask of literals, "*" and "?" only: the linear wildcard match with one back-tracking point,
// without a table.
bool SimpleTokens(const std::vector<Token>& tokens) {
    for (const Token& t : tokens)
        if (t.kind != TokenKind::Literal && t.kind != TokenKind::AnyChar &&
            t.kind != TokenKind::Star)
            return false;
    return true;
}

bool MatchSimple(const std::vector<Token>& tokens, const std::vector<char32_t>& name) {
    std::size_t t = 0, k = 0, starT = SIZE_MAX, starK = 0;
    while (k < name.size()) {
        if (t < tokens.size() && tokens[t].kind == TokenKind::Star) {
            starT = t++;
            starK = k;
        } else if (t < tokens.size() &&
                   (tokens[t].kind == TokenKind::AnyChar || tokens[t].ch == name[k])) {
            ++t;
            ++k;
        } else if (starT != SIZE_MAX) {
            t = starT + 1;
            k = ++starK;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == TokenKind::Star)
        ++t;
    return t == tokens.size();
}

std::vector<Token> ParseEnumerationMask(const std::vector<char32_t>& mask) {
    std::vector<Token> tokens;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        const char32_t c = mask[k];
        const bool hasNext = k + 1 < mask.size();
        const char32_t next = hasNext ? mask[k + 1] : 0;
        Token t;
        if (c == U'?') {
            t.kind = TokenKind::DosQm;
        } else if (c == U'*') {
            t.kind = (hasNext && next == U'.') ? TokenKind::DosStar : TokenKind::Star;
        } else if (c == U'.' && (!hasNext || next == U'?' || next == U'*')) {
            t.kind = TokenKind::DosDot;
        } else {
            t.kind = TokenKind::Literal;
            t.ch = c;
        }
        tokens.push_back(std::move(t));
    }
    // A dot-aware "*" followed only by plain characters with a single ".", the first of them
    // ("*.txt"), can only stop at the name's last dot anyway: it is a plain "*", which the fast
    // matcher handles.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TokenKind::DosStar)
            continue;
        bool plainRest = true;
        int dots = 0;
        for (std::size_t r = k + 1; r < tokens.size() && plainRest; ++r) {
            plainRest = tokens[r].kind == TokenKind::Literal;
            dots += plainRest && tokens[r].ch == U'.';
        }
        if (plainRest && dots == 1)
            tokens[k].kind = TokenKind::Star;
    }
    return tokens;
}

// Parses a plain mask; nothing when a character set is not closed.
std::optional<std::vector<Token>> ParsePlainMask(const std::vector<char32_t>& mask) {
    std::vector<Token> tokens;
    std::size_t k = 0;
    while (k < mask.size()) {
        const char32_t c = mask[k];
        Token t;
        if (c == U'*') {
            t.kind = TokenKind::Star;
            ++k;
        } else if (c == U'?') {
            t.kind = TokenKind::AnyChar;
            ++k;
        } else if (c == U'[') {
            // "[" opens a set up to the next "]": "!" first negates it, "x-y" is a range, a "-"
            // before the "]" is a plain "-". "[]" is an empty set (matches no character) and
            // "[!]" matches any one character.
            t.kind = TokenKind::Set;
            ++k;
            if (k < mask.size() && mask[k] == U'!') {
                t.negated = true;
                ++k;
            }
            bool closed = false;
            while (k < mask.size()) {
                if (mask[k] == U']') {
                    closed = true;
                    ++k;
                    break;
                }
                const char32_t lo = mask[k];
                if (k + 2 < mask.size() && mask[k + 1] == U'-' && mask[k + 2] != U']') {
                    // A range whose ends are reversed ("[z-a]") holds no character.
                    t.ranges.push_back({lo, mask[k + 2]});
                    k += 3;
                } else {
                    t.ranges.push_back({lo, lo});
                    ++k;
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            t.kind = TokenKind::Literal;
            t.ch = c;
            ++k;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool InSet(const Token& set, char32_t c) {
    bool hit = false;
    for (const Range& r : set.ranges) {
        if (c >= r.lo && c <= r.hi) {
            hit = true;
            break;
        }
    }
    return hit != set.negated;
}

// Whether the tokens match the whole name: a table of "tokens from t on match the name from k on",
// filled from the end, so no backtracking can blow up.
bool MatchTokens(const std::vector<Token>& tokens, const std::vector<char32_t>& name) {
    const std::size_t n = name.size();
    const std::size_t width = n + 1;
    std::size_t lastDot = n; // n: the name holds no dot
    for (std::size_t k = 0; k < n; ++k) {
        if (name[k] == U'.')
            lastDot = k;
    }

    thread_local std::vector<char> table;
    table.assign((tokens.size() + 1) * width, 0);
    auto at = [&](std::size_t t, std::size_t k) -> char& { return table[t * width + k]; };
    at(tokens.size(), n) = 1;

    for (std::size_t t = tokens.size(); t-- > 0;) {
        const Token& tok = tokens[t];
        for (std::size_t k = width; k-- > 0;) {
            const bool more = k < n;
            bool m = false;
            switch (tok.kind) {
            case TokenKind::Literal:
                m = more && name[k] == tok.ch && at(t + 1, k + 1);
                break;
            case TokenKind::AnyChar:
                m = more && at(t + 1, k + 1);
                break;
            case TokenKind::Set:
                m = more && InSet(tok, name[k]) && at(t + 1, k + 1);
                break;
            case TokenKind::Star:
                m = at(t + 1, k) || (more && at(t, k + 1));
                break;
            case TokenKind::DosQm:
                if (!more || name[k] == U'.')
                    m = at(t + 1, k);
                else
                    m = at(t + 1, k + 1);
                break;
            case TokenKind::DosStar:
                // May eat any character except the name's last dot, so starting before that dot
                // it stops there.
                m = at(t + 1, k) || (more && (name[k] != U'.' || k != lastDot) && at(t, k + 1));
                break;
            case TokenKind::DosDot:
                if (!more)
                    m = at(t + 1, k);
                else
                    m = name[k] == U'.' && at(t + 1, k + 1);
                break;
            }
            at(t, k) = m ? 1 : 0;
        }
    }
    return at(0, 0) != 0;
}

Status MalformedMask(std::string_view mask) {
    return Status::Error("Invalid mask \"" + std::string(mask) + "\": a \"[\" is not closed");
}

} // namespace

Status ValidateMask(std::string_view mask, MaskFlavour flavour) {
    if (flavour == MaskFlavour::Plain && !ParsePlainMask(FoldedChars(mask)))
        return MalformedMask(mask);
    return Status::Ok();
}

struct CompiledMask::Tokens {
    std::vector<Token> list;
    bool simple = false;
};

CompiledMask::CompiledMask(std::string_view mask, MaskFlavour flavour)
    : tokens_(std::make_shared<Tokens>()) {
    if (mask.empty())
        return; // an empty mask matches no name
    const std::vector<char32_t> maskChars = FoldedChars(mask);
    if (flavour == MaskFlavour::Enumeration) {
        tokens_->list = ParseEnumerationMask(maskChars);
    } else {
        auto parsed = ParsePlainMask(maskChars);
        if (!parsed) {
            status_ = MalformedMask(mask);
            return;
        }
        tokens_->list = std::move(*parsed);
    }
    tokens_->simple = SimpleTokens(tokens_->list);
    usable_ = true;
}

bool CompiledMask::Matches(std::string_view name) const {
    if (!usable_)
        return false;
    thread_local std::vector<char32_t> folded;
    FoldInto(name, folded);
    return tokens_->simple ? MatchSimple(tokens_->list, folded) : MatchTokens(tokens_->list, folded);
}

MaskResult MatchesMask(std::string_view name, std::string_view mask, MaskFlavour flavour) {
    const CompiledMask compiled(mask, flavour);
    if (!compiled.status())
        return {false, compiled.status()};
    return {compiled.Matches(name), Status::Ok()};
}

MaskResult MaskTest(std::string_view name, const std::vector<std::string>& masks, bool inclusive,
                    MaskFlavour flavour) {
    for (const std::string& mask : masks) {
        if (Status s = ValidateMask(mask, flavour); !s.ok())
            return {false, s};
    }
    bool any = false;
    for (const std::string& mask : masks) {
        if (MatchesMask(name, mask, flavour).taken) {
            any = true;
            break;
        }
    }
    return {inclusive ? any : !any, Status::Ok()};
}

} // namespace ferrisk
