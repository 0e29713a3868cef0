// Fuzz target: the PDF reader (a private copy of the bytes, poppler, page by page).
#include "document_fuzz_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ferrisk::fuzz::ReadAsDocument(std::string_view(reinterpret_cast<const char*>(data), size),
                                  ferrisk::DocumentKind::Pdf);
    return 0;
}
