// Fuzz target: the Office Open XML and OpenDocument reader (libarchive's ZIP reader, then the
// streaming XML reader) over arbitrary bytes; the first byte picks the kind.
#include "document_fuzz_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto kind =
        (data[0] & 1) ? ferrisk::DocumentKind::OpenDocument : ferrisk::DocumentKind::OfficeOpenXml;
    ferrisk::fuzz::ReadAsDocument(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), kind);
    return 0;
}
