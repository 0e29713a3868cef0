// The rules that turn what was typed into a run's request.
#include "engine/plan/search_request.h"

#include "base/split_list.h"
#include "engine/match/mask_match.h"

namespace ferrisk {

Status MakeSearchRequest(const SearchInput& input, SearchRequest& request) {
    // A mask text that is not blank is kept as typed, blanks included. Only a blank or empty one
    // becomes "*.*".
    request.maskText = TrimBlanks(input.maskText).empty() ? std::string("*.*") : input.maskText;
    // The "*.*" test trims blanks, so an exclusive " *.* " is taken as inclusive too.
    request.masksInclusive = input.masksInclusive || TrimBlanks(request.maskText) == "*.*";
    request.masks = SplitList(request.maskText);
    request.searchText = TrimBlanks(input.searchText);
    request.textInclusive = input.textInclusive;
    request.fuzzy = input.fuzzy;
    // Only exclusive masks are validated. On the first bad mask the request is already filled and
    // the error is returned.
    if (!request.masksInclusive)
        for (const auto& mask : request.masks)
            if (Status s = ValidateMask(mask, MaskFlavour::Plain); !s)
                return s;
    return Status::Ok();
}

} // namespace ferrisk
