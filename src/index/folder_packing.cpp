// Packing a folder's files into one row and reading them back.
#include "index/folder_packing.h"

#include <algorithm>
#include <cstring>

namespace ferrisk::index_packing {
namespace {

// Writes `value` as unsigned LEB128: seven bits a byte, lowest first, the high bit set on every
// byte but the last. 300 gives 0xAC then 0x02.
void PutNumber(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads one number written by PutNumber and moves `p` past it. It is false when the bytes end
// before a byte without the high bit, or when ten bytes (shift 63) go by without one.
bool TakeNumber(const unsigned char*& p, const unsigned char* end, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
        const unsigned char byte = *p++;
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

void Pack(PackedFiles& packed, const std::string& name, std::int64_t size, TDateTime lastWrite,
          std::uint32_t attributes) {
    // The count before the increment is zero only for the first file, so every later name is
    // preceded by "\n".
    if (packed.count++)
        packed.names.push_back('\n');
    packed.names += name;
    PutNumber(packed.details, name.size());
    PutNumber(packed.details, static_cast<std::uint64_t>(size));
    PutNumber(packed.details, attributes);
    // The time is kept as the double's raw bytes, in the machine's byte order.
    char time[sizeof(double)];
    const double value = lastWrite;
    std::memcpy(time, &value, sizeof time);
    packed.details.append(time, sizeof time);
}

PackedFiles PackListing(const std::vector<DirEntry>& entries) {
    PackedFiles packed;
    for (const auto& entry : entries)
        if (!entry.isFolder)
            Pack(packed, entry.name, entry.size, entry.lastWrite, entry.attributes);
    return packed;
}

namespace {

// Two hashes over the same bytes, each part preceded by its length so that no two different
// folders give the same stream: FNV-1a, and a multiply-rotate over 8-byte words finished by
// splitmix64's mixer. Not a cryptographic digest: it tells a folder from its former listing.
class Digest {
public:
    // Each part's length goes in as a word of its own before its bytes. The final flush ends the
    // part's last partial word, so it never shares a word with the next part.
    void add(const std::string& part) {
        word(part.size());
        for (const char c : part) {
            fnv_ = (fnv_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
            pending_ = (pending_ << 8) | static_cast<unsigned char>(c);
            if (++pendingBytes_ == 8)
                flush();
        }
        flush();
    }
    // FNV-1a first, then the multiply-rotate state passed once more through mix, each 64-bit lane
    // most significant byte first.
    std::string bytes() const {
        std::string out(16, '\0');
        const std::uint64_t lanes[2] = {fnv_, mix(mixed_)};
        for (int lane = 0; lane < 2; ++lane)
            for (int i = 0; i < 8; ++i)
                out[static_cast<std::size_t>(lane * 8 + i)] =
                    static_cast<char>(lanes[lane] >> (56 - 8 * i));
        return out;
    }

private:
    void word(std::uint64_t w) {
        mixed_ = (mixed_ ^ mix(w + 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL;
        mixed_ = (mixed_ << 31) | (mixed_ >> 33);
    }
    void flush() {
        if (pendingBytes_ == 0)
            return;
        // The byte count in the top byte tells a short final word from a longer one with leading
        // zero bytes: "a" gives 0x61 ^ (1 << 56), "\0a" gives 0x61 ^ (2 << 56).
        word(pending_ ^ (static_cast<std::uint64_t>(pendingBytes_) << 56));
        pending_ = 0;
        pendingBytes_ = 0;
    }
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t fnv_ = 0xcbf29ce484222325ULL;
    std::uint64_t mixed_ = 0x6a09e667f3bcc908ULL;
    std::uint64_t pending_ = 0;
    int pendingBytes_ = 0;
};

} // namespace

std::string ListingDigest(const std::string& target, const PackedFiles& packed,
                          const std::vector<DirEntry>& entries) {
    Digest digest;
    digest.add(target);
    digest.add(packed.names);
    digest.add(packed.details);
    // Subfolder names go in in listing order, so the same subfolders listed in another order give
    // another digest.
    for (const auto& entry : entries)
        if (entry.isFolder)
            digest.add(entry.name);
    return digest.bytes();
}

bool Unpack(const std::string& names, const std::string& details, IndexedFile& file,
            const std::function<bool(const IndexedFile&)>& each, bool& stopped) {
    // `at` walks `names` in step with the records of `details`, which must come in the same order.
    const auto* p = reinterpret_cast<const unsigned char*>(details.data());
    const auto* end = p + details.size();
    std::size_t at = 0;
    while (p < end) {
        std::uint64_t length = 0, size = 0, attributes = 0;
        // The length test keeps the name inside `names`, even once `at` has gone past its end.
        // Files before a damaged record have already reached `each`.
        if (!TakeNumber(p, end, length) || !TakeNumber(p, end, size) ||
            !TakeNumber(p, end, attributes) || end - p < static_cast<long>(sizeof(double)) ||
            length > names.size() - std::min(at, names.size()))
            return false;
        double time;
        std::memcpy(&time, p, sizeof time);
        p += sizeof time;
        file.name.assign(names, at, length);
        // This skips the "\n". With names "a.txt\nb", the first record (length 5) takes "a.txt"
        // and leaves `at` at 6.
        at += length + 1;
        file.size = static_cast<std::int64_t>(size);
        file.attributes = static_cast<std::uint32_t>(attributes);
        file.lastWrite = time;
        if (!each(file)) {
            stopped = true;
            return true;
        }
    }
    return true;
}

std::function<bool(const IndexedFile&)>
OnlyHoldingALiteral(const std::vector<std::string>& literals,
                    const std::function<bool(const IndexedFile&)>& each) {
    if (literals.empty())
        return each;
    // The lambda holds references to both arguments, as the header requires.
    return [&literals, &each](const IndexedFile& file) {
        const auto holds = [&file](const std::string& literal) {
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            };
            return std::search(file.name.begin(), file.name.end(), literal.begin(), literal.end(),
                               [&](char a, char b) { return lower(a) == lower(b); }) !=
                   file.name.end();
        };
        // A name holding no literal returns true, so the search goes on past it. Otherwise `each`
        // decides. Only A to Z are folded.
        return std::none_of(literals.begin(), literals.end(), holds) || each(file);
    };
}

} // namespace ferrisk::index_packing
