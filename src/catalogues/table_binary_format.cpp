// The binary table format: magic, format version, body length, body, CRC-32 of the body.
// The body holds the column definitions, the index definitions and every row, all integers
// little-endian:
//   u32 columns; per column: str name, u8 type, i32 size, u8 flags (1 required, 2 read-only)
//   u32 indexes; per index: str name, u32 n, n x str column
//   u32 rows;    per row and column: u8 tag (0 null, 1 integer, 2 boolean, 3 date-time, 4 text)
//                then i64 | u8 | f64 (IEEE 754 bits as u64) | str
//   i64 last ID  the highest ID the table ever issued (version 2; version 1 files end before it)
//   str = u32 length + UTF-8 bytes
#include "catalogues/catalog_table.h"
#include "catalogues/crc32.h"

#include <bit>
#include <cstring>
#include <limits>

namespace ferrisk {
namespace {

constexpr char kMagic[8] = {'F', 'R', 'S', 'K', 'T', 'B', 'L', '\x1a'};
// Version 2 keeps the highest ID issued, so that an ID whose row was deleted is not issued
// again to another row (a configuration that named FTP server 3 would search the new one).
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kOldestVersion = 1;
constexpr std::size_t kHeaderSize = sizeof kMagic + 4 + 4;

class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void str(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out_ += s;
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    Reader(const std::string& bytes, std::size_t pos, std::size_t end)
        : bytes_(bytes), pos_(pos), end_(end) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == end_; }
    std::size_t remaining() const { return end_ - pos_; }

    std::uint8_t u8() {
        if (!need(1))
            return 0;
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t u32() {
        if (!need(4))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_++])) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        if (!need(8))
            return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[pos_++])) << (8 * i);
        return v;
    }
    std::string str() {
        const std::uint32_t n = u32();
        if (!need(n))
            return {};
        std::string s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }

private:
    bool need(std::size_t n) {
        if (failed_ || remaining() < n) {
            failed_ = true;
            return false;
        }
        return true;
    }

    const std::string& bytes_;
    std::size_t pos_;
    std::size_t end_;
    bool failed_ = false;
};

enum Tag : std::uint8_t { Null = 0, Integer = 1, Boolean = 2, DateTime = 3, Text = 4 };

} // namespace

std::string CatalogTable::encodeBinary() const {
    Writer body;
    body.u32(static_cast<std::uint32_t>(fields_.size()));
    for (const auto& f : fields_) {
        body.str(f.name);
        body.u8(static_cast<std::uint8_t>(f.type));
        body.u32(static_cast<std::uint32_t>(f.size));
        body.u8(static_cast<std::uint8_t>((f.required ? 1 : 0) | (f.readOnly ? 2 : 0)));
    }
    body.u32(static_cast<std::uint32_t>(indexes_.size()));
    for (const auto& index : indexes_) {
        body.str(index.name);
        body.u32(static_cast<std::uint32_t>(index.fields.size()));
        for (const auto& f : index.fields)
            body.str(f);
    }
    body.u32(static_cast<std::uint32_t>(rows_.size()));
    for (const auto& row : rows_) {
        for (const auto& v : row) {
            if (const auto* i = std::get_if<std::int64_t>(&v)) {
                body.u8(Integer);
                body.u64(static_cast<std::uint64_t>(*i));
            } else if (const auto* b = std::get_if<bool>(&v)) {
                body.u8(Boolean);
                body.u8(*b ? 1 : 0);
            } else if (const auto* d = std::get_if<double>(&v)) {
                body.u8(DateTime);
                body.u64(std::bit_cast<std::uint64_t>(*d));
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                body.u8(Text);
                body.str(*s);
            } else {
                body.u8(Null);
            }
        }
    }
    body.u64(static_cast<std::uint64_t>(lastId_));
    Writer file;
    file.bytes().append(kMagic, sizeof kMagic);
    file.u32(kVersion);
    file.u32(static_cast<std::uint32_t>(body.bytes().size()));
    file.bytes() += body.bytes();
    file.u32(Crc32(body.bytes().data(), body.bytes().size()));
    return std::move(file.bytes());
}

Status CatalogTable::decodeBinary(const std::string& bytes) {
    if (bytes.size() < kHeaderSize + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Status::Error("not a Ferrisk table file");
    Reader header(bytes, sizeof kMagic, kHeaderSize);
    const std::uint32_t version = header.u32();
    const std::uint32_t length = header.u32();
    if (version < kOldestVersion || version > kVersion)
        return Status::Error("unsupported table format version " + std::to_string(version));
    if (length != bytes.size() - kHeaderSize - 4)
        return Status::Error("the file is truncated or has trailing bytes");
    Reader crc(bytes, kHeaderSize + length, bytes.size());
    if (crc.u32() != Crc32(bytes.data() + kHeaderSize, length))
        return Status::Error("checksum mismatch (the file is damaged)");

    Reader in(bytes, kHeaderSize, kHeaderSize + length);
    clearFields();
    const std::uint32_t columns = in.u32();
    // Each column needs at least 10 bytes: a count beyond that is damage, not a huge table.
    if (columns > in.remaining() / 10)
        return Status::Error("damaged column definitions");
    for (std::uint32_t c = 0; c < columns && !in.failed(); ++c) {
        std::string name = in.str();
        const std::uint8_t type = in.u8();
        const auto size = static_cast<std::int32_t>(in.u32());
        const std::uint8_t flags = in.u8();
        if (type > static_cast<std::uint8_t>(FieldType::Memo) || name.empty())
            return Status::Error("damaged column definitions");
        addField(std::move(name), static_cast<FieldType>(type), size, (flags & 1) != 0);
        fields_.back().readOnly = (flags & 2) != 0;
    }
    const std::uint32_t indexCount = in.u32();
    if (indexCount > in.remaining() / 8)
        return Status::Error("damaged index definitions");
    for (std::uint32_t i = 0; i < indexCount && !in.failed(); ++i) {
        IndexDef index;
        index.name = in.str();
        const std::uint32_t n = in.u32();
        if (n > in.remaining() / 4)
            return Status::Error("damaged index definitions");
        for (std::uint32_t k = 0; k < n && !in.failed(); ++k)
            index.fields.push_back(in.str());
        indexes_.push_back(std::move(index));
    }
    open();
    const std::uint32_t rowCount = in.u32();
    if (columns > 0 && rowCount > in.remaining() / columns)
        return Status::Error("damaged rows");
    rows_.reserve(rowCount);
    for (std::uint32_t r = 0; r < rowCount && !in.failed(); ++r) {
        Row row(columns);
        for (std::uint32_t c = 0; c < columns && !in.failed(); ++c) {
            switch (in.u8()) {
            case Null:
                break;
            case Integer:
                row[c] = static_cast<std::int64_t>(in.u64());
                break;
            case Boolean:
                row[c] = in.u8() != 0;
                break;
            case DateTime:
                row[c] = std::bit_cast<double>(in.u64());
                break;
            case Text:
                row[c] = in.str();
                break;
            default:
                return Status::Error("damaged row " + std::to_string(r + 1));
            }
        }
        rows_.push_back(std::move(row));
    }
    if (version >= 2) {
        // IDs are 32-bit: a stored last ID beyond that is damage, and would overflow the next.
        lastId_ = static_cast<std::int64_t>(in.u64());
        if (lastId_ < -1 || lastId_ > std::numeric_limits<std::int32_t>::max())
            return Status::Error("damaged last ID");
    }
    if (in.failed() || !in.atEnd())
        return Status::Error("damaged rows");
    return Status::Ok();
}

} // namespace ferrisk
