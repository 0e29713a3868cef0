// Fuzz target: the CSV table layout reader never crashes, and a table it accepts is written and
// read back to the same bytes.
#include "catalogues/catalog_table.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ferrisk::CatalogTable table;
    if (!table.fromBytes(bytes, ferrisk::StreamFormat::Csv))
        return 0;
    const std::string written = table.toBytes(ferrisk::StreamFormat::Csv);
    ferrisk::CatalogTable again;
    if (!again.fromBytes(written, ferrisk::StreamFormat::Csv) ||
        again.toBytes(ferrisk::StreamFormat::Csv) != written)
        std::abort();
    return 0;
}
