// Fuzz target: the archive walker over arbitrary bytes. Input: one byte choosing the name (and so
// the kind: ZIP, 7z, TAR plain or compressed, single compressed files), then the archive's bytes,
// served in uneven pieces. Limits are small so a bomb ends fast; every entry is read whole, and
// every skip must come with a reason.
#include "archives/archive_walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class PieceSource : public ferrisk::ByteSource {
public:
    explicit PieceSource(std::string_view bytes) : bytes_(bytes) {}
    ferrisk::ReadResult Read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), bytes_.size() - pos_, 1 + pos_ % 4093});
        std::memcpy(buffer.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return {n, ferrisk::Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override { return std::nullopt; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

constexpr std::array<const char*, 10> kNames{"a.zip",     "a.7z",     "a.tar",     "a.tar.gz",
                                             "a.tar.bz2", "a.tar.xz", "a.tar.zst", "a.txt.gz",
                                             "a.txt.xz",  "a.txt.bz2"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string name = kNames[data[0] % kNames.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ferrisk::ArchiveLimits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxRatio = 100;
    limits.ratioFloorBytes = 256 << 10;
    limits.maxDepth = 3;
    limits.maxSeconds = 5;
    ferrisk::ArchiveWalker::Hooks hooks;
    hooks.entry = [](const ferrisk::ArchiveEntry& entry, ferrisk::ByteSource* content) {
        // Cleaned names never lead out of the archive: cleaning them again changes nothing, and
        // no part is empty, "." or "..".
        if (entry.path.empty() || ferrisk::CleanEntryPath(entry.path) != entry.path ||
            entry.path.find('\\') != std::string::npos)
            std::abort();
        char block[8192];
        while (content) {
            const ferrisk::ReadResult read = content->Read(block);
            if (!read.status || read.count == 0)
                break;
        }
    };
    hooks.skipped = [](const std::string&, const std::string& why) {
        if (why.empty())
            std::abort();
    };
    ferrisk::ArchiveWalker walker(limits, hooks);
    PieceSource source(bytes);
    walker.Walk(name, source);
    return 0;
}
