// CRC-32 (the IEEE 802.3 polynomial, as zip and PNG use it) for the table file checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ferrisk {

std::uint32_t Crc32(const char* data, std::size_t size);

} // namespace ferrisk
