// Ranks of result paths: byte order for the C locale, ICU sort keys otherwise, made by two
// threads into blocks of their own and compared as plain bytes.
#include "engine/results/result_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

namespace ferrisk {
namespace {

// Ranks from a strict weak order of rows given as "less" and "equal".
template <typename Less, typename Equal>
std::vector<std::uint32_t> ranksBy(std::size_t rows, Less less, Equal equal) {
    std::vector<std::uint32_t> byOrder(rows);
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::sort(byOrder.begin(), byOrder.end(), less);
    std::vector<std::uint32_t> ranks(rows);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0 && !equal(byOrder[i - 1], byOrder[i]))
            ++rank;
        ranks[byOrder[i]] = rank;
    }
    return ranks;
}

// The path of a row compared byte by byte with another's, without joining its two parts.
int comparePaths(const ResultStore& store, int a, int b) {
    const std::string_view fa = store.Folder(a), fb = store.Folder(b);
    if (fa.data() == fb.data())
        return store.Leaf(a).compare(store.Leaf(b));
    const std::string_view la = store.Leaf(a), lb = store.Leaf(b);
    auto at = [](std::string_view f, std::string_view l, std::size_t i) {
        return static_cast<unsigned char>(i < f.size() ? f[i] : l[i - f.size()]);
    };
    const std::size_t na = fa.size() + la.size(), nb = fb.size() + lb.size();
    // The folders' common start is compared at once.
    std::size_t i = 0;
    const std::size_t shortFolder = std::min(fa.size(), fb.size());
    const int head = std::memcmp(fa.data(), fb.data(), shortFolder);
    if (head != 0)
        return head;
    for (i = shortFolder; i < na && i < nb; ++i)
        if (at(fa, la, i) != at(fb, lb, i))
            return at(fa, la, i) < at(fb, lb, i) ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator openCollator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    // Canonically equivalent texts compare equal; case and accents count; punctuation counts.
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return U_FAILURE(status) ? nullptr : std::move(collator);
}

// The sort keys of rows [from, to), NUL-ended, in chunks of memory that never move.
struct KeyBlock {
    static constexpr std::size_t kChunk = 4 << 20;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
    std::size_t used = 0, capacity = 0; // of the last chunk
    std::vector<const char*> keys;      // of each row

    std::uint8_t* room(std::size_t bytes) {
        if (capacity - used < bytes) {
            capacity = std::max(kChunk, bytes);
            chunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(capacity));
            used = 0;
        }
        return chunks.back().get() + used;
    }
};

void makeKeys(const ResultStore& store, const std::string& locale, int from, int to,
              KeyBlock& block) {
    static const char kNoKey[] = "";
    const Collator collator = openCollator(locale);
    std::vector<UChar> text;
    std::string path;
    block.keys.reserve(static_cast<std::size_t>(to - from));
    for (int row = from; row < to; ++row) {
        path.assign(store.Folder(row)).append(store.Leaf(row));
        // UTF-8 to UTF-16, a byte that is not UTF-8 read as U+FFFD.
        text.resize(path.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t length = 0;
        u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length,
                             path.data(), static_cast<std::int32_t>(path.size()), 0xFFFD, nullptr,
                             &status);
        if (U_FAILURE(status) || !collator) {
            block.keys.push_back(kNoKey);
            continue;
        }
        std::size_t room = 16 + 3 * static_cast<std::size_t>(length);
        std::uint8_t* at = block.room(room);
        auto size = static_cast<std::size_t>(ucol_getSortKey(
            collator.get(), text.data(), length, at, static_cast<std::int32_t>(room)));
        if (size > room) {
            at = block.room(size);
            ucol_getSortKey(collator.get(), text.data(), length, at,
                            static_cast<std::int32_t>(size));
        }
        block.used += size; // the key ends with its NUL
        block.keys.push_back(reinterpret_cast<const char*>(at));
    }
}

// Sorts rows by their NUL-ended keys, eight bytes at a time: each round loads the next eight
// bytes of every key in the range next to its row, sorts those pairs, and goes on with each run
// of equal bytes whose keys have not ended. Paths share long beginnings (a share, a folder), and
// this way the sort rarely reaches into the keys themselves.
struct KeyedRow {
    std::uint64_t bytes; // eight bytes of the key from the current depth, big-endian
    std::uint32_t row;
};

std::uint64_t eightBytes(const char* key, std::size_t depth) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    // `depth` never passes the key's NUL (a range goes on only while its keys go on).
    for (; i < 8 && key[depth + i] != 0; ++i)
        value = value << 8 | static_cast<unsigned char>(key[depth + i]);
    return value << (8 * (8 - i));
}

void sortByKeys(KeyedRow* begin, KeyedRow* end, std::size_t depth,
                const std::vector<const char*>& keys) {
    for (KeyedRow* r = begin; r != end; ++r)
        r->bytes = eightBytes(keys[r->row], depth);
    std::sort(begin, end, [](const KeyedRow& a, const KeyedRow& b) { return a.bytes < b.bytes; });
    for (KeyedRow* run = begin; run != end;) {
        KeyedRow* next = run + 1;
        while (next != end && next->bytes == run->bytes)
            ++next;
        // A key that ended within these bytes has a zero last byte: its run is of equal keys.
        if (next - run > 1 && (run->bytes & 0xFF) != 0)
            sortByKeys(run, next, depth + 8, keys);
        run = next;
    }
}

} // namespace

std::vector<std::uint32_t> PathRanks(const ResultStore& store, const std::string& locale) {
    const int rows = store.Count();
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return ranksBy(
            static_cast<std::size_t>(rows),
            [&](std::uint32_t a, std::uint32_t b) {
                return comparePaths(store, static_cast<int>(a), static_cast<int>(b)) < 0;
            },
            [&](std::uint32_t a, std::uint32_t b) {
                return comparePaths(store, static_cast<int>(a), static_cast<int>(b)) == 0;
            });

    // Half of the keys each, made by this thread and one other.
    KeyBlock first, second;
    const int half = rows / 2;
    std::thread other([&] { makeKeys(store, locale, half, rows, second); });
    makeKeys(store, locale, 0, half, first);
    other.join();
    std::vector<const char*> keys = std::move(first.keys);
    keys.insert(keys.end(), second.keys.begin(), second.keys.end());
    std::vector<KeyedRow> order(static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i].row = static_cast<std::uint32_t>(i);
    sortByKeys(order.data(), order.data() + order.size(), 0, keys);
    std::vector<std::uint32_t> ranks(order.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && std::strcmp(keys[order[i - 1].row], keys[order[i].row]) != 0)
            ++rank;
        ranks[order[i].row] = rank;
    }
    return ranks;
}

} // namespace ferrisk
