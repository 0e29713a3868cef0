// Packing a folder's files into one row and reading them back.
#include "index/folder_packing.h"

#include <algorithm>
#include <cstring>

namespace ferrisk::index_packing {
namespace {

void PutNumber(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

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
    if (packed.count++)
        packed.names.push_back('\n');
    packed.names += name;
    PutNumber(packed.details, name.size());
    PutNumber(packed.details, static_cast<std::uint64_t>(size));
    PutNumber(packed.details, attributes);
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

bool Unpack(const std::string& names, const std::string& details, IndexedFile& file,
            const std::function<bool(const IndexedFile&)>& each, bool& stopped) {
    const auto* p = reinterpret_cast<const unsigned char*>(details.data());
    const auto* end = p + details.size();
    std::size_t at = 0;
    while (p < end) {
        std::uint64_t length = 0, size = 0, attributes = 0;
        if (!TakeNumber(p, end, length) || !TakeNumber(p, end, size) ||
            !TakeNumber(p, end, attributes) || end - p < static_cast<long>(sizeof(double)) ||
            length > names.size() - std::min(at, names.size()))
            return false;
        double time;
        std::memcpy(&time, p, sizeof time);
        p += sizeof time;
        file.name.assign(names, at, length);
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
    return [&literals, &each](const IndexedFile& file) {
        const auto holds = [&file](const std::string& literal) {
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            };
            return std::search(file.name.begin(), file.name.end(), literal.begin(), literal.end(),
                               [&](char a, char b) { return lower(a) == lower(b); }) !=
                   file.name.end();
        };
        return std::none_of(literals.begin(), literals.end(), holds) || each(file);
    };
}

} // namespace ferrisk::index_packing
