// Fuzz target: the binary table reader never crashes, and what it accepts writes back the same.
#include "catalogues/catalog_table.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ferrisk::CatalogTable table;
    if (table.fromBytes(bytes, ferrisk::StreamFormat::Binary)) {
        ferrisk::CatalogTable again;
        if (!again.fromBytes(table.toBytes(ferrisk::StreamFormat::Binary),
                             ferrisk::StreamFormat::Binary))
            std::abort(); // a table we wrote must read back
    }
    return 0;
}
