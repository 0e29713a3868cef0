// DocumentBudget: the limits of one document's reading, counted as its readers go.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "documents/document_kind.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ferrisk {

/// Counts the bytes one document expands to and the time it takes, and hands its text to the
/// caller's sink. Every reader checks it between pieces; the first limit crossed gives the
/// failure that skips the document.
class DocumentBudget {
public:
    using Sink = std::function<bool(std::string_view utf8)>;

    /// `packedBytes` is the size of the document as stored (0 when not known yet).
    DocumentBudget(const DocumentLimits& limits, const CancelToken* cancel, const Sink& sink,
                   std::int64_t packedBytes = 0);

    const DocumentLimits& Limits() const { return limits_; }
    /// Sets the stored size once it is known (after copying a document of unknown size).
    void SetPackedBytes(std::int64_t packedBytes) { packed_ = packedBytes; }

    /// Counts `bytes` more expanded bytes (decompressed XML, text). Fails when the total, or its
    /// ratio to the stored size, is over its limit, when the time is up or the run cancelled.
    Status Expand(std::int64_t bytes);
    /// Fails when the time is up or the run cancelled.
    Status Check() const;

    /// Hands a piece of text to the sink (empty pieces are not handed on). Returns false once
    /// the sink asked to stop; later pieces are then dropped.
    bool Emit(std::string_view utf8);
    /// True once the sink asked to stop.
    bool Stopped() const { return stopped_; }

    /// Expanded bytes below which the ratio is not checked: small documents are always read,
    /// however well their XML compresses.
    static constexpr std::int64_t kRatioFloor = 4 * 1024 * 1024;

private:
    const DocumentLimits& limits_;
    const CancelToken* cancel_;
    const Sink& sink_;
    std::int64_t packed_;
    std::int64_t expanded_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool stopped_ = false;
};

/// `bytes` as "N MB" when it is a whole number of megabytes, else as "N bytes".
std::string LimitText(std::int64_t bytes);

/// The message of a read stopped by its cancellation token.
inline constexpr std::string_view kDocumentCancelled = "cancelled";

} // namespace ferrisk
