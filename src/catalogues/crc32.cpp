// CRC-32 with a table built at compile time.
#include "catalogues/crc32.h"

#include <array>

namespace ferrisk {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint32_t Crc32(const char* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    // Each byte is mixed in through the table, indexed by the low 8 bits of the running value XOR
    // the byte read as 0..255, so one lookup does the work of eight shifts.
    for (std::size_t i = 0; i < size; ++i)
        c = kTable[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    // Starting from all ones and inverting at the end gives 0 for empty input (size 0).
    return c ^ 0xFFFFFFFFu;
}

} // namespace ferrisk
