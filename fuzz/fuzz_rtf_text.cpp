// Fuzz target: the RTF text filter, fed in uneven pieces and checked against the same bytes fed
// whole (where a piece ends must not change the text); then the UTF-16 decoder the same way.
#include "document_fuzz_source.h"
#include "documents/rtf_text_filter.h"
#include "documents/utf16_decoder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string whole, pieces;
    {
        ferrisk::RtfTextFilter filter;
        filter.Feed(bytes, whole);
        filter.Finish(whole);
    }
    {
        ferrisk::RtfTextFilter filter;
        for (std::size_t at = 0; at < size; at += 1 + at % 5)
            filter.Feed(bytes.substr(at, 1 + at % 5), pieces);
        filter.Finish(pieces);
    }
    if (whole != pieces)
        __builtin_trap();
    for (const bool bigEndian : {false, true}) {
        std::string a, b;
        ferrisk::Utf16Decoder one(bigEndian), two(bigEndian);
        one.Feed(bytes, a);
        one.Finish(a);
        for (std::size_t at = 0; at < size; at += 3)
            two.Feed(bytes.substr(at, 3), b);
        two.Finish(b);
        if (a != b)
            __builtin_trap();
    }
    ferrisk::fuzz::ReadAsDocument(bytes, ferrisk::DocumentKind::Rtf);
    return 0;
}
