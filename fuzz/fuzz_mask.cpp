// Fuzz target: masks and names of any bytes, in both mask flavours. Input: mask, NUL, name.
#include "engine/match/mask_match.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view mask = input.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? "" : input.substr(split + 1);
    for (auto flavour : {ferrisk::MaskFlavour::Enumeration, ferrisk::MaskFlavour::Plain}) {
        const ferrisk::CompiledMask compiled(mask, flavour);
        const ferrisk::MaskResult once = ferrisk::MatchesMask(name, mask, flavour);
        if (compiled.Matches(name) != once.taken)
            std::abort(); // the compiled mask and the one-off match must agree
    }
    return 0;
}
