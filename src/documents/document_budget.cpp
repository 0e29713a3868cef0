// DocumentBudget: limits on expanded bytes, compression ratio and time per document.
#include "documents/document_budget.h"

#include <string>

namespace ferrisk {

// For example 8388608 gives "8 MB" and 1500000 gives "1500000 bytes"; 0 gives "0 MB".
std::string LimitText(std::int64_t bytes) {
    constexpr std::int64_t mb = 1024 * 1024;
    return bytes % mb == 0 ? std::to_string(bytes / mb) + " MB" : std::to_string(bytes) + " bytes";
}

// The deadline is fixed at construction, so reading time counts from when the budget is made.
DocumentBudget::DocumentBudget(const DocumentLimits& limits, const CancelToken* cancel,
                               const Sink& sink, std::int64_t packedBytes)
    : limits_(limits), cancel_(cancel), sink_(sink), packed_(packedBytes),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(limits.maxSeconds)) {}

// The total only grows; every call checks the sum so far, not the single piece.
Status DocumentBudget::Expand(std::int64_t bytes) {
    expanded_ += bytes;
    if (expanded_ > limits_.maxExpandedBytes)
        return Status::Error("expands to more than " + LimitText(limits_.maxExpandedBytes));
    // Integer ratio, only above the floor and only with a known stored size: 1 MB stored expanding
    // to 5 MB gives 5.
    if (expanded_ > kRatioFloor && packed_ > 0 && expanded_ / packed_ > limits_.maxRatio)
        return Status::Error("expands more than " + std::to_string(limits_.maxRatio) +
                             " times its size");
    // A piece within the limits still fails if the run was cancelled or the time is up.
    return Check();
}

Status DocumentBudget::Check() const {
    if (IsCancelled(cancel_))
        return Status::Error(std::string(kDocumentCancelled));
    if (std::chrono::steady_clock::now() >= deadline_)
        return Status::Error("takes longer than " + std::to_string(limits_.maxSeconds) +
                             " seconds to read");
    return Status::Ok();
}

bool DocumentBudget::Emit(std::string_view utf8) {
    if (stopped_)
        return false;
    // Once the sink refuses, stopped_ stays set, so later pieces return false without reaching the
    // sink.
    if (!utf8.empty() && !sink_(utf8))
        stopped_ = true;
    return !stopped_;
}

} // namespace ferrisk
